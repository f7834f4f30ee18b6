#pragma once
// What a DRO shows, without a window: which block fields each source reads,
// where its scale comes from, what the raw value is divided by in each
// display mode, and what a refresh puts on the digits. LedDisplay is a thin
// widget around these.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarn::settings {
class SettingsReader;
}

namespace quarn::widgets {

// Display modes, as the options dialog and the layout files number them.
enum DroMode : int32_t {
  kDroMillimetres = 0,
  kDroInches = 1,
  kDroDegrees = 2,
  kDroCounts = 3,
  kDroVelocity = 4,
};
inline constexpr int32_t kDroModeCount = 5;

// Sources 0-5 are the axes X to C, 6 the spindle, 7-9 Encoder1 to Encoder3,
// 10 the tool-path entry.
inline constexpr int32_t kDroSpindle = 6;
inline constexpr int32_t kDroFirstEncoder = 7;
inline constexpr int32_t kDroToolPath = 10;
inline constexpr int32_t kDroSourceCount = 11;

// Where a source's scale comes from.
enum class DroScaleKind {
  Steps,        // the axis's steps per unit, "Steps[a]"
  Calibration,  // the encoder's counts per unit, "Enc<e>Cal"
  One,          // 1.0, nothing read
  Unchanged,    // the scale of the previous selection stays
};

struct DroSourceRow {
  const char* label;        // its radio button in the options dialog
  size_t value;             // raw value (an encoder's absolute count)
  size_t incrementalValue;  // raw value when incremental is 1 (encoders only differ)
  size_t memories;          // first memory of the record
  int32_t memoryCount;      // 6 for an axis record, 16 for an encoder record
  size_t activeMemory;      // number of the memory that applies
  size_t color;             // 0x00BBGGRR
  DroScaleKind scale;
  int32_t scaleIndex;  // axis 0-5 or encoder 0-2 of the setting
};

// The spindle and tool-path entries read the X axis's record; the tool-path
// entry takes its colour from encoder 1.
const std::array<DroSourceRow, kDroSourceCount>& DroSources();

// The block fields a source reads: offsets from the start of the block.
struct DroFields {
  size_t value = 0;
  size_t memories = 0;
  int32_t memoryCount = 0;
  size_t activeMemory = 0;
  size_t color = 0;
  friend bool operator==(const DroFields&, const DroFields&) = default;
};

// A source outside 0 to 10 (a layout file can hold any number) reads as the
// X axis, so no field lies outside the block; it shows no reading.
constexpr bool DroSourceKnown(int32_t source) { return source >= 0 && source < kDroSourceCount; }
const DroSourceRow& DroSourceFor(int32_t source);
DroFields DroFieldsFor(int32_t source, int32_t incremental);

// Offset of the memory that `activeNumber` selects, or nullopt when the
// number lies outside the record's memories (then nothing is subtracted).
std::optional<size_t> DroMemoryField(const DroFields& fields, int32_t activeNumber);

// The setting a source's scale is read from, and its default text, when the
// source has one.
struct DroScaleSetting {
  std::string key;
  const char* fallback;
};
std::optional<DroScaleSetting> DroScaleSettingFor(int32_t source);

// The scale after selecting `source`: its setting, 1.0 for the spindle, or
// `previous` for the tool-path entry.
double DroScale(int32_t source, double previous, const settings::SettingsReader& settings);

// What the raw value, less the active memory, is divided by in `mode` with
// the `Units` setting: `previous` where the table keeps the old divisor
// (degrees, velocity, a units value other than 0 or 1, a mode outside 0-4).
double DroDivisor(int32_t mode, int32_t units, double scale, double previous);

inline constexpr char kDroRealFormat[] = "%9.4f";
inline constexpr char kDroCountFormat[] = "%.8d";
inline constexpr char kDroNoReading[] = "--------";

// What a refresh hands the digits.
struct DroReadout {
  enum class Kind { Real, Integer, Text };
  Kind kind = Kind::Text;
  float real = 0.0f;                 // Kind::Real: through SetReal with kDroRealFormat
  int32_t integer = 0;               // Kind::Integer: through SetInteger with kDroCountFormat
  const char* text = kDroNoReading;  // Kind::Text: through SetText
};

// Millimetres and inches: (raw - offset) / divisor in double precision,
// narrowed to single. Counts: the raw value, no memory subtracted. Anything
// else: the dashes. A divisor of 0, or a quotient no float can hold, gives
// the dashes too rather than "inf" or "nan".
DroReadout DroReadoutFor(int32_t mode, int32_t raw, int32_t offset, double divisor);

// The readout as the digits will show it.
std::string DroReadoutText(const DroReadout& readout);

// What a drawn readout was made from, besides the selection (source, mode,
// scale, units), whose change forgets it.
struct DroDrawn {
  int32_t raw = 0;
  int32_t activeMemory = 0;  // the number in the block, valid or not
  int32_t offset = 0;        // the value of that memory; 0 when it names none
  friend bool operator==(const DroDrawn&, const DroDrawn&) = default;
};

// Nothing drew since the last selection, or the raw value, the active
// memory's number or its value has changed since: only then is it drawn.
constexpr bool DroNeedsRedraw(const std::optional<DroDrawn>& last, const DroDrawn& now) {
  return !last || *last != now;
}

}  // namespace quarn::widgets
