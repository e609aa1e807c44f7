// SPDX-License-Identifier: AGPL-3.0-or-later
// quorvenda-fake: the application on the scriptable fake engine (support/FakeEngine.h),
// for working on the views and for screenshots while no real engine is at hand.
// Same arguments as quorvenda. Previews are drawn here: a plain page with lines of
// "text" and the watermark text tiled over it at the chosen colour and opacity.
#include "model/Localization.h"
#include "shell/QuorvendaApp.h"
#include "support/FakeEngine.h"

#include <QPainter>

#include <cmath>

using namespace quorvenda;

namespace {

// Builds an AppModel whose previews are painted with QPainter straight into Bitmap memory. main()
// hands makeModel to runQuorvenda; makeModel takes the fake engine's services and replaces the one
// that renders a page and the one that lays the watermark over it. Both painters go through a
// QImage that borrows the bitmap's pixels without copying them, so the bitmap must outlive that
// image. The engine is a single static object, made on first use.
QImage imageOver(Bitmap& bitmap) {
  return QImage(bitmap.mutableData(), bitmap.width(), bitmap.height(), bitmap.stride(), QImage::Format_RGB32);
}

Bitmap drawPage(int pageIndex, int maxSide) {
  const int h = std::min(maxSide, 1400);
  // An A4 page, 210 by 297 millimetres, limited to 1400 pixels in height. A maxSide of 1000 gives
  // 707 by 1000, one of 2000 gives 989 by 1400.
  const int w = h * 210 / 297;
  Bitmap page = *Bitmap::create(w, h, AlphaKind::opaque);
  QImage image = imageOver(page);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal u = w / 210.0; // one millimetre
  p.fillRect(QRectF(20 * u, 22 * u, 70 * u, 7 * u), QColor(40, 40, 48));
  p.fillRect(QRectF(20 * u, 33 * u, 45 * u, 3 * u), QColor(150, 150, 160));
  p.fillRect(QRectF(140 * u, 22 * u, 50 * u, 18 * u), QColor(228, 236, 240));
  for (int line = 0; line < 34; ++line) {
    const qreal y = (56 + line * 6.6) * u;
    const qreal length = (line % 7 == 6) ? 90 : 170 - ((line * 37 + pageIndex * 11) % 23);
    p.fillRect(QRectF(20 * u, y, length * u, 2.1 * u), QColor(178, 178, 188));
  }
  p.fillRect(QRectF(20 * u, 280 * u, 30 * u, 2 * u), QColor(178, 178, 188));
  return page;
}

Bitmap compose(const Bitmap& base, const WatermarkOptions& options) {
  Bitmap page = base;
  if (options.mode == ProtectionMode::invisible || options.text.empty())
    return page;
  QImage image = imageOver(page);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QColor color = QColor::fromString(QString::fromStdString(options.colorHex));
  color.setAlphaF(static_cast<float>(options.opacity));
  QFont font(QStringLiteral("Noto Sans"));
  font.setBold(true);
  // The text scales with the shorter side but stays at 8 pixels or more. A width of 989 and a
  // fontScale of 0.05 give 49.
  font.setPixelSize(std::max(8, static_cast<int>(std::min(image.width(), image.height()) * options.fontScale)));
  p.setFont(font);
  p.setPen(color);
  const QString text = QString::fromStdString(options.text);
  const QFontMetricsF metrics(font);
  const qreal stepX = (metrics.horizontalAdvance(text) + font.pixelSize() * 2) * options.spacing;
  const qreal stepY = font.pixelSize() * 4.2 * options.spacing;
  p.translate(image.width() / 2.0, image.height() / 2.0);
  p.rotate(options.angle);
  // The page is turned about its centre, so a corner lies half a diagonal away at any angle.
  // Tiling a full diagonal each way leaves no corner bare.
  const qreal reach = std::hypot(image.width(), image.height());
  int row = 0;
  // Odd rows start half a step further right, so the texts do not line up in columns.
  for (qreal y = -reach; y < reach; y += stepY, ++row)
    for (qreal x = -reach + (row % 2) * stepX / 2; x < reach; x += stepX)
      p.drawText(QPointF(x, y), text);
  return page;
}

testing::FakeEngine& fake() {
  static testing::FakeEngine engine;
  return engine;
}

AppModel* makeModel(QObject* parent) {
  EngineServices services = fake().services();
  // Copied before the member is replaced: the lambda needs the fake's own function, and would call
  // itself if it went through services.
  const auto base = services.renderPreviewBase;
  services.renderPreviewBase = [base](Bytes data, DocumentKind kind, int pageIndex, int maxSide) {
    base(data, kind, pageIndex, maxSide); // the fake's failures and log
    return drawPage(pageIndex, maxSide);
  };
  services.composePreview = [](const Bitmap& page, const WatermarkOptions& options, std::string_view, std::int64_t,
                               int) { return compose(page, options); };
  auto* model = new AppModel(services, RegistryStore{RegistryStore::defaultURL()}, parent);
  model->setBaseText(localized("suggestions.rental.text"));
  return model;
}

} // namespace

int main(int argc, char** argv) { return runQuorvenda(argc, argv, makeModel); }
