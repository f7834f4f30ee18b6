#pragma once
// The layout quarn-panel makes when it has none: a read-out per enabled
// axis in the display unit, with room on its left for its label, one e-stop
// button and one jog pad for X and Y. As layout records, so the control
// loads it as it loads any file. No widgets.
#include <array>
#include <string>
#include <string_view>

namespace quarn::panel {

// Room left of each read-out for its label ("X mm").
inline constexpr int kLabelWidth = 56;

// `enabled[a]`: axis X to C is on; `units` 0 mm, 1 inches.
std::string FirstLayoutText(const std::array<bool, 6>& enabled, int units);

// `layout` (a layout file's text) with one more read-out below its lowest
// widget, in the display unit, for the first enabled axis that has none
// (else the first enabled, else X).
std::string WithReadOut(std::string_view layout, const std::array<bool, 6>& enabled, int units);

}  // namespace quarn::panel
