// SPDX-License-Identifier: AGPL-3.0-or-later
// The few things the views draw themselves: icons tinted with one colour, the
// dashed drop-zone frame, and the preview bitmap with its shadow.
#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quorvenda {

/// A monochrome icon of the app's set (resources/icons/NAME.svg), filled with color.
class Icon : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
  explicit Icon(QQuickItem* parent = nullptr);
  QString name() const { return name_; }
  void setName(const QString& name);
  QColor color() const { return color_; }
  void setColor(const QColor& color);
  void paint(QPainter* painter) override;

  /// The resource path of an icon of the set.
  static QString path(const QString& name);

signals:
  void nameChanged();
  void colorChanged();

private:
  QString name_;
  QColor color_ = Qt::black;
};

/// A rounded rectangle filled, then stroked inside its edge with a dashed line.
class DashedFrame : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(qreal radius MEMBER radius_ NOTIFY changed)
  Q_PROPERTY(QColor fillColor MEMBER fillColor_ NOTIFY changed)
  Q_PROPERTY(QColor strokeColor MEMBER strokeColor_ NOTIFY changed)
  Q_PROPERTY(qreal strokeWidth MEMBER strokeWidth_ NOTIFY changed)
  Q_PROPERTY(qreal dashOn MEMBER dashOn_ NOTIFY changed)
  Q_PROPERTY(qreal dashOff MEMBER dashOff_ NOTIFY changed)

public:
  explicit DashedFrame(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;

signals:
  void changed();

private:
  qreal radius_ = 12;
  QColor fillColor_ = Qt::transparent;
  QColor strokeColor_ = Qt::gray;
  qreal strokeWidth_ = 1;
  qreal dashOn_ = 6;
  qreal dashOff_ = 4;
};

/// A bitmap scaled to fit inside the item, aspect kept, with a soft shadow below.
class PreviewImage : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
  /// Where the bitmap is drawn, in item coordinates.
  Q_PROPERTY(QRectF imageRect READ imageRect NOTIFY imageRectChanged)

public:
  explicit PreviewImage(QQuickItem* parent = nullptr);
  QImage image() const { return image_; }
  void setImage(const QImage& image);
  QRectF imageRect() const;
  void paint(QPainter* painter) override;

signals:
  void imageChanged();
  void imageRectChanged();

private:
  QImage image_;
};

} // namespace quorvenda
