// SPDX-License-Identifier: AGPL-3.0-or-later
#include "PaintedItems.h"

#include <QPainter>
#include <QQuickWindow>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace quorvenda {

// Paints three kinds of QML item with QPainter: an SVG icon recoloured to one tint, a dashed
// rounded frame and a bitmap with a shadow. Setters and change signals store the new value and
// call update(), and paint() later draws from the stored values and the current item size. The
// icon and the bitmap are both scaled with their aspect kept and centred in the item.
Icon::Icon(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setImplicitSize(16, 16);
  setAntialiasing(true);
}

QString Icon::path(const QString& name) { return QStringLiteral(":/quorvenda/icons/%1.svg").arg(name); }

void Icon::setName(const QString& name) {
  if (name == name_)
    return;
  name_ = name;
  emit nameChanged();
  update();
}

void Icon::setColor(const QColor& color) {
  if (color == color_)
    return;
  color_ = color;
  emit colorChanged();
  update();
}

void Icon::paint(QPainter* painter) {
  QSvgRenderer svg(path(name_));
  // A name without a usable SVG, including an empty one, draws nothing.
  if (!svg.isValid() || width() <= 0 || height() <= 0)
    return;
  // The shape is drawn once, then every covered pixel takes the colour (a template image).
  const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  // Rounded up to whole device pixels: 16 units at a scale of 1.3 are 20.8, so 21 pixels. The
  // pixel ratio set next lets the painter go on working in item units.
  QImage shape(QSize(std::ceil(width() * scale), std::ceil(height() * scale)), QImage::Format_ARGB32_Premultiplied);
  shape.setDevicePixelRatio(scale);
  // A new QImage holds undefined pixels, so it must be cleared before drawing.
  shape.fill(Qt::transparent);
  {
    QPainter p(&shape);
    p.setRenderHint(QPainter::Antialiasing);
    QSizeF size = svg.defaultSize();
    size.scale(width(), height(), Qt::KeepAspectRatio);
    // Centres the fitted artwork: a 24x12 drawing in a 16x16 item becomes 16x8, placed 4 units
    // down.
    svg.render(&p, QRectF((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height()));
  }
  // Black parts of the artwork take the colour; white parts are cut out of it.
  const QRgb tint = color_.rgba();
  QImage tinted(shape.size(), QImage::Format_ARGB32_Premultiplied);
  tinted.setDevicePixelRatio(scale);
  for (int y = 0; y < shape.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
    QRgb* out = reinterpret_cast<QRgb*>(tinted.scanLine(y));
    for (int x = 0; x < shape.width(); ++x) {
      const int a = qAlpha(in[x]);
      // Premultiplied: the grey level times alpha; its complement is the ink.
      const int ink = a - qGray(in[x]);
      // Opaque black has alpha 255 and grey 0, so ink 255; opaque white gives 0; black at alpha
      // 128 gives 128. The tint's own alpha then scales the result.
      const int coverage = std::clamp(ink, 0, 255) * qAlpha(tint) / 255;
      // The format is premultiplied, so each channel is scaled by the coverage too.
      out[x] = qRgba(qRed(tint) * coverage / 255, qGreen(tint) * coverage / 255, qBlue(tint) * coverage / 255,
                     coverage);
    }
  }
  painter->drawImage(QRectF(0, 0, width(), height()), tinted);
}

DashedFrame::DashedFrame(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  // Every property notifies through this one signal, so a single connection repaints for all of
  // them.
  connect(this, &DashedFrame::changed, this, [this] { update(); });
}

void DashedFrame::paint(QPainter* painter) {
  painter->setRenderHint(QPainter::Antialiasing);
  const QRectF bounds(0, 0, width(), height());
  QPainterPath outline;
  outline.addRoundedRect(bounds, radius_, radius_);
  painter->fillPath(outline, fillColor_);
  if (strokeWidth_ <= 0)
    return;
  // Inside the edge: the line's centre runs half its width in.
  const qreal half = strokeWidth_ / 2;
  QPen pen(strokeColor_, strokeWidth_);
  // QPen measures dashes in pen widths, hence the division: 6 on and 4 off at width 2 become 3 and
  // 2. The early return above rules out dividing by zero.
  pen.setDashPattern({dashOn_ / strokeWidth_, dashOff_ / strokeWidth_});
  // Other caps would lengthen the dashes and eat into the gaps.
  pen.setCapStyle(Qt::FlatCap);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  // Keeps the stroke parallel to the filled corner: radius 12 with a stroke of 2 gives 11. It
  // stops at 0 for small radii.
  const qreal r = std::max<qreal>(radius_ - half, 0);
  painter->drawRoundedRect(bounds.adjusted(half, half, -half, -half), r, r);
}

PreviewImage::PreviewImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  // imageRect is computed from the item's size, so bindings to it need telling when either side
  // changes.
  connect(this, &QQuickItem::widthChanged, this, &PreviewImage::imageRectChanged);
  connect(this, &QQuickItem::heightChanged, this, &PreviewImage::imageRectChanged);
}

void PreviewImage::setImage(const QImage& image) {
  image_ = image;
  emit imageChanged();
  emit imageRectChanged();
  update();
}

QRectF PreviewImage::imageRect() const {
  if (image_.isNull() || width() <= 0 || height() <= 0)
    return {};
  QSizeF size = image_.size();
  // An 800x400 bitmap in a 400x400 item becomes 400x200, drawn 100 units down.
  size.scale(width(), height(), Qt::KeepAspectRatio);
  return QRectF((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
}

void PreviewImage::paint(QPainter* painter) {
  const QRectF target = imageRect();
  if (target.isEmpty())
    return;
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  // A soft shadow (black at 18 %, about 8 px, 2 px down): rings of falling opacity.
  painter->setPen(Qt::NoPen);
  const QRectF shadow = target.translated(0, 2);
  constexpr int rings = 8;
  for (int i = rings; i >= 1; --i) {
    const qreal grow = i;
    // The opacity runs from about 0.007 for the outermost ring to 0.053 for the innermost. The
    // filled shapes overlap, so the shadow darkens towards the image.
    const qreal alpha = 0.18 * (1.0 - qreal(i) / (rings + 1)) / 3.0;
    painter->setBrush(QColor::fromRgbF(0, 0, 0, static_cast<float>(alpha)));
    painter->drawRoundedRect(shadow.adjusted(-grow, -grow, grow, grow), grow, grow);
  }
  // Drawn last, to cover the middle of the shadow.
  painter->drawImage(target, image_);
}

} // namespace quorvenda
