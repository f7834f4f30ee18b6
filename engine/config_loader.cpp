#include "engine/config_loader.h"

#include "settings/settings_keys.h"

namespace quarn::engine {

namespace {

using settings::SettingsReader;

constexpr uint32_t kGreen = 0x00FF00;

// The three ways a setting reaches the block.
uint8_t RawByte(int32_t v) { return static_cast<uint8_t>(v); }
uint8_t Flag(int32_t v) { return v == 1 ? 1 : 0; }
// An index with no table entry (the ports page stores -1 for an empty
// list) means no port rather than a read past the table.
uint16_t PortAddressOf(int32_t index) { return settings::PortAddress(index).value_or(0); }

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
    for (size_t f = axis::kStepPin; f <= axis::kDirNeg; ++f) b.SetByte(AxisField(a, f), 0);
    for (size_t f : {axis::kDriver12, axis::kJogSpeed, axis::kJogAccel, axis::kJogDir}) b.SetI32(AxisField(a, f), 0);
    // +28 to +32: the driver's two bytes, jog stop, on, jog active.
    for (size_t f = axis::kDriver28; f <= axis::kJogActive; ++f) b.SetByte(AxisField(a, f), 0);
    b.SetU32(AxisField(a, axis::kColor), kGreen);
  }
}

void LoadEncoders(const SettingsReader& s, const EngineBlock& b) {
  for (int e = 0; e < encoder::kCount; ++e) {
    const auto& k = settings::kEncoders[static_cast<size_t>(e)];
    const int32_t d = settings::kEncoderDefault;
    b.SetByte(EncoderField(e, encoder::kEnabled), Flag(s.GetInt(k.select, d)));
    b.SetI32(EncoderField(e, encoder::kAbs), 0);
    b.SetI32(EncoderField(e, encoder::kInc), 0);
    b.SetI32(EncoderField(e, encoder::kPinA), s.GetInt(k.pinA, d));
    b.SetI32(EncoderField(e, encoder::kPortA), s.GetInt(k.portA, d));
    b.SetI32(EncoderField(e, encoder::kPinB), s.GetInt(k.pinB, d));
    b.SetI32(EncoderField(e, encoder::kPortB), s.GetInt(k.portB, d));
    b.SetByte(EncoderField(e, encoder::kDriver20), 0);
    b.SetByte(EncoderField(e, encoder::kDriver21), 1);
    b.SetU32(EncoderField(e, encoder::kColor), kGreen);
  }
}

void LoadPorts(const SettingsReader& s, const EngineBlock& b) {
  const auto& p1 = settings::kPorts[0];
  const auto& p2 = settings::kPorts[1];
  const auto& spindle = settings::kAxisSignals[settings::kSpindleRow];
  b.SetByte(block::kPort1On, Flag(s.GetInt(p1.on, p1.loaderOn)));
  b.SetByte(block::kPort2On, Flag(s.GetInt(p2.on, p2.loaderOn)));
  b.SetByte(AxisField(axis::kSpindle, axis::kOn), Flag(s.GetInt(spindle.on, spindle.loader.on)));
  b.Set<uint16_t>(block::kPort1Address, PortAddressOf(s.GetInt(p1.address, p1.address0)));
  b.Set<uint16_t>(block::kPort2Address, PortAddressOf(s.GetInt(p2.address, p2.address0)));
}

void LoadAxes(const SettingsReader& s, const EngineBlock& b) {
  for (int a = 0; a < settings::kAxisCount; ++a) {
    const auto& k = settings::kAxisSignals[static_cast<size_t>(a)];
    const auto& d = k.loader;
    // Any non-zero value switches an axis on, unlike every other selection.
    if (s.GetInt(k.on, d.on) == 0) continue;
    b.SetByte(AxisField(a, axis::kOn), 1);
    b.SetByte(AxisField(a, axis::kDirPin), RawByte(s.GetInt(k.dirPin, d.dirPin)));
    b.SetByte(AxisField(a, axis::kStepPin), RawByte(s.GetInt(k.stepPin, d.stepPin)));
    b.SetByte(AxisField(a, axis::kDirNeg), Flag(s.GetInt(k.dirNeg, d.dirNeg)));
    b.SetByte(AxisField(a, axis::kStepNeg), Flag(s.GetInt(k.stepNeg, d.stepNeg)));
    b.SetByte(AxisField(a, axis::kDirPort), RawByte(s.GetInt(k.dirPort, d.dirPort)));
    b.SetByte(AxisField(a, axis::kStepPort), RawByte(s.GetInt(k.stepPort, d.stepPort)));
  }
}

void LoadInputs(const SettingsReader& s, const EngineBlock& b) {
  for (int n = 0; n < input::kCount; ++n) {
    const auto& k = settings::kInputSignals[static_cast<size_t>(n)];
    const auto& d = k.loader;
    // The emergency input has no selection key; it is made active below.
    if (k.select) b.SetByte(InputField(n, input::kActive), Flag(s.GetInt(k.select, d.select)));
    b.SetByte(InputField(n, input::kPin), RawByte(s.GetInt(k.pin, d.pin)));
    b.SetByte(InputField(n, input::kPort), RawByte(s.GetInt(k.port, d.port)));
    b.SetByte(InputField(n, input::kNeg), Flag(s.GetInt(k.neg, d.neg)));
    b.SetByte(InputField(n, input::kDriver8), 0);
  }
  b.SetByte(InputField(input::kEmergencyEntry, input::kActive), 1);
}

void LoadOutputs(const SettingsReader& s, const EngineBlock& b) {
  for (int n = 0; n < output::kCount; ++n) {
    const auto& k = settings::kOutputSignals[static_cast<size_t>(n)];
    const auto& d = k.loader;
    b.SetByte(OutputField(n, output::kActive), Flag(s.GetInt(k.select, d.select)));
    b.SetByte(OutputField(n, output::kPin), RawByte(s.GetInt(k.pin, d.pin)));
    b.SetByte(OutputField(n, output::kPort), RawByte(s.GetInt(k.port, d.port)));
    b.SetByte(OutputField(n, output::kNeg), Flag(s.GetInt(k.neg, d.neg)));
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

static_assert(settings::kInputSignals.size() == input::kCount);
static_assert(settings::kOutputSignals.size() == output::kCount);
static_assert(settings::kAxisSignals.size() == axis::kCount && settings::kSpindleRow == axis::kSpindle);
static_assert(settings::kEncoders.size() == encoder::kCount);
static_assert(settings::kEmergencyInput == input::kEmergencyEntry);

}  // namespace

void ConfigLoader(const SettingsReader& s, const EngineBlock& b) {
  b.SetByte(block::kConfigured, 0);
  ZeroWorkArea(b);
  b.SetI32(block::kDirPulse, s.GetInt(settings::kDirPulse.name, settings::kDirPulse.fallback));
  b.SetI32(block::kPulseWidth, s.GetInt(settings::kPulseWidth.name, settings::kPulseWidth.fallback));
  ClearInputs(b);
  ClearAxes(b);
  LoadEncoders(s, b);
  LoadPorts(s, b);
  LoadAxes(s, b);
  LoadInputs(s, b);
  LoadOutputs(s, b);
  ClearMemories(b);
  b.SetEmergency(true);
  b.SetByte(block::kLoadDone, 1);
  b.SetByte(block::kConfigured, 1);
}

}  // namespace quarn::engine
