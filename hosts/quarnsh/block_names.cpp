/*
 * Gives script names to places in the engine block, pairing each name with a byte offset and an
 * integer type. Small constant tables describe one record of each kind, and MakeTable repeats them
 * over the axes, inputs, outputs and encoders, joining a record prefix to each field name. The
 * finished list is built once, on first use, and shared by later lookups. A lookup touches no
 * engine memory: it yields a place and a type, and the caller does the reading or writing.
 */
#include "hosts/quarnsh/block_names.h"

#include <algorithm>

#include "engine/engine_block.h"

namespace quarn::quarnsh {

namespace {

namespace eb = engine;
using T = FieldType;

// A field of a record, at its offset within the record.
struct Field {
  std::string_view name;
  // Counted from the start of the record, so one table serves all records of its kind. For kBlock,
  // which is added with base 0, it is the offset in the whole block.
  size_t offset;
  FieldType type;
};

// The fields outside the records.
constexpr Field kBlock[] = {
    {"port1.pins", eb::block::kWorkArea, T::U32},  // the pin levels the engine publishes
    {"port2.pins", eb::block::kWorkArea + 4, T::U32},
    {"ext.kind", eb::ext::kEngineKind, T::U32},
    {"ext.lease", eb::ext::kLease, T::U32},
    {"ext.doorbell", eb::ext::kDoorbell, T::U32},
    {"ext.flags", eb::ext::kEngineFlags, T::U32},
    {"pulse-width", eb::block::kPulseWidth, T::I32},
    {"dir-pulse", eb::block::kDirPulse, T::I32},
    {"configured", eb::block::kConfigured, T::U8},
    {"port1.on", eb::block::kPort1On, T::U8},
    {"port2.on", eb::block::kPort2On, T::U8},
    {"port1.address", eb::block::kPort1Address, T::U16},
    {"port2.address", eb::block::kPort2Address, T::U16},
    {"heartbeat", eb::block::kHeartbeat, T::U32},
    {"time-fill-busy", eb::block::kTimeFillBusy, T::U8},
    {"load-done", eb::block::kLoadDone, T::U8},
    {"estop", eb::block::kEmergency, T::U8},
};

// The main record of one axis. A name here must not also stand in kAxisExt: both tables get the
// same axis prefix, and FindBlockField returns only the first match.
constexpr Field kAxis[] = {
    {"position", eb::axis::kPosition, T::I32},
    {"step-pin", eb::axis::kStepPin, T::U8},
    {"dir-pin", eb::axis::kDirPin, T::U8},
    {"step-port", eb::axis::kStepPort, T::U8},
    {"dir-port", eb::axis::kDirPort, T::U8},
    {"step-neg", eb::axis::kStepNeg, T::U8},
    {"dir-neg", eb::axis::kDirNeg, T::U8},
    {"speed", eb::axis::kDriver12, T::I32},  // the engine's current jog speed
    {"jog-speed", eb::axis::kJogSpeed, T::I32},
    {"jog-target", eb::axis::kJogTarget, T::I32},
    {"jog-accel", eb::axis::kJogAccel, T::I32},
    {"driver-28", eb::axis::kDriver28, T::U16},
    {"jog-stop", eb::axis::kJogStop, T::U8},
    {"on", eb::axis::kOn, T::U8},
    {"jog-active", eb::axis::kJogActive, T::U8},
    {"jog-dir", eb::axis::kJogDir, T::I32},
    {"active-memory", eb::axis::kActiveMemory, T::I32},
    {"color", eb::axis::kColor, T::U32},
};

// The axis's extension record, under the same axis name.
constexpr Field kAxisExt[] = {
    {"step-distance", eb::ext::kStepDistance, T::I32},
    {"step-request", eb::ext::kStepRequest, T::U8},
    {"home-request", eb::ext::kHomeRequest, T::U8},
    {"motion", eb::ext::kMotionState, T::U8},
    {"homed", eb::ext::kHomed, T::U8},
    {"soft-min", eb::ext::kSoftMin, T::I32},
    {"soft-max", eb::ext::kSoftMax, T::I32},
    {"home-search-vel", eb::ext::kHomeSearchVel, T::I32},
    {"home-latch-vel", eb::ext::kHomeLatchVel, T::I32},
    {"home-position", eb::ext::kHomePosition, T::I32},
    {"home-dir", eb::ext::kHomeDir, T::U8},
    {"stop-reason", eb::ext::kStopReason, T::U8},
};

constexpr Field kInput[] = {
    {"active", eb::input::kActive, T::U8},     {"pin", eb::input::kPin, T::U8},
    {"port", eb::input::kPort, T::U8},         {"neg", eb::input::kNeg, T::U8},
    {"driver-4", eb::input::kDriver4, T::U32}, {"level", eb::input::kDriver8, T::U8},  // the engine's reading
};

constexpr Field kOutput[] = {
    {"active", eb::output::kActive, T::U8}, {"pin", eb::output::kPin, T::U8},     {"port", eb::output::kPort, T::U8},
    {"neg", eb::output::kNeg, T::U8},       {"state", eb::output::kState, T::U8},
};

constexpr Field kEncoder[] = {
    {"enabled", eb::encoder::kEnabled, T::U8},    {"pin-a", eb::encoder::kPinA, T::I32},
    {"pin-b", eb::encoder::kPinB, T::I32},        {"port-a", eb::encoder::kPortA, T::I32},
    {"port-b", eb::encoder::kPortB, T::I32},      {"driver-20", eb::encoder::kDriver20, T::U8},
    {"driver-21", eb::encoder::kDriver21, T::U8}, {"abs", eb::encoder::kAbs, T::I32},
    {"inc", eb::encoder::kInc, T::I32},           {"active-memory", eb::encoder::kActiveMemory, T::I32},
    {"color", eb::encoder::kColor, T::U32},
};

// The record names: the axes as HAL names their pins ("s" is the spindle),
// the inputs and outputs by signal, the encoders by the settings' numbers.
constexpr std::string_view kAxes[] = {"x", "y", "z", "a", "b", "c", "s"};
// A name's position is the index of its record, so inserting or reordering names makes the later
// ones point at other inputs. For example, "x-home" stands third and names input record 2.
constexpr std::string_view kInputs[] = {
    "x-limit-plus",    "x-limit-minus", "x-home",     "y-limit-plus", "y-limit-minus", "y-home",
    "z-limit-plus",    "z-limit-minus", "z-home",     "a-limit-plus", "a-limit-minus", "a-home",
    "b-limit-plus",    "b-limit-minus", "b-home",     "c-limit-plus", "c-limit-minus", "c-home",
    "activate-1",      "activate-2",    "activate-3", "activate-4",   "digitize",      "index",
    "limits-override", "emergency",
};
constexpr std::string_view kOutputs[] = {
    "digitize-trigger", "enable-1", "enable-2", "enable-3", "enable-4",
    "enable-5",         "enable-6", "extern-1", "extern-2", "extern-3",
};
// MakeTable indexes the name arrays up to the engine's counts. Were a count to grow without a new
// name, the loop would read past the array, so the build stops here instead. Encoders need no such
// check, as their names are made from their number.
static_assert(std::size(kAxes) == eb::axis::kCount && std::size(kInputs) == eb::input::kCount);
static_assert(std::size(kOutputs) == eb::output::kCount);

std::vector<NamedField> MakeTable() {
  std::vector<NamedField> t;
  // The base is the start of one record, found by asking for field offset 0. With the prefix "x."
  // the field "position" becomes "x.position", at the base plus its offset in the record.
  const auto add = [&t](const std::string& prefix, const auto& fields, size_t base) {
    for (const Field& f : fields) t.push_back({prefix + std::string(f.name), base + f.offset, f.type});
  };
  add("", kBlock, 0);
  for (int a = 0; a < eb::axis::kCount; ++a) add(std::string(kAxes[a]) + ".", kAxisExt, eb::AxisExtField(a, 0));
  for (int a = 0; a < eb::axis::kCount; ++a) {
    const std::string prefix = std::string(kAxes[a]) + ".";
    add(prefix, kAxis, eb::AxisField(a, 0));
    for (int m = 0; m < eb::axis::kMemoryCount; ++m)
      t.push_back({prefix + "memory-" + std::to_string(m), eb::AxisMemory(a, m), T::I32});
  }
  for (int n = 0; n < eb::input::kCount; ++n) add("in." + std::string(kInputs[n]) + ".", kInput, eb::InputField(n, 0));
  for (int n = 0; n < eb::output::kCount; ++n)
    add("out." + std::string(kOutputs[n]) + ".", kOutput, eb::OutputField(n, 0));
  // Encoders are numbered from 1 in names but from 0 in the block, while memory slots count from 0
  // in both: the first slot of record 0 is "encoder.1.memory-0".
  for (int e = 0; e < eb::encoder::kCount; ++e) {
    const std::string prefix = "encoder." + std::to_string(e + 1) + ".";
    add(prefix, kEncoder, eb::EncoderField(e, 0));
    for (int m = 0; m < eb::encoder::kMemoryCount; ++m)
      t.push_back({prefix + "memory-" + std::to_string(m), eb::EncoderMemory(e, m), T::I32});
  }
  // The groups above were added by kind, so this sort is what gives the block order BlockFields
  // promises. Being stable, it keeps fields of equal offset in the order they were added.
  std::stable_sort(t.begin(), t.end(), [](const NamedField& l, const NamedField& r) { return l.offset < r.offset; });
  return t;
}

}  // namespace

const std::vector<NamedField>& BlockFields() {
  // Initialised by the first call, even if several threads arrive together, and constant
  // afterwards, so pointers into it from FindBlockField stay good.
  static const std::vector<NamedField> table = MakeTable();
  return table;
}

const NamedField* FindBlockField(std::string_view name) {
  // A plain scan with an exact, case-sensitive match on the full name, prefix included.
  for (const NamedField& f : BlockFields())
    if (f.name == name) return &f;
  return nullptr;
}

}  // namespace quarn::quarnsh
