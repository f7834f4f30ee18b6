#pragma once
// The bare widgets the read-outs' first paint is measured against, in the
// layout benchmark and in panelbench-bare alike: one that paints a filled
// rectangle, and the child that stands for a read-out's second window, which
// blits an image it keeps.
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace quarn::bench {

class FilledRect : public QWidget {
 public:
  explicit FilledRect(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::darkGreen);
  }
};

class ImageChild : public QWidget {
 public:
  explicit ImageChild(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    if (image_.size() != size()) image_ = QImage(size(), QImage::Format_RGB32);
    QPainter p(this);
    p.drawImage(0, 0, image_);
  }

 private:
  QImage image_;
};

}  // namespace quarn::bench
