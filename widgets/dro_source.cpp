/*
 * Maps a source number and a display mode to the block offsets to read, the divisor to apply and
 * the text to show. A constant table, checked at compile time, describes the sources; the
 * functions keep no state, so the previous scale and divisor are passed in. DroFieldsFor gives the
 * offsets and DroMemoryField picks the memory to subtract. DroScale supplies the scale for
 * DroDivisor, whose result goes to DroReadoutFor.
 */
#include "widgets/dro_source.h"

#include <cmath>
#include <limits>

#include "engine/engine_block.h"
#include "settings/settings_keys.h"
#include "settings/settings_reader.h"
#include "widgets/segment_geometry.h"

namespace quarn::widgets {

namespace {

namespace eb = quarn::engine;

// Both value fields are the position, so the incremental option changes nothing for an axis.
constexpr DroSourceRow AxisRow(const char* label, int a) {
  return {label,
          eb::AxisField(a, eb::axis::kPosition),
          eb::AxisField(a, eb::axis::kPosition),
          eb::AxisMemory(a, 0),
          eb::axis::kMemoryCount,
          eb::AxisField(a, eb::axis::kActiveMemory),
          eb::AxisField(a, eb::axis::kColor),
          DroScaleKind::Steps,
          a};
}

// e counts from 0, so the entry labelled Encoder1 is encoder 0.
constexpr DroSourceRow EncoderRow(const char* label, int e) {
  return {label,
          eb::EncoderField(e, eb::encoder::kAbs),
          eb::EncoderField(e, eb::encoder::kInc),
          eb::EncoderMemory(e, 0),
          eb::encoder::kMemoryCount,
          eb::EncoderField(e, eb::encoder::kActiveMemory),
          eb::EncoderField(e, eb::encoder::kColor),
          DroScaleKind::Calibration,
          e};
}

// The spindle entry shows the X axis at a scale of 1; the tool-path entry
// shows the X axis too, in encoder 1's colour, at whatever scale was last.
constexpr DroSourceRow XAxisAs(const char* label, size_t color, DroScaleKind scale) {
  // Starting from the X row keeps its value and memory fields. The index of -1 is never used: only
  // Steps and Calibration look up a setting by index.
  DroSourceRow row = AxisRow(label, 0);
  row.color = color;
  row.scale = scale;
  row.scaleIndex = -1;
  return row;
}

// The position in this table is the source number, which the constants in the header and the
// dialog's radio buttons rely on.
constexpr std::array<DroSourceRow, kDroSourceCount> kSources = {{
    AxisRow("X-Axis", 0),
    AxisRow("Y-Axis", 1),
    AxisRow("Z-Axis", 2),
    AxisRow("A-Axis", 3),
    AxisRow("B-Axis", 4),
    AxisRow("C-Axis", 5),
    XAxisAs("Spindle", eb::AxisField(0, eb::axis::kColor), DroScaleKind::One),
    EncoderRow("Encoder1", 0),
    EncoderRow("Encoder2", 1),
    EncoderRow("Encoder3", 2),
    XAxisAs("ToolPath Velocity (Blended)", eb::EncoderField(0, eb::encoder::kColor), DroScaleKind::Unchanged),
}};

// Every field a source reads lies inside the block and is aligned.
constexpr bool SourcesFit() {
  // The memories are checked as one run of four-byte values: 16 of them need 64 bytes from the
  // first offset.
  for (const DroSourceRow& r : kSources) {
    for (size_t off : {r.value, r.incrementalValue, r.activeMemory, r.color}) {
      if (!eb::FieldFits<int32_t>(off, eb::kEngineBlockSize)) return false;
    }
    if (r.memoryCount <= 0 || r.memories % 4 != 0 || r.memories + 4 * size_t(r.memoryCount) > eb::kEngineBlockSize)
      return false;
  }
  return true;
}
static_assert(SourcesFit());

constexpr double kInchPerMm = 0.03937007874015748;
constexpr double kMmPerInch = 25.4;

}  // namespace

const std::array<DroSourceRow, kDroSourceCount>& DroSources() { return kSources; }

// The range is tested before the cast, since a negative number would become a huge index.
const DroSourceRow& DroSourceFor(int32_t source) {
  if (source < 0 || source >= kDroSourceCount) return kSources[0];
  return kSources[static_cast<size_t>(source)];
}

DroFields DroFieldsFor(int32_t source, int32_t incremental) {
  const DroSourceRow& r = DroSourceFor(source);
  return {incremental == 1 ? r.incrementalValue : r.value, r.memories, r.memoryCount, r.activeMemory, r.color};
}

// Memories are four bytes apart, counted from 0: number 2 lies 8 bytes after the first.
std::optional<size_t> DroMemoryField(const DroFields& fields, int32_t activeNumber) {
  if (activeNumber < 0 || activeNumber >= fields.memoryCount) return std::nullopt;
  return fields.memories + 4 * static_cast<size_t>(activeNumber);
}

std::optional<DroScaleSetting> DroScaleSettingFor(int32_t source) {
  const DroSourceRow& r = DroSourceFor(source);
  switch (r.scale) {
    case DroScaleKind::Steps: return DroScaleSetting{settings::StepsKey(r.scaleIndex), settings::kDroStepsDefault};
    case DroScaleKind::Calibration:
      return DroScaleSetting{settings::kEncoders[static_cast<size_t>(r.scaleIndex)].calibration.name,
                             settings::kCalibrationDefault};
    case DroScaleKind::One:
    case DroScaleKind::Unchanged: break;
  }
  return std::nullopt;
}

// An unknown source falls back to the X row here too, so it reads the X axis's steps setting.
double DroScale(int32_t source, double previous, const settings::SettingsReader& settings) {
  if (const std::optional<DroScaleSetting> s = DroScaleSettingFor(source)) return settings.GetReal(s->key, s->fallback);
  return DroSourceFor(source).scale == DroScaleKind::One ? 1.0 : previous;
}

// The scale counts raw steps per native unit, millimetres for units 0 and inches for 1, and is
// converted when the display uses the other. With units 1 and a scale of 2000, millimetre mode
// gives about 78.74, so 2000 steps show as 25.4.
double DroDivisor(int32_t mode, int32_t units, double scale, double previous) {
  switch (mode) {
    case kDroMillimetres:
      if (units == 0) return scale;
      if (units == 1) return scale * kInchPerMm;
      return previous;
    case kDroInches:
      if (units == 0) return scale * kMmPerInch;
      if (units == 1) return scale;
      return previous;
    case kDroCounts: return 1.0;
    default: return previous;
  }
}

// The result starts as dashes, and each early return for a case without a number relies on that.
// Counts are handled first, so neither the offset nor a divisor of 0 affects them. A raw value of
// 3000 with offset 1000 and divisor 100 gives 20.
DroReadout DroReadoutFor(int32_t mode, int32_t raw, int32_t offset, double divisor) {
  DroReadout out;
  if (mode == kDroCounts) {
    out.kind = DroReadout::Kind::Integer;
    out.integer = raw;
    return out;
  }
  if ((mode != kDroMillimetres && mode != kDroInches) || divisor == 0.0) return out;
  // Both operands are exact in double, so the difference cannot overflow.
  const double q = (static_cast<double>(raw) - static_cast<double>(offset)) / divisor;
  // Narrowing a double beyond float range is undefined; such a reading is
  // meaningless anyway.
  if (!std::isfinite(q) || std::fabs(q) > static_cast<double>(std::numeric_limits<float>::max())) return out;
  out.kind = DroReadout::Kind::Real;
  out.real = static_cast<float>(q);
  return out;
}

// Formats the value already narrowed to float, so the text has the precision of the digits. A
// count of 42 becomes 00000042 under its format.
std::string DroReadoutText(const DroReadout& readout) {
  switch (readout.kind) {
    case DroReadout::Kind::Real: return FormatReal(static_cast<double>(readout.real), kDroRealFormat);
    case DroReadout::Kind::Integer: return FormatInteger(readout.integer, kDroCountFormat);
    case DroReadout::Kind::Text: break;
  }
  return readout.text;
}

}  // namespace quarn::widgets
