#pragma once
// The memory shared with the engine driver: every offset, once.
//
// The block holds offsets, never pointers: the driver maps the same pages at
// another address. There is no lock. Every access from our side is one
// relaxed atomic load or store of a naturally aligned byte, 16-bit or 32-bit
// field; a jog is started by storing its parameters first and the jog-active
// byte last, with release order. Who writes what:
//   driver  - axis positions, encoder counts, heartbeat, jog-active clear
//   loader  - every configuration field, the work area, the flags
//   widgets - encoder counts/memories (encoder methods), outputs' states and
//             the emergency flag (emergency buttons), jog fields (jog pad,
//             motor tuning), colours
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace quarn::engine {

inline constexpr size_t kEngineBlockSize = 34048;
inline constexpr size_t kTimeFillSize = 128000;
// Last 32-bit word of the time-fill buffer.
inline constexpr size_t kTimeFillStatus = kTimeFillSize - 4;

// Block map.
namespace block {
inline constexpr size_t kWorkArea = 0;
inline constexpr size_t kWorkAreaSize = 32768;
inline constexpr size_t kPulseWidth = 32776;  // i32, processor clock ticks
inline constexpr size_t kDirPulse = 32780;    // i32, processor clock ticks
inline constexpr size_t kConfigured = 32784;  // 0 while a load runs, 1 after
inline constexpr size_t kPort1On = 32789;
inline constexpr size_t kPort2On = 32790;
inline constexpr size_t kPort1Address = 32792;  // u16
inline constexpr size_t kPort2Address = 32794;  // u16
inline constexpr size_t kAxes = 32796;
inline constexpr size_t kInputs = 33300;
inline constexpr size_t kOutputs = 33612;
inline constexpr size_t kEncoders = 33664;
inline constexpr size_t kHeartbeat = 33984;  // u32, driver beats it non-zero
inline constexpr size_t kTimeFillBusy = 33997;
inline constexpr size_t kLoadDone = 33998;   // 1 after every load; only the driver reads it
inline constexpr size_t kEmergency = 33999;  // 1 latches the emergency state
}  // namespace block

// AxisRecord: 0..5 are X, Y, Z, A, B, C; 6 is the spindle.
namespace axis {
inline constexpr size_t kSize = 72;
inline constexpr int kCount = 7;
inline constexpr int kSpindle = 6;
inline constexpr size_t kPosition = 0;  // i32 steps, driver
inline constexpr size_t kStepPin = 4;
inline constexpr size_t kDirPin = 5;
inline constexpr size_t kStepPort = 6;
inline constexpr size_t kDirPort = 7;
inline constexpr size_t kStepNeg = 8;
inline constexpr size_t kDirNeg = 9;
inline constexpr size_t kDriver12 = 12;   // i32, cleared by a load
inline constexpr size_t kJogSpeed = 16;   // i32
inline constexpr size_t kJogTarget = 20;  // i32, not cleared by a load
inline constexpr size_t kJogAccel = 24;   // i32
inline constexpr size_t kDriver28 = 28;   // 2 bytes, cleared by a load
inline constexpr size_t kJogStop = 30;    // 1 asks a running jog to stop
inline constexpr size_t kOn = 31;         // axis on / spindle control on
inline constexpr size_t kJogActive = 32;  // set by the front end, cleared by the driver
inline constexpr size_t kJogDir = 36;     // i32, 1 "++", 0 "--"
inline constexpr size_t kMemories = 40;   // 6 x i32
inline constexpr int kMemoryCount = 6;
inline constexpr size_t kActiveMemory = 64;  // i32
inline constexpr size_t kColor = 68;         // 0x00BBGGRR
}  // namespace axis

// InputSignal: limits +/-/home for X..C (0-17), activation 1-4 (18-21),
// digitize 22, index 23, limits override 24, emergency 25.
namespace input {
inline constexpr size_t kSize = 12;
inline constexpr int kCount = 26;
inline constexpr int kEmergencyEntry = 25;
inline constexpr size_t kActive = 0;
inline constexpr size_t kPin = 1;
inline constexpr size_t kPort = 2;
inline constexpr size_t kNeg = 3;
inline constexpr size_t kDriver4 = 4;  // 32-bit, cleared by a load
inline constexpr size_t kDriver8 = 8;  // byte, cleared by a load
}  // namespace input

// OutputSignal: 0 digitize trigger, 1-6 enables, 7-9 activation pulses. Packed.
namespace output {
inline constexpr size_t kSize = 5;
inline constexpr int kCount = 10;
inline constexpr int kFirstEnable = 1;
inline constexpr int kLastEnable = 6;
inline constexpr size_t kActive = 0;
inline constexpr size_t kPin = 1;
inline constexpr size_t kPort = 2;
inline constexpr size_t kNeg = 3;
inline constexpr size_t kState = 4;
}  // namespace output

// EncoderRecord: record 0 is "encoder 1" of the settings and dialogs.
namespace encoder {
inline constexpr size_t kSize = 104;
inline constexpr int kCount = 3;
inline constexpr size_t kEnabled = 0;
inline constexpr size_t kPinA = 4;       // i32
inline constexpr size_t kPinB = 8;       // i32
inline constexpr size_t kPortA = 12;     // i32
inline constexpr size_t kPortB = 16;     // i32
inline constexpr size_t kDriver20 = 20;  // byte, 0 after a load
inline constexpr size_t kDriver21 = 21;  // byte, 1 after a load
inline constexpr size_t kAbs = 24;       // i32
inline constexpr size_t kInc = 28;       // i32
inline constexpr size_t kMemories = 32;  // 16 x i32
inline constexpr int kMemoryCount = 16;
inline constexpr size_t kActiveMemory = 96;  // i32
inline constexpr size_t kColor = 100;
}  // namespace encoder

// The extension area: the last 4096 bytes of the work area, what our engines
// do beyond the original driver. Every configuration load zeroes it; zero
// means off, so an engine or a front end that knows none of it behaves as
// before. Who writes each field is said beside it.
namespace ext {
inline constexpr size_t kBase = 28672;
inline constexpr size_t kSize = 4096;
inline constexpr size_t kEngineKind = 28672;   // u32, engine: every period
inline constexpr size_t kLease = 28676;        // u32, control: 0 none, else advanced while its motion runs
inline constexpr size_t kDoorbell = 28680;     // u32, control: +1 and a futex wake after a motion change
inline constexpr size_t kEngineFlags = 28684;  // u32, engine: kFlag* below
inline constexpr size_t kAxes = 28688;         // 7 axis extension records
inline constexpr size_t kAxisSize = 32;

// Engine kinds.
inline constexpr uint32_t kKindUnknown = 0;
inline constexpr uint32_t kKindSimulation = 1;  // quarn-engine
inline constexpr uint32_t kKindHalSim = 2;      // quarn-hal on sim_parport
inline constexpr uint32_t kKindHalReal = 3;     // quarn-hal on a real port

// Engine flags.
inline constexpr uint32_t kFlagLimitActive = 1u << 0;
inline constexpr uint32_t kFlagEstopInput = 1u << 1;
inline constexpr uint32_t kFlagHoming = 1u << 2;

// Axis extension record.
inline constexpr size_t kStepDistance = 0;    // s32, control: steps (> 0); home: search bound
inline constexpr size_t kStepRequest = 4;     // u8, control sets (release), engine clears
inline constexpr size_t kHomeRequest = 5;     // u8, control sets (release), engine clears
inline constexpr size_t kMotionState = 6;     // u8, engine: MotionState
inline constexpr size_t kHomed = 7;           // u8, engine
inline constexpr size_t kSoftMin = 8;         // s32 steps, control after each load
inline constexpr size_t kSoftMax = 12;        // s32 steps; both 0: none
inline constexpr size_t kHomeSearchVel = 16;  // s32 jog speed units
inline constexpr size_t kHomeLatchVel = 20;   // s32 jog speed units
inline constexpr size_t kHomePosition = 24;   // s32 steps
inline constexpr size_t kHomeDir = 28;        // u8, 0 "--", 1 "++"
inline constexpr size_t kStopReason = 29;     // u8, engine: StopReason

// What an axis does, as the engine reports it.
enum MotionState : uint8_t { kStill = 0, kJog = 1, kStepMove = 2, kHomingSearch = 3, kHomingLatch = 4 };

// Why the last motion of an axis ended early.
enum StopReason : uint8_t {
  kNotEarly = 0,
  kPlusLimit = 1,
  kMinusLimit = 2,
  kSoftLimit = 3,
  kHomeNotFound = 4,
  kLeaseLapsed = 5,
  kHostGone = 6,
  kEstop = 7,
};
}  // namespace ext

constexpr size_t AxisField(int a, size_t field) { return block::kAxes + axis::kSize * size_t(a) + field; }
constexpr size_t InputField(int n, size_t field) { return block::kInputs + input::kSize * size_t(n) + field; }
constexpr size_t OutputField(int n, size_t field) { return block::kOutputs + output::kSize * size_t(n) + field; }
constexpr size_t EncoderField(int e, size_t field) { return block::kEncoders + encoder::kSize * size_t(e) + field; }
constexpr size_t AxisMemory(int a, int m) { return AxisField(a, axis::kMemories + 4 * size_t(m)); }
constexpr size_t EncoderMemory(int e, int m) { return EncoderField(e, encoder::kMemories + 4 * size_t(m)); }
constexpr size_t AxisExtField(int a, size_t field) { return ext::kAxes + ext::kAxisSize * size_t(a) + field; }

// Layout checks: tables meet where the map says, and every wide field is aligned.
static_assert(AxisField(axis::kCount, 0) == block::kInputs);
static_assert(InputField(input::kCount, 0) == block::kOutputs);
static_assert(OutputField(output::kCount, 0) == 33662 && block::kEncoders == 33664);
static_assert(EncoderField(encoder::kCount, 0) == 33976);
static_assert(block::kHeartbeat + 4 <= block::kTimeFillBusy && block::kEmergency < kEngineBlockSize);
static_assert(axis::kMemories + 4 * size_t(axis::kMemoryCount) == axis::kActiveMemory);
static_assert(encoder::kMemories + 4 * size_t(encoder::kMemoryCount) == encoder::kActiveMemory);
static_assert(block::kAxes % 4 == 0 && axis::kSize % 4 == 0);
static_assert(block::kEncoders % 4 == 0 && encoder::kSize % 4 == 0);
static_assert(block::kPulseWidth % 4 == 0 && block::kDirPulse % 4 == 0 && block::kHeartbeat % 4 == 0);
static_assert(block::kPort1Address % 2 == 0 && block::kPort2Address % 2 == 0);
static_assert(InputField(0, input::kDriver4) % 4 == 0 && input::kSize % 4 == 0);
static_assert(kTimeFillStatus % 4 == 0);
static_assert(kEngineBlockSize % 8 == 0);

// Every named offset against the number the driver reads it at.
static_assert(block::kPulseWidth == 32776);    // pulse width
static_assert(block::kDirPulse == 32780);      // direction set-up
static_assert(block::kConfigured == 32784);    // configured
static_assert(block::kPort1On == 32789);       // port 1 on
static_assert(block::kPort2On == 32790);       // port 2 on
static_assert(block::kPort1Address == 32792);  // port 1 address
static_assert(block::kPort2Address == 32794);  // port 2 address
static_assert(block::kHeartbeat == 33984);     // heartbeat
static_assert(block::kTimeFillBusy == 33997);  // time fill busy
static_assert(block::kLoadDone == 33998);      // load done
static_assert(block::kEmergency == 33999);     // emergency
static_assert(kTimeFillStatus == 127996);      // time fill status
// The X record, field by field.
static_assert(AxisField(0, axis::kPosition) == 32796);                       // X position
static_assert(AxisField(0, axis::kStepPin) == 32800);                        // X step pin
static_assert(AxisField(0, axis::kDirPin) == 32801);                         // X direction pin
static_assert(AxisField(0, axis::kStepPort) == 32802);                       // X step port
static_assert(AxisField(0, axis::kDirPort) == 32803);                        // X direction port
static_assert(AxisField(0, axis::kStepNeg) == 32804);                        // X step negated
static_assert(AxisField(0, axis::kDirNeg) == 32805);                         // X direction negated
static_assert(AxisField(0, axis::kDriver12) == 32808);                       // X +12
static_assert(AxisField(0, axis::kJogSpeed) == 32812);                       // X jog speed
static_assert(AxisField(0, axis::kJogTarget) == 32816);                      // X jog target
static_assert(AxisField(0, axis::kJogAccel) == 32820);                       // X jog acceleration
static_assert(AxisField(0, axis::kDriver28) == 32824);                       // X +28
static_assert(AxisField(0, axis::kJogStop) == 32826);                        // X jog stop
static_assert(AxisField(0, axis::kOn) == 32827);                             // X on
static_assert(AxisField(0, axis::kJogActive) == 32828);                      // X jog active
static_assert(AxisField(0, axis::kJogDir) == 32832);                         // X jog direction
static_assert(AxisMemory(0, 0) == 32836);                                    // X memory 0
static_assert(AxisMemory(0, 5) == 32856);                                    // X memory 5
static_assert(AxisField(0, axis::kActiveMemory) == 32860);                   // X active memory
static_assert(AxisField(0, axis::kColor) == 32864);                          // X colour
static_assert(AxisField(axis::kSpindle, axis::kOn) == 32796 + 6 * 72 + 31);  // spindle on
// Inputs and outputs.
static_assert(InputField(0, input::kActive) == 33300);                        // first input
static_assert(InputField(input::kEmergencyEntry, input::kActive) == 33600);   // emergency input active
static_assert(InputField(input::kEmergencyEntry, input::kPin) == 33601);      // emergency input pin
static_assert(InputField(input::kEmergencyEntry, input::kPort) == 33602);     // emergency input port
static_assert(InputField(input::kEmergencyEntry, input::kNeg) == 33603);      // emergency input negated
static_assert(InputField(input::kEmergencyEntry, input::kDriver4) == 33604);  // emergency input +4
static_assert(InputField(input::kEmergencyEntry, input::kDriver8) == 33608);  // emergency input +8
static_assert(OutputField(0, output::kActive) == 33612);                      // digitize output
static_assert(OutputField(output::kFirstEnable, output::kState) == 33621);    // enable 1 state
static_assert(OutputField(output::kLastEnable, output::kState) == 33646);     // enable 6 state
static_assert(OutputField(output::kCount - 1, output::kState) == 33661);      // last output state
// Encoders: record 0 is encoder 1 of the settings.
static_assert(EncoderField(0, encoder::kEnabled) == 33664);       // encoder 1 enabled
static_assert(EncoderField(0, encoder::kPinA) == 33668);          // encoder 1 pin A
static_assert(EncoderField(0, encoder::kPinB) == 33672);          // encoder 1 pin B
static_assert(EncoderField(0, encoder::kPortA) == 33676);         // encoder 1 port A
static_assert(EncoderField(0, encoder::kPortB) == 33680);         // encoder 1 port B
static_assert(EncoderField(0, encoder::kDriver20) == 33684);      // encoder 1 +20
static_assert(EncoderField(0, encoder::kDriver21) == 33685);      // encoder 1 +21
static_assert(EncoderField(0, encoder::kAbs) == 33688);           // encoder 1 ABS
static_assert(EncoderField(0, encoder::kInc) == 33692);           // encoder 1 INC
static_assert(EncoderMemory(0, 0) == 33696);                      // encoder 1 memory 0
static_assert(EncoderMemory(0, 15) == 33756);                     // encoder 1 memory 15
static_assert(EncoderField(0, encoder::kActiveMemory) == 33760);  // encoder 1 active memory
static_assert(EncoderField(0, encoder::kColor) == 33764);         // encoder 1 colour
static_assert(EncoderField(2, encoder::kAbs) == 33896);           // encoder 3 ABS
static_assert(EncoderField(2, encoder::kColor) == 33972);         // encoder 3 colour
static_assert(kEngineBlockSize == 34048 && kTimeFillSize == 128000);
// The extension area, the end of the work area.
static_assert(ext::kBase + ext::kSize == block::kWorkArea + block::kWorkAreaSize);
static_assert(ext::kEngineKind == 28672);                                 // engine kind
static_assert(ext::kLease == 28676);                                      // jog lease
static_assert(ext::kDoorbell == 28680);                                   // doorbell
static_assert(ext::kEngineFlags == 28684);                                // engine flags
static_assert(AxisExtField(0, 0) == 28688);                               // X extension record
static_assert(AxisExtField(axis::kCount, 0) <= ext::kBase + ext::kSize);  // all seven fit
static_assert(ext::kAxes % 4 == 0 && ext::kAxisSize % 4 == 0);
static_assert(ext::kSoftMin % 4 == 0 && ext::kHomePosition % 4 == 0 && ext::kStepDistance % 4 == 0);
static_assert(ext::kHomeDir == 28 && ext::kStopReason == 29);

// The one way to touch a field: a single relaxed atomic access.
template <class T>
concept BlockField = std::is_integral_v<T> &&(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4);

template <BlockField T>
inline T Load(const uint8_t* base, size_t offset) {
  return std::atomic_ref<T>(*reinterpret_cast<T*>(const_cast<uint8_t*>(base) + offset)).load(std::memory_order_relaxed);
}
template <BlockField T>
inline void Store(uint8_t* base, size_t offset, T value, std::memory_order order = std::memory_order_relaxed) {
  std::atomic_ref<T>(*reinterpret_cast<T*>(base + offset)).store(value, order);
}

// For offsets that come from outside (scripts, tools): in range and aligned.
template <BlockField T>
constexpr bool FieldFits(size_t offset, size_t regionSize) {
  return offset <= regionSize && regionSize - offset >= sizeof(T) && offset % sizeof(T) == 0;
}

// A view of a block (or fill buffer) by its first byte. Index arguments are
// preconditions here; code that takes them from outside checks them first.
class EngineBlock {
 public:
  explicit EngineBlock(uint8_t* base) : base_(base) {}
  uint8_t* data() const { return base_; }

  template <BlockField T>
  T Get(size_t offset) const {
    return Load<T>(base_, offset);
  }
  template <BlockField T>
  void Set(size_t offset, T value) const {
    Store<T>(base_, offset, value);
  }

  uint8_t Byte(size_t offset) const { return Get<uint8_t>(offset); }
  void SetByte(size_t offset, uint8_t v) const { Set<uint8_t>(offset, v); }
  int32_t I32(size_t offset) const { return Get<int32_t>(offset); }
  void SetI32(size_t offset, int32_t v) const { Set<int32_t>(offset, v); }
  uint32_t U32(size_t offset) const { return Get<uint32_t>(offset); }
  void SetU32(size_t offset, uint32_t v) const { Set<uint32_t>(offset, v); }

  int32_t AxisPosition(int a) const { return I32(AxisField(a, axis::kPosition)); }
  int32_t AxisActiveMemory(int a) const { return I32(AxisField(a, axis::kActiveMemory)); }
  uint32_t AxisColor(int a) const { return U32(AxisField(a, axis::kColor)); }
  int32_t EncoderAbs(int e) const { return I32(EncoderField(e, encoder::kAbs)); }
  int32_t EncoderInc(int e) const { return I32(EncoderField(e, encoder::kInc)); }
  int32_t EncoderActiveMemory(int e) const { return I32(EncoderField(e, encoder::kActiveMemory)); }
  uint32_t EncoderColor(int e) const { return U32(EncoderField(e, encoder::kColor)); }
  uint32_t Heartbeat() const { return U32(block::kHeartbeat); }
  bool Emergency() const { return Byte(block::kEmergency) != 0; }
  void SetEmergency(bool on) const { SetByte(block::kEmergency, on ? 1 : 0); }
  void SetOutputState(int n, bool on) const { SetByte(OutputField(n, output::kState), on ? 1 : 0); }

  // Starts a jog: parameters first, then jog active with release order.
  void StartJog(int a, int32_t speed, int32_t target, int32_t accel, int32_t dir) const {
    SetI32(AxisField(a, axis::kJogSpeed), speed);
    SetI32(AxisField(a, axis::kJogTarget), target);
    SetI32(AxisField(a, axis::kJogAccel), accel);
    SetI32(AxisField(a, axis::kJogDir), dir);
    SetByte(AxisField(a, axis::kJogStop), 0);
    Store<uint8_t>(base_, AxisField(a, axis::kJogActive), 1, std::memory_order_release);
  }

 private:
  uint8_t* base_;
};

}  // namespace quarn::engine
