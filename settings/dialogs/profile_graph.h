#pragma once
// The trapezoid speed profile of the motor setup dialog (control 1034): a
// white static with a black frame and the profile's polyline in a black
// 1-pixel pen. The dialog sets its four values and invalidates it;
// painting keeps the plateau and the ramps inside the graph and stores
// those limits back.
#include <cstdint>

#include <QFrame>

#include "settings/profile_geometry.h"

namespace quarn::settings {

class ProfileGraph : public QFrame {
  Q_OBJECT

 public:
  explicit ProfileGraph(QWidget* parent = nullptr);

  void SetProfile(int32_t height, int32_t ramp, int32_t top, int32_t width);
  ProfileShape Profile() const { return {height_, ramp_, top_, width_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // In declaration order as the dialog hands them over.
  int32_t height_ = 0;
  int32_t ramp_ = 0;
  int32_t top_ = 0;
  int32_t width_ = 0;
};

}  // namespace quarn::settings
