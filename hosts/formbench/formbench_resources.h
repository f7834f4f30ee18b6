#pragma once
// What the form program says and where it puts things. The form itself, its
// buttons and their twips geometry, is form1.ui.
namespace quarn::formbench {

inline constexpr char kProgramName[] = "formbench";

// The two messages of StartEngine, with the program's title as caption.
inline constexpr char kInitFailed[] = "Unable to initialise Quarn engine";
inline constexpr char kStartFailed[] = "Unable to start Quarn engine";

// Where the buttons put widgets: x, y, width, height in the form's pixels.
inline constexpr short kDroRect[] = {10, 30, 100, 70};
inline constexpr short kEmergencyRect[] = {10, 110, 100, 50};

// Both encoder buttons preset this raw count.
inline constexpr long kEncoderPreset = 199000;

}  // namespace quarn::formbench
