#pragma once
// The repaint baseline of the allocation test and benchmark: the bare child
// that blits a kept image, opaque and asked to repaint with a kept region, so
// what its repaint allocates is Qt's paint event machinery and nothing else.
#include <QRegion>
#include <QWidget>

#include "bench/support/bare_widgets.h"

namespace quarn::test {

class Blitter : public bench::ImageChild {
 public:
  explicit Blitter(QWidget* parent) : ImageChild(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
  void Ask() {
    if (whole_.boundingRect() != rect()) whole_ = QRegion(rect());
    update(whole_);
  }

 private:
  QRegion whole_;
};

}  // namespace quarn::test
