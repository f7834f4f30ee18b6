/*
 * Fills the configuration fields of the engine block from the settings. The Read functions fetch
 * the keys of one row as whole 32-bit integers, and the Load functions cut them to the block's
 * fields and store them. ConfigLoader clears the inputs and axes before it loads anything, because
 * an axis that is off is skipped and keeps its cleared fields. The configured flag stays 0
 * throughout, and the emergency flag is set before it returns to 1.
 */
#include "engine/config_loader.h"

#include "settings/motor_tuning.h"
#include "settings/settings_keys.h"

namespace quarn::engine {

namespace {

using settings::SettingsReader;

constexpr uint32_t kGreen = 0x00FF00;

// The three ways a setting reaches the block.
uint8_t RawByte(int32_t v) { return static_cast<uint8_t>(v); }
// Exactly 1 counts as on, so 2 and -1 both give 0. RawByte instead keeps the low 8 bits: 257
// becomes 1 and -1 becomes 255.
uint8_t Flag(int32_t v) { return v == 1 ? 1 : 0; }
// An index with no table entry (the ports page stores -1 for an empty
// list) means no port rather than a read past the table.
uint16_t PortAddressOf(const PortSetting& p) { return settings::PortAddress(p.address, p.customAddress).value_or(0); }

// Stores four bytes at a time, so the area's size must stay a multiple of 4, or the last store
// would reach past its end.
void ZeroWorkArea(const EngineBlock& b) {
  for (size_t off = block::kWorkArea; off < block::kWorkArea + block::kWorkAreaSize; off += 4) b.SetU32(off, 0);
}

void ClearInputs(const EngineBlock& b) {
  for (int n = 0; n < input::kCount; ++n) {
    for (size_t f : {input::kActive, input::kPin, input::kPort, input::kNeg}) b.SetByte(InputField(n, f), 0);
    b.SetU32(InputField(n, input::kDriver4), 0);
    b.SetByte(InputField(n, input::kDriver8), 0);
  }
}

void ClearAxes(const EngineBlock& b) {
  for (int a = 0; a < axis::kCount; ++a) {
    b.SetI32(AxisField(a, axis::kPosition), 0);
    // Relies on the fields from kStepPin to kDirNeg being single bytes side by side. A wider field
    // placed between them would be cleared in pieces instead of by one store.
    for (size_t f = axis::kStepPin; f <= axis::kDirNeg; ++f) b.SetByte(AxisField(a, f), 0);
    for (size_t f : {axis::kDriver12, axis::kJogSpeed, axis::kJogAccel, axis::kJogDir}) b.SetI32(AxisField(a, f), 0);
    // +28 to +32: the driver's two bytes, jog stop, on, jog active.
    for (size_t f = axis::kDriver28; f <= axis::kJogActive; ++f) b.SetByte(AxisField(a, f), 0);
    b.SetU32(AxisField(a, axis::kColor), kGreen);
  }
}

// Pins and ports are stored here as full 32-bit integers, so a value such as -1 arrives unchanged,
// where the axis and signal pins keep only their low byte.
void LoadEncoders(const SettingsReader& s, const EngineBlock& b) {
  for (int e = 0; e < encoder::kCount; ++e) {
    const EncoderSetting k = ReadEncoderSetting(s, e);
    b.SetByte(EncoderField(e, encoder::kEnabled), Flag(k.select));
    b.SetI32(EncoderField(e, encoder::kAbs), 0);
    b.SetI32(EncoderField(e, encoder::kInc), 0);
    b.SetI32(EncoderField(e, encoder::kPinA), k.pinA);
    b.SetI32(EncoderField(e, encoder::kPortA), k.portA);
    b.SetI32(EncoderField(e, encoder::kPinB), k.pinB);
    b.SetI32(EncoderField(e, encoder::kPortB), k.portB);
    b.SetByte(EncoderField(e, encoder::kDriver20), 0);
    b.SetByte(EncoderField(e, encoder::kDriver21), 1);
    b.SetU32(EncoderField(e, encoder::kColor), kGreen);
  }
}

// The spindle's on setting passes through Flag, so only 1 switches it on, while LoadAxes accepts
// any non-zero value for the axes it loads.
void LoadPorts(const SettingsReader& s, const EngineBlock& b) {
  const PortSettings p = ReadPortSettings(s);
  b.SetByte(block::kPort1On, Flag(p.ports[0].on));
  b.SetByte(block::kPort2On, Flag(p.ports[1].on));
  b.SetByte(AxisField(axis::kSpindle, axis::kOn), Flag(p.spindleOn));
  b.Set<uint16_t>(block::kPort1Address, PortAddressOf(p.ports[0]));
  b.Set<uint16_t>(block::kPort2Address, PortAddressOf(p.ports[1]));
}

void LoadAxes(const SettingsReader& s, const EngineBlock& b) {
  for (int a = 0; a < settings::kAxisCount; ++a) {
    const AxisSetting k = ReadAxisSetting(s, a);
    // The pins, ports and polarities of an axis that is off stay at the zeros ClearAxes wrote,
    // whatever the settings hold for them.
    if (k.on == 0) continue;
    // Stored as 1 whatever the non-zero setting was: RawByte would turn 256 into 0 and Flag would
    // turn 2 into 0.
    b.SetByte(AxisField(a, axis::kOn), 1);
    b.SetByte(AxisField(a, axis::kDirPin), RawByte(k.dir.pin));
    b.SetByte(AxisField(a, axis::kStepPin), RawByte(k.step.pin));
    b.SetByte(AxisField(a, axis::kDirNeg), Flag(k.dir.neg));
    b.SetByte(AxisField(a, axis::kStepNeg), Flag(k.step.neg));
    b.SetByte(AxisField(a, axis::kDirPort), RawByte(k.dir.port));
    b.SetByte(AxisField(a, axis::kStepPort), RawByte(k.step.port));
  }
}

void LoadInputs(const SettingsReader& s, const EngineBlock& b) {
  for (int n = 0; n < input::kCount; ++n) {
    const SignalSetting k = ReadInputSetting(s, n);
    b.SetByte(InputField(n, input::kActive), Flag(k.select));
    b.SetByte(InputField(n, input::kPin), RawByte(k.pin));
    b.SetByte(InputField(n, input::kPort), RawByte(k.port));
    b.SetByte(InputField(n, input::kNeg), Flag(k.neg));
    b.SetByte(InputField(n, input::kDriver8), 0);
  }
  // Written after the loop so that it overrides whatever was stored for this entry: the emergency
  // input stays active even if its row in the table were given a selection key.
  b.SetByte(InputField(input::kEmergencyEntry, input::kActive), 1);
}

void LoadOutputs(const SettingsReader& s, const EngineBlock& b) {
  for (int n = 0; n < output::kCount; ++n) {
    const SignalSetting k = ReadOutputSetting(s, n);
    b.SetByte(OutputField(n, output::kActive), Flag(k.select));
    b.SetByte(OutputField(n, output::kPin), RawByte(k.pin));
    b.SetByte(OutputField(n, output::kPort), RawByte(k.port));
    b.SetByte(OutputField(n, output::kNeg), Flag(k.neg));
    b.SetByte(OutputField(n, output::kState), 0);
  }
}

// Memories 0 to 5 and the active number; encoder memories 6 to 15 stay.
constexpr int kClearedMemories = 6;

void ClearMemories(const EngineBlock& b) {
  for (int e = 0; e < encoder::kCount; ++e) {
    for (int m = 0; m < kClearedMemories; ++m) b.SetI32(EncoderMemory(e, m), 0);
    b.SetI32(EncoderField(e, encoder::kActiveMemory), 0);
  }
  for (int a = 0; a < settings::kAxisCount; ++a) {
    for (int m = 0; m < kClearedMemories; ++m) b.SetI32(AxisMemory(a, m), 0);
    b.SetI32(AxisField(a, axis::kActiveMemory), 0);
  }
}

// The loops above use the block's entry numbers as indexes into the settings tables. A table of
// another length would leave rows unread or be indexed past its end, so a mismatch stops the
// build.
static_assert(settings::kInputSignals.size() == input::kCount);
static_assert(settings::kOutputSignals.size() == output::kCount);
static_assert(settings::kAxisSignals.size() == axis::kCount && settings::kSpindleRow == axis::kSpindle);
static_assert(settings::kEncoders.size() == encoder::kCount);
static_assert(settings::kEmergencyInput == input::kEmergencyEntry);

}  // namespace

// Rows are checked by at(), which also catches a negative row because the cast makes it a huge
// index. For an axis that is off only the on key is read, and the caller gets zeros for both
// signals.
AxisSetting ReadAxisSetting(const SettingsReader& s, int row) {
  const auto& k = settings::kAxisSignals.at(static_cast<size_t>(row));
  const auto& d = k.loader;
  AxisSetting r;
  // Any non-zero value switches an axis on, unlike every other selection.
  r.on = s.GetInt(k.on, d.on);
  if (r.on == 0) return r;
  r.dir.pin = s.GetInt(k.dirPin, d.dirPin);
  r.step.pin = s.GetInt(k.stepPin, d.stepPin);
  r.dir.neg = s.GetInt(k.dirNeg, d.dirNeg);
  r.step.neg = s.GetInt(k.stepNeg, d.stepNeg);
  r.dir.port = s.GetInt(k.dirPort, d.dirPort);
  r.step.port = s.GetInt(k.stepPort, d.stepPort);
  return r;
}

SignalSetting ReadInputSetting(const SettingsReader& s, int entry) {
  const auto& k = settings::kInputSignals.at(static_cast<size_t>(entry));
  const auto& d = k.loader;
  SignalSetting r;
  // The emergency input has no selection key: it is always used.
  r.select = k.select ? s.GetInt(k.select, d.select) : 1;
  r.pin = s.GetInt(k.pin, d.pin);
  r.port = s.GetInt(k.port, d.port);
  r.neg = s.GetInt(k.neg, d.neg);
  return r;
}

SignalSetting ReadOutputSetting(const SettingsReader& s, int entry) {
  const auto& k = settings::kOutputSignals.at(static_cast<size_t>(entry));
  const auto& d = k.loader;
  // The braces fill SignalSetting in the order its members are declared and read the keys from
  // left to right, so reordering the members would silently swap settings.
  return {s.GetInt(k.select, d.select), s.GetInt(k.pin, d.pin), s.GetInt(k.port, d.port), s.GetInt(k.neg, d.neg)};
}

EncoderSetting ReadEncoderSetting(const SettingsReader& s, int e) {
  const auto& k = settings::kEncoders.at(static_cast<size_t>(e));
  const int32_t d = settings::kEncoderDefault;
  EncoderSetting r;
  r.select = s.GetInt(k.select, d);
  r.pinA = s.GetInt(k.pinA, d);
  r.portA = s.GetInt(k.portA, d);
  r.pinB = s.GetInt(k.pinB, d);
  r.portB = s.GetInt(k.portB, d);
  return r;
}

PortSettings ReadPortSettings(const SettingsReader& s) {
  const auto& p1 = settings::kPorts[0];
  const auto& p2 = settings::kPorts[1];
  const auto& spindle = settings::kAxisSignals[settings::kSpindleRow];
  PortSettings r;
  r.ports[0].on = s.GetInt(p1.on, p1.loaderOn);
  r.ports[1].on = s.GetInt(p2.on, p2.loaderOn);
  r.spindleOn = s.GetInt(spindle.on, spindle.loader.on);
  // This is a choice from the address list, not an address yet. PortAddressOf resolves it when the
  // block is loaded and gives 0 when there is nothing to resolve it to.
  r.ports[0].address = s.GetInt(p1.address, p1.address0);
  r.ports[1].address = s.GetInt(p2.address, p2.address0);
  // A port on a card: its own address, read only when the list chose it.
  for (size_t p = 0; p < 2; ++p)
    if (r.ports[p].address == settings::kOtherAddress)
      r.ports[p].customAddress = s.GetInt(settings::kPorts[p].customAddress, settings::kNoCustomAddress);
  return r;
}

// The clock rate turns the shortest allowed step pulse into ticks: 1 us at 10000000 Hz is 10
// ticks.
void ConfigLoader(const SettingsReader& s, const EngineBlock& b, int64_t clockHz) {
  b.SetByte(block::kConfigured, 0);
  ZeroWorkArea(b);
  b.SetI32(block::kDirPulse, s.GetInt(settings::kDirPulse.name, settings::kDirPulse.fallback));
  // A zero or too short step pulse can lock the engine up.
  b.SetI32(block::kPulseWidth,
           settings::LimitPulseTicks(s.GetInt(settings::kPulseWidth.name, settings::kPulseWidth.fallback), clockHz));
  // Both clears must come before the loads. ClearAxes also covers the spindle's row, so running it
  // after LoadPorts would wipe the spindle's on byte.
  ClearInputs(b);
  ClearAxes(b);
  LoadEncoders(s, b);
  LoadPorts(s, b);
  LoadAxes(s, b);
  LoadInputs(s, b);
  LoadOutputs(s, b);
  ClearMemories(b);
  // Comes before the configured flag is raised. The other way round, the block would be marked
  // ready for a moment with the emergency flag still as it was before this step.
  b.SetEmergency(true);
  b.SetByte(block::kLoadDone, 1);
  b.SetByte(block::kConfigured, 1);
}

}  // namespace quarn::engine
