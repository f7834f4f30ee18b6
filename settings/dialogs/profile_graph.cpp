/*
 * Keeps four profile numbers and paints them as a line on a white ground, limiting them as it
 * paints.
 */
#include "settings/dialogs/profile_graph.h"

#include <QPainter>
#include <QPoint>

namespace quarn::settings {

ProfileGraph::ProfileGraph(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Qt::black);
  setPalette(p);
}

void ProfileGraph::SetProfile(int32_t height, int32_t ramp, int32_t top, int32_t width) {
  height_ = height;
  ramp_ = ramp;
  top_ = top;
  width_ = width;
}

void ProfileGraph::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(255, 255, 255));

  const ProfileShape shape = ClampProfile(Profile());
  top_ = shape.top;
  ramp_ = shape.ramp;
  QPoint points[4];
  int i = 0;
  // The shape must yield exactly four points, the size of the array and the count drawn; with
  // fewer, the rest would stay at (0, 0).
  for (const ProfilePoint& p : ProfilePolyline(shape)) points[i++] = QPoint(p.x, p.y);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawPolyline(points, 4);

  // Comes last because the white fill covers the frame's area too.
  drawFrame(&painter);
}

}  // namespace quarn::settings
