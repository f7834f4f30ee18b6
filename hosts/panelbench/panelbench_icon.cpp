#include "hosts/panelbench/panelbench_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace quarn::panelbench {

QImage PanelbenchIconImage(int size) {
  if (size < 1) return {};
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  // The panel: a grey plate with a dark rim.
  p.setPen(QPen(QColor(0x30, 0x34, 0x38), qMax<qreal>(1.0, s / 24.0)));
  p.setBrush(QColor(0xC8, 0xCC, 0xD0));
  p.drawRoundedRect(QRectF(s * 0.04, s * 0.10, s * 0.92, s * 0.80), s * 0.08, s * 0.08);
  // A read-out: green bars on black.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawRect(QRectF(s * 0.12, s * 0.20, s * 0.50, s * 0.26));
  p.setBrush(QColor(0x00, 0xFF, 0x00));
  for (int i = 0; i < 3; ++i) p.drawRect(QRectF(s * (0.16 + 0.15 * i), s * 0.31, s * 0.10, s * 0.05));
  // Two push buttons below it.
  p.setBrush(QColor(0x70, 0x78, 0x80));
  p.drawRect(QRectF(s * 0.12, s * 0.60, s * 0.20, s * 0.14));
  p.drawRect(QRectF(s * 0.40, s * 0.60, s * 0.20, s * 0.14));
  // The red stop button.
  p.setBrush(QColor(0xD0, 0x10, 0x10));
  p.setPen(QPen(QColor(0x60, 0x00, 0x00), qMax<qreal>(1.0, s / 32.0)));
  p.drawEllipse(QRectF(s * 0.66, s * 0.38, s * 0.24, s * 0.24));
  return img;
}

namespace {

QIcon DrawnIcon() {
  QIcon icon;
  for (int size : {16, 32, 48}) icon.addPixmap(QPixmap::fromImage(PanelbenchIconImage(size)));
  return icon;
}

// The icon drawn when something first asks for a picture of it (a window
// system showing it in the caption, the minimised paint), not when the
// dialog is made: most starts never need it before their first frame.
// Every question goes to the drawn icon, so it answers as that one would.
class DrawnOnDemand final : public QIconEngine {
 public:
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return Icon().pixmap(size, scale, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }
  void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
    Icon().addPixmap(pixmap, mode, state);
  }
  void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    Icon().addFile(fileName, size, mode, state);
  }
  bool isNull() override { return false; }
  QString key() const override { return QStringLiteral("quarn-panelbench"); }
  QIconEngine* clone() const override { return new DrawnOnDemand(*this); }

 private:
  QIcon& Icon() {
    if (!drawn_) {
      icon_ = DrawnIcon();
      drawn_ = true;
    }
    return icon_;
  }

  QIcon icon_;
  bool drawn_ = false;
};

}  // namespace

QIcon PanelbenchIcon() { return QIcon(new DrawnOnDemand); }

}  // namespace quarn::panelbench
