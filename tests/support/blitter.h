#pragma once
// The repaint baseline of the allocation test and benchmark: a child that
// blits a kept image and is asked to repaint with a kept region, so what its
// repaint allocates is Qt's paint event machinery and nothing else.
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QWidget>

namespace quarn::test {

class Blitter : public QWidget {
 public:
  explicit Blitter(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
  void Ask() {
    if (whole_.boundingRect() != rect()) whole_ = QRegion(rect());
    update(whole_);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (image_.size() != size()) image_ = QImage(size(), QImage::Format_RGB32);
    QPainter p(this);
    p.drawImage(0, 0, image_);
  }

 private:
  QImage image_;
  QRegion whole_;
};

}  // namespace quarn::test
