#include "widgets/emerg_pictures.h"

#include <cstdint>

#include <QImage>

#include "widgets/bitmap24.h"

namespace quarn::widgets {

namespace {

// The bitmaps in art/, as built into the library.
constexpr uint8_t kEStopFile[] = {
#include "widgets/art/emerg_estop.bmp.inc"
};
constexpr uint8_t kResetLightToDarkFile[] = {
#include "widgets/art/emerg_reset_light_to_dark.bmp.inc"
};
constexpr uint8_t kResetDarkToLightFile[] = {
#include "widgets/art/emerg_reset_dark_to_light.bmp.inc"
};

}  // namespace

const QImage* EmergPicture(int resource) {
  // Loaded once, at the first button's creation.
  static const QImage eStop = DecodeBitmap24(kEStopFile);
  static const QImage resetLightToDark = DecodeBitmap24(kResetLightToDarkFile);
  static const QImage resetDarkToLight = DecodeBitmap24(kResetDarkToLightFile);
  switch (resource) {
    case kPictureEStop: return &eStop;
    case kPictureResetLightToDark: return &resetLightToDark;
    case kPictureResetDarkToLight: return &resetDarkToLight;
    default: return nullptr;
  }
}

}  // namespace quarn::widgets
