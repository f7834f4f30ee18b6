#pragma once
// The catalogue of settings keys: one table per family, each row naming its
// keys and the default every reader uses. The loader and every page read the
// same rows, so no key string is spelled twice. Row order is the order of
// the matching table in the engine block (inputs 0-25, outputs 0-9, axis
// records 0-6, encoder records 0-2).
//
// Readers keep their own defaults on purpose: a fresh store shows X, Y and Z
// enabled on the pages, while the loader sees every axis off.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace quarn::settings {

// An integer key read with the same default by everyone.
struct IntKey {
  const char* name;
  int32_t fallback;
};

// A real key: its digit count for writing.
struct RealKey {
  const char* name;
  int digits;
};

// ---------------------------------------------------------------- ports

struct PortKeys {
  const char* on;       // port used
  const char* address;  // index into kPortAddresses, or kOtherAddress
  int32_t pageOn;       // ports page
  int32_t loaderOn;     // loader, and the free-pin counts of the signal pages
  int32_t address0;     // every reader of the address index
  // The base address itself (decimal), read only when the index is
  // kOtherAddress; every reader's default is kNoCustomAddress.
  const char* customAddress;
};

inline constexpr std::array<PortKeys, 2> kPorts = {{
    {"Port1On", "Port1Address", 1, 0, 0, "Port1CustomAddress"},
    {"Port2On", "Port2Address", 0, 0, 1, "Port2CustomAddress"},
}};

// Base addresses by stored index 0 to 2: the legacy ports on the board.
inline constexpr std::array<uint16_t, 3> kPortAddresses = {0x378, 0x278, 0x3BC};
// Index 3: the address of the port's own key, for the PCI Express cards
// most machines use today, anywhere from kCustomAddressMin to kCustomAddressMax.
inline constexpr int32_t kOtherAddress = 3;
inline constexpr int32_t kCustomAddressMin = 0x100;
inline constexpr int32_t kCustomAddressMax = 0xFFFF;
inline constexpr int32_t kNoCustomAddress = 0;

constexpr bool IsCustomAddress(int32_t address) { return address >= kCustomAddressMin && address <= kCustomAddressMax; }

// The base address that an index (and, for kOtherAddress, the custom
// address) names; none for any other index or a custom address out of range.
constexpr std::optional<uint16_t> PortAddress(int32_t index, int32_t custom = kNoCustomAddress) {
  if (index == kOtherAddress)
    return IsCustomAddress(custom) ? std::optional<uint16_t>(static_cast<uint16_t>(custom)) : std::nullopt;
  if (index < 0 || index >= static_cast<int32_t>(kPortAddresses.size())) return std::nullopt;
  return kPortAddresses[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------- signals

// One reader's defaults for a signal row (selection, pin, port, polarity).
struct SignalDefaults {
  int32_t select;
  int32_t pin;
  int32_t port;
  int32_t neg;
};

struct InputSignal {
  const char* name;    // what the row is
  const char* select;  // nullptr: the emergency input, always used
  const char* pin;
  const char* port;
  const char* neg;
  SignalDefaults pages;   // input signals page and input pins page
  SignalDefaults loader;  // the engine loader
};

inline constexpr SignalDefaults kLoaderSignal = {0, 0, 0, 0};
inline constexpr int kEmergencyInput = 25;

inline constexpr std::array<InputSignal, 26> kInputSignals = {{
    {"limit X plus", "LimitXPlus", "LimitXPlusPin", "LimitXPlusPort", "LimitXPlusNeg", {0, 0, 1, 0}, kLoaderSignal},
    {"limit X minus",
     "LimitXMinus",
     "LimitXMinusPin",
     "LimitXMinusPort",
     "LimitXMinusNeg",
     {1, 11, 1, 1},
     kLoaderSignal},
    {"home X", "HomeX", "HomeXPin", "HomeXPort", "HomeXNeg", {0, 10, 1, 0}, kLoaderSignal},
    {"limit Y plus", "LimitYPlus", "LimitYPlusPin", "LimitYPlusPort", "LimitYPlusNeg", {0, 0, 1, 0}, kLoaderSignal},
    {"limit Y minus",
     "LimitYMinus",
     "LimitYMinusPin",
     "LimitYMinusPort",
     "LimitYMinusNeg",
     {1, 12, 1, 1},
     kLoaderSignal},
    {"home Y", "HomeY", "HomeYPin", "HomeYPort", "HomeYNeg", {0, 10, 1, 0}, kLoaderSignal},
    {"limit Z plus", "LimitZPlus", "LimitZPlusPin", "LimitZPlusPort", "LimitZPlusNeg", {1, 13, 1, 1}, kLoaderSignal},
    {"limit Z minus",
     "LimitZMinus",
     "LimitZMinusPin",
     "LimitZMinusPort",
     "LimitZMinusNeg",
     {0, 0, 1, 0},
     kLoaderSignal},
    {"home Z", "HomeZ", "HomeZPin", "HomeZPort", "HomeZNeg", {0, 10, 1, 0}, kLoaderSignal},
    {"limit A plus", "LimitAPlus", "LimitAPlusPin", "LimitAPlusPort", "LimitAPlusNeg", {0, 0, 1, 0}, kLoaderSignal},
    {"limit A minus",
     "LimitAMinus",
     "LimitAMinusPin",
     "LimitAMinusPort",
     "LimitAMinusNeg",
     {0, 0, 1, 0},
     kLoaderSignal},
    {"home A", "HomeA", "HomeAPin", "HomeAPort", "HomeANeg", {0, 10, 1, 0}, kLoaderSignal},
    {"limit B plus", "LimitBPlus", "LimitBPlusPin", "LimitBPlusPort", "LimitBPlusNeg", {0, 0, 1, 0}, kLoaderSignal},
    {"limit B minus",
     "LimitBMinus",
     "LimitBMinusPin",
     "LimitBMinusPort",
     "LimitBMinusNeg",
     {0, 0, 1, 0},
     kLoaderSignal},
    {"home B", "HomeB", "HomeBPin", "HomeBPort", "HomeBNeg", {0, 10, 1, 0}, kLoaderSignal},
    {"limit C plus", "LimitCPlus", "LimitCPlusPin", "LimitCPlusPort", "LimitCPlusNeg", {0, 0, 1, 0}, kLoaderSignal},
    {"limit C minus",
     "LimitCMinus",
     "LimitCMinusPin",
     "LimitCMinusPort",
     "LimitCMinusNeg",
     {0, 0, 1, 0},
     kLoaderSignal},
    {"home C", "HomeC", "HomeCPin", "HomeCPort", "HomeCNeg", {0, 10, 1, 0}, kLoaderSignal},
    {"activation 1", "Activate1In", "Active1Pin", "Active1Port", "Activate1Neg", {0, 10, 1, 0}, kLoaderSignal},
    {"activation 2", "Activate2In", "Active2Pin", "Active2Port", "Activate2Neg", {0, 10, 1, 0}, kLoaderSignal},
    {"activation 3", "Activate3In", "Active3Pin", "Active3Port", "Activate3Neg", {0, 10, 1, 0}, kLoaderSignal},
    {"activation 4", "Activate4In", "Active4Pin", "Active4Port", "Activate4Neg", {0, 10, 1, 0}, kLoaderSignal},
    {"digitize point", "DigitizeIn", "DigitizePin", "DigitizePort", "DigitizeNeg", {0, 10, 1, 0}, kLoaderSignal},
    {"index pulse", "IndexPulse", "IndexPin", "IndexPort", "IndexNeg", {0, 10, 1, 0}, kLoaderSignal},
    {"limits override",
     "LimitOverRide",
     "LimitsOvPin",
     "LimitsOvPort",
     "LimitOverRideNeg",
     {0, 10, 1, 0},
     kLoaderSignal},
    // Always used: no selection key; the pages' selection default is unused.
    {"emergency stop", nullptr, "EmergencyPin", "EmergencyPort", "EmergencyNeg", {0, 10, 1, 1}, kLoaderSignal},
}};

struct OutputSignal {
  const char* name;
  const char* select;
  const char* pin;
  const char* port;
  const char* neg;
  int32_t signalsPageSelect;  // output signals page
  SignalDefaults pinsPage;    // output pins page (its selection default greys the row)
  SignalDefaults loader;
};

inline constexpr std::array<OutputSignal, 10> kOutputSignals = {{
    {"digitise trigger pulse",
     "TrigDigitize",
     "TrigDigPin",
     "TrigDigPort",
     "TrigDigitizeNeg",
     0,
     {0, 0, 0, 0},
     kLoaderSignal},
    {"enable line 1", "Enable1", "Enable1Pin", "Enable1Port", "Enable1Neg", 1, {1, 17, 1, 0}, kLoaderSignal},
    {"enable line 2", "Enable2", "Enable2Pin", "Enable2Port", "Enable2Neg", 0, {0, 0, 0, 0}, kLoaderSignal},
    {"enable line 3", "Enable3", "Enable3Pin", "Enable3Port", "Enable3Neg", 0, {0, 0, 0, 0}, kLoaderSignal},
    {"enable line 4", "Enable4", "Enable4Pin", "Enable4Port", "Enable4Neg", 0, {0, 0, 0, 0}, kLoaderSignal},
    {"enable line 5", "Enable5", "Enable5Pin", "Enable5Port", "Enable5Neg", 0, {0, 0, 0, 0}, kLoaderSignal},
    {"enable line 6", "Enable6", "Enable6Pin", "Enable6Port", "Enable6Neg", 0, {0, 0, 0, 0}, kLoaderSignal},
    {"external activation pulse 1",
     "OutActive1",
     "Extern1Pin",
     "Extern1Port",
     "Extern1Neg",
     1,
     {0, 1, 1, 0},
     kLoaderSignal},
    {"external activation pulse 2",
     "OutActive2",
     "Extern2Pin",
     "Extern2Port",
     "Extern2Neg",
     1,
     {0, 14, 1, 0},
     kLoaderSignal},
    {"external activation pulse 3",
     "OutActive3",
     "Extern3Pin",
     "Extern3Port",
     "Extern3Neg",
     1,
     {0, 16, 1, 0},
     kLoaderSignal},
}};

// ---------------------------------------------------------------- axes

// One reader's defaults for an axis row.
struct AxisDefaults {
  int32_t on;
  int32_t stepPin;
  int32_t stepPort;
  int32_t stepNeg;
  int32_t dirPin;
  int32_t dirPort;
  int32_t dirNeg;
};

struct AxisSignals {
  const char* name;  // "X" ... "C", "spindle"
  const char* on;    // selection; the loader takes any non-zero value for X to C
  const char* stepPin;
  const char* stepPort;
  const char* stepNeg;
  const char* dirPin;
  const char* dirPort;
  const char* dirNeg;
  AxisDefaults pages;   // ports page (on) and output pins page (all)
  AxisDefaults loader;  // the loader (all), and the output signals page's count (on)
};

inline constexpr AxisDefaults kLoaderAxis = {0, 0, 0, 0, 0, 0, 0};
inline constexpr int kAxisCount = 6;   // X, Y, Z, A, B, C
inline constexpr int kSpindleRow = 6;  // the spindle: only `on` reaches the engine

inline constexpr std::array<AxisSignals, 7> kAxisSignals = {{
    {"X",
     "XAxisOn",
     "XStepPin",
     "XStepPort",
     "XStepNeg",
     "XDirPin",
     "XDirPort",
     "XDirNeg",
     {1, 3, 1, 0, 2, 1, 0},
     kLoaderAxis},
    {"Y",
     "YAxisOn",
     "YStepPin",
     "YStepPort",
     "YStepNeg",
     "YDirPin",
     "YDirPort",
     "YDirNeg",
     {1, 5, 1, 0, 4, 1, 0},
     kLoaderAxis},
    {"Z",
     "ZAxisOn",
     "ZStepPin",
     "ZStepPort",
     "ZStepNeg",
     "ZDirPin",
     "ZDirPort",
     "ZDirNeg",
     {1, 7, 1, 0, 6, 1, 0},
     kLoaderAxis},
    {"A",
     "AAxisOn",
     "AStepPin",
     "AStepPort",
     "AStepNeg",
     "ADirPin",
     "ADirPort",
     "ADirNeg",
     {0, 9, 1, 0, 8, 1, 0},
     kLoaderAxis},
    {"B",
     "BAxisOn",
     "BStepPin",
     "BStepPort",
     "BStepNeg",
     "BDirPin",
     "BDirPort",
     "BDirNeg",
     {0, 0, 0, 0, 0, 0, 0},
     kLoaderAxis},
    {"C",
     "CAxisOn",
     "CStepPin",
     "CStepPort",
     "CStepNeg",
     "CDirPin",
     "CDirPort",
     "CDirNeg",
     {0, 0, 0, 0, 0, 0, 0},
     kLoaderAxis},
    {"spindle",
     "SpindleControl",
     "SPStepPin",
     "SPStepPort",
     "SPStepNeg",
     "SPDirPin",
     "SPDirPort",
     "SPDirNeg",
     {0, 0, 0, 0, 0, 0, 0},
     kLoaderAxis},
}};

// ---------------------------------------------------------------- encoders

// Encoder 1 of the settings is engine record 0. Every reader uses 0 for
// the five integer keys; encoders have no polarity.
struct EncoderKeys {
  const char* select;
  const char* pinA;  // quadrature channel 1
  const char* portA;
  const char* pinB;  // quadrature channel 2
  const char* portB;
  RealKey calibration;  // counts per unit
};

inline constexpr int32_t kEncoderDefault = 0;

inline constexpr std::array<EncoderKeys, 3> kEncoders = {{
    {"Encoder1", "Encoder1PinA", "Encoder1PortA", "Encoder1PinB", "Encoder1PortB", {"Enc0Cal", 8}},
    {"Encoder2", "Encoder2PinA", "Encoder2PortA", "Encoder2PinB", "Encoder2PortB", {"Enc1Cal", 8}},
    {"Encoder3", "Encoder3PinA", "Encoder3PortA", "Encoder3PinB", "Encoder3PortB", {"Enc2Cal", 8}},
}};

// Calibration defaults: the calibration dialog's, and the DRO's and the
// encoder methods'.
inline constexpr char kCalibrationDialogDefault[] = "1.0";
inline constexpr char kCalibrationDefault[] = "1000.5";

// ---------------------------------------------------------------- motion

// Per-axis reals carry the axis index 0 to 5 in brackets: "Steps[0]".
inline constexpr char kStepsPattern[] = "Steps[%d]";
inline constexpr char kVelPattern[] = "Vel[%d]";
inline constexpr char kAccPattern[] = "Acc[%d]";
inline constexpr int kStepsDigits = 10;
inline constexpr int kVelDigits = 4;
inline constexpr int kAccDigits = 8;
std::string StepsKey(int axis);
std::string VelKey(int axis);
std::string AccKey(int axis);

// Steps per unit as the motor tuning dialog defaults them, by axis; the DRO
// uses kDroStepsDefault for every axis.
inline constexpr std::array<const char*, 6> kTuningStepsDefaults = {"1000.0", "781.0", "1782.4",
                                                                    "282.0",  "442.0", "682.0"};
inline constexpr char kDroStepsDefault[] = "1000.0";
inline constexpr char kTuningVelDefault[] = "2.0";
inline constexpr char kTuningAccDefault[] = "4.0";

// Homing, travel and work offsets per axis, in the settings' units and in
// the machine frame that homing sets (the home switch reads HomePos[a]).
// The home speeds default to a share of the axis's velocity limit.
struct AxisIntKey {
  const char* pattern;
  int32_t fallback;
};
struct AxisRealKey {
  const char* pattern;
  int digits;
  const char* fallback;
};
struct AxisSpeedKey {
  const char* pattern;
  int digits;
  double ofVelocity;  // the default, as a share of Vel[a]
};

inline constexpr AxisIntKey kHomeDir = {"HomeDir[%d]", 0};  // 0 searches "--", 1 "++"
inline constexpr AxisSpeedKey kHomeSearchVel = {"HomeSearchVel[%d]", 4, 0.25};
inline constexpr AxisSpeedKey kHomeLatchVel = {"HomeLatchVel[%d]", 4, 0.05};
inline constexpr AxisRealKey kHomePos = {"HomePos[%d]", 10, "0"};
inline constexpr AxisRealKey kTravelMin = {"TravelMin[%d]", 10, "0"};  // both 0: no soft limits
inline constexpr AxisRealKey kTravelMax = {"TravelMax[%d]", 10, "0"};
inline constexpr int kOffsetSets = 6;
inline constexpr std::array<AxisRealKey, kOffsetSets> kOffsets = {{
    {"Offset1[%d]", 10, "0"},
    {"Offset2[%d]", 10, "0"},
    {"Offset3[%d]", 10, "0"},
    {"Offset4[%d]", 10, "0"},
    {"Offset5[%d]", 10, "0"},
    {"Offset6[%d]", 10, "0"},
}};
// The key of a per-axis pattern above for axis 0 to 5.
std::string AxisKeyOf(const char* pattern, int axis);

// Integer keys that every reader reads with the same default.
inline constexpr IntKey kPulseWidth = {"PulseWidth", 1000};  // processor clock ticks
inline constexpr IntKey kDirPulse = {"DirPulse", 500};       // processor clock ticks
inline constexpr IntKey kUnits = {"Units", 0};               // 0 millimetres, 1 inches
inline constexpr IntKey kConfigured = {"Configured", 0};     // 1 once the sheet was shown
inline constexpr IntKey kOffsetSet = {"OffsetSet", 1};       // the active offset set, 1 to 6

}  // namespace quarn::settings
