// The configuration loader on in-memory settings (and once on the real
// file): where every key lands, the conversions, the axis rule, the
// spindle, the emergency entry, the flags, the fields it must leave alone,
// and port address indexes with no table entry.
#include "engine/config_loader.h"

#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/memory_settings.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"

namespace quarn::engine {
namespace {

using settings::MemorySettings;

constexpr uint8_t kJunk = 0xA5;
// 1 us is the default pulse width's 1000 ticks.
constexpr int64_t kClockHz = 1'000'000'000;

class ConfigLoaderTest : public ::testing::Test {
 protected:
  ConfigLoaderTest() { mem_.fill(kJunk); }

  void Load() { ConfigLoader(settings_, block_, kClockHz); }
  void Set(const char* key, int32_t v) { settings_.WriteInt(key, v); }
  uint8_t Byte(size_t off) const { return block_.Byte(off); }
  int32_t I32(size_t off) const { return block_.I32(off); }
  uint16_t U16(size_t off) const { return block_.Get<uint16_t>(off); }

  // The alignment keeps the 16- and 32-bit fields at their natural boundaries. mem_ must stay
  // declared before block_, which is built from its address. Both see the same bytes, so tests may
  // read through either.
  alignas(8) std::array<uint8_t, kEngineBlockSize> mem_;
  EngineBlock block_{mem_.data()};
  MemorySettings settings_;
};

TEST_F(ConfigLoaderTest, EmptySettingsGiveTheSafeConfiguration) {
  Load();
  for (int a = 0; a < axis::kCount; ++a) {
    SCOPED_TRACE("axis " + std::to_string(a));
    EXPECT_EQ(Byte(AxisField(a, axis::kOn)), 0);
    // The pin, port and polarity fields are six neighbouring bytes, +4 to +9 of an axis record, so
    // one loop covers them. Reordering the fields would change what it checks.
    for (size_t f = axis::kStepPin; f <= axis::kDirNeg; ++f) EXPECT_EQ(Byte(AxisField(a, f)), 0);
    EXPECT_EQ(I32(AxisField(a, axis::kPosition)), 0);
    EXPECT_EQ(block_.AxisColor(a), 0x00FF00u);
  }
  EXPECT_EQ(Byte(block::kPort1On), 0);
  EXPECT_EQ(Byte(block::kPort2On), 0);
  EXPECT_EQ(U16(block::kPort1Address), 0x378);
  EXPECT_EQ(U16(block::kPort2Address), 0x278);
  EXPECT_EQ(I32(block::kPulseWidth), 1000);
  EXPECT_EQ(I32(block::kDirPulse), 500);
  // Entry 25 is the emergency input, which is active even with nothing stored.
  for (int n = 0; n < input::kCount; ++n) EXPECT_EQ(Byte(InputField(n, input::kActive)), n == 25 ? 1 : 0) << n;
  for (int n = 0; n < output::kCount; ++n) {
    EXPECT_EQ(Byte(OutputField(n, output::kActive)), 0) << n;
    EXPECT_EQ(Byte(OutputField(n, output::kState)), 0) << n;
  }
  for (int e = 0; e < encoder::kCount; ++e) {
    EXPECT_EQ(Byte(EncoderField(e, encoder::kEnabled)), 0);
    EXPECT_EQ(Byte(EncoderField(e, encoder::kDriver20)), 0);
    EXPECT_EQ(Byte(EncoderField(e, encoder::kDriver21)), 1);
    EXPECT_EQ(block_.EncoderColor(e), 0x00FF00u);
  }
  EXPECT_EQ(Byte(32784), 1);  // configured
  EXPECT_EQ(Byte(33998), 1);
  EXPECT_EQ(Byte(33999), 1);  // emergency latched
  // FAIL returns at the first byte that is not zero, so a missed clear gives one message instead
  // of up to 32768.
  for (size_t off = 0; off < 32768; ++off)
    if (mem_[off] != 0) FAIL() << "work area byte " << off << " not zeroed";
}

// Every byte the loader may write, from the published layout; everything
// else (reserved bytes, the heartbeat, jog targets, the spindle's and the
// encoders' upper memories) must keep what it held.
std::vector<bool> WrittenBytes() {
  // Indexed by block offset. The ranges are written as numbers and not taken from the layout
  // constants, so a wrong constant cannot hide itself by moving both sides of the comparison.
  std::vector<bool> w(kEngineBlockSize, false);
  auto mark = [&](size_t off, size_t n) {
    for (size_t i = 0; i < n; ++i) w[off + i] = true;
  };
  mark(0, 32768);
  mark(32776, 9);  // pulse width, dir pulse, configured
  mark(32789, 2);
  mark(32792, 4);
  for (int a = 0; a < 7; ++a) {
    // Axis records are 72 bytes long. Record 6, the spindle, starts at 32796 + 432 = 33228. The
    // gap at +20 to +23 is the jog target, which a reload must not disturb.
    const size_t r = 32796 + 72 * size_t(a);
    mark(r + 0, 10);
    mark(r + 12, 8);  // +12, +16
    mark(r + 24, 9);  // +24, +28 .. +32
    mark(r + 36, 4);
    // Six memories of four bytes fill +40 to +63, and the active one sits at +64. The spindle's
    // are left out because the loader keeps them.
    if (a < 6) mark(r + 40, 28);  // memories 0-5 and the active one
    mark(r + 68, 4);
  }
  // An input entry takes 12 bytes but only the first 9 are written; the last three keep their
  // junk. 33300 + 26 * 12 = 33612 is where the ten outputs of 5 bytes begin.
  for (int n = 0; n < 26; ++n) mark(33300 + 12 * size_t(n), 9);
  mark(33612, 50);
  for (int e = 0; e < 3; ++e) {
    // Encoder records are 104 bytes long. The 32 bytes from +24 are two counts and memories 0 to
    // 5, ending at +55. Memories 6 to 15 fill +56 to +95 and stay unmarked.
    const size_t r = 33664 + 104 * size_t(e);
    mark(r + 0, 1);
    mark(r + 4, 18);   // pins, ports, +20, +21
    mark(r + 24, 32);  // counts, memories 0-5
    mark(r + 96, 8);   // active memory, colour
  }
  mark(33998, 2);
  return w;
}

TEST_F(ConfigLoaderTest, LeavesEveryOtherByteAlone) {
  // A full configuration, so that every read path runs.
  for (const auto& a : settings::kAxisSignals) Set(a.on, 1);
  Load();
  // The comparison runs over the whole block and uses EXPECT, so a stray write of several bytes is
  // listed in full.
  const std::vector<bool> written = WrittenBytes();
  for (size_t off = 0; off < kEngineBlockSize; ++off)
    if (!written[off]) {
      EXPECT_EQ(mem_[off], kJunk) << "byte " << off << " was touched";
    }
  // The spot checks the layout names.
  EXPECT_EQ(mem_[32796 + 20], kJunk);  // X jog target
  EXPECT_EQ(mem_[33984], kJunk);       // heartbeat
  EXPECT_EQ(mem_[33997], kJunk);       // time fill busy
  // Memory 7 lies above the six that a load clears.
  EXPECT_EQ(mem_[EncoderMemory(0, 7)], kJunk);
  EXPECT_EQ(mem_[AxisMemory(6, 0)], kJunk);  // spindle memories
}

TEST_F(ConfigLoaderTest, EveryRowLandsInItsEntry) {
  for (size_t n = 0; n < settings::kInputSignals.size(); ++n) {
    const auto& k = settings::kInputSignals[n];
    if (k.select) Set(k.select, 1);
    Set(k.pin, 100 + int32_t(n));
    Set(k.port, 150 + int32_t(n));
    Set(k.neg, n % 2 ? 1 : 0);
  }
  for (size_t n = 0; n < settings::kOutputSignals.size(); ++n) {
    const auto& k = settings::kOutputSignals[n];
    Set(k.select, n % 3 == 0 ? 1 : 0);
    Set(k.pin, 40 + int32_t(n));
    Set(k.port, 60 + int32_t(n));
    Set(k.neg, n % 2 ? 0 : 1);
  }
  for (size_t a = 0; a < 6; ++a) {
    const auto& k = settings::kAxisSignals[a];
    const int32_t base = 10 * int32_t(a);
    Set(k.on, 1);
    Set(k.stepPin, base + 1);
    Set(k.dirPin, base + 2);
    Set(k.stepPort, base + 3);
    Set(k.dirPort, base + 4);
    Set(k.stepNeg, a % 2 ? 1 : 0);
    Set(k.dirNeg, a % 2 ? 0 : 1);
  }
  for (size_t e = 0; e < settings::kEncoders.size(); ++e) {
    const auto& k = settings::kEncoders[e];
    Set(k.select, 1);
    Set(k.pinA, 1000 + int32_t(e));
    Set(k.portA, 2000 + int32_t(e));
    Set(k.pinB, -3000 - int32_t(e));
    Set(k.portB, 70000 + int32_t(e));
  }
  Set("Port1On", 1);
  Set("Port2On", 1);
  Set("Port1Address", 2);
  Set("Port2Address", 0);
  Set("PulseWidth", -7);
  Set("DirPulse", 123456789);
  Load();

  for (int n = 0; n < 26; ++n) {
    SCOPED_TRACE("input " + std::to_string(n));
    EXPECT_EQ(Byte(33300 + 12 * n), 1);
    EXPECT_EQ(Byte(33300 + 12 * n + 1), 100 + n);
    EXPECT_EQ(Byte(33300 + 12 * n + 2), 150 + n);
    EXPECT_EQ(Byte(33300 + 12 * n + 3), n % 2);
    EXPECT_EQ(I32(33300 + 12 * n + 4), 0);
    EXPECT_EQ(Byte(33300 + 12 * n + 8), 0);
  }
  for (int n = 0; n < 10; ++n) {
    SCOPED_TRACE("output " + std::to_string(n));
    EXPECT_EQ(Byte(33612 + 5 * n), n % 3 == 0 ? 1 : 0);
    EXPECT_EQ(Byte(33612 + 5 * n + 1), 40 + n);
    EXPECT_EQ(Byte(33612 + 5 * n + 2), 60 + n);
    EXPECT_EQ(Byte(33612 + 5 * n + 3), n % 2 ? 0 : 1);
    EXPECT_EQ(Byte(33612 + 5 * n + 4), 0);
  }
  for (int a = 0; a < 6; ++a) {
    SCOPED_TRACE("axis " + std::to_string(a));
    const size_t r = 32796 + 72 * size_t(a);
    EXPECT_EQ(Byte(r + 31), 1);
    EXPECT_EQ(Byte(r + 4), 10 * a + 1);  // step pin
    EXPECT_EQ(Byte(r + 5), 10 * a + 2);  // direction pin
    EXPECT_EQ(Byte(r + 6), 10 * a + 3);  // step port
    EXPECT_EQ(Byte(r + 7), 10 * a + 4);  // direction port
    EXPECT_EQ(Byte(r + 8), a % 2);       // step negated
    EXPECT_EQ(Byte(r + 9), 1 - a % 2);   // direction negated
  }
  for (int e = 0; e < 3; ++e) {
    SCOPED_TRACE("encoder " + std::to_string(e));
    const size_t r = 33664 + 104 * size_t(e);
    EXPECT_EQ(Byte(r), 1);
    EXPECT_EQ(I32(r + 4), 1000 + e);    // pin A
    EXPECT_EQ(I32(r + 8), -3000 - e);   // pin B
    EXPECT_EQ(I32(r + 12), 2000 + e);   // port A
    EXPECT_EQ(I32(r + 16), 70000 + e);  // port B: whole words
  }
  EXPECT_EQ(Byte(32789), 1);
  EXPECT_EQ(Byte(32790), 1);
  EXPECT_EQ(U16(32792), 0x3BC);
  EXPECT_EQ(U16(32794), 0x378);
  EXPECT_EQ(I32(32776), 1000) << "no pulse shorter than 1 us";
  EXPECT_EQ(I32(32780), 123456789);
  // Places the layout names outright.
  EXPECT_EQ(Byte(32800), 1);  // X step pin
  EXPECT_EQ(Byte(32801), 2);  // X direction pin
  EXPECT_EQ(Byte(32827), 1);  // X on
  EXPECT_EQ(Byte(33600), 1);  // emergency input active
  EXPECT_EQ(Byte(33600 + 1), 125);
}

// One stored value, the block offset it lands at and the byte expected there.
struct Conversion {
  const char* key;
  int32_t value;
  size_t offset;
  uint8_t expected;
};

TEST_F(ConfigLoaderTest, FlagsTakeOnlyOneAndBytesKeepTheLowBits) {
  const Conversion cases[] = {
      {"XDirNeg", 2, 32796 + 9, 0},  // polarity: only exactly 1 counts
      {"XDirNeg", -1, 32796 + 9, 0},
      {"XStepNeg", 1, 32796 + 8, 1},
      {"XStepPin", 258, 32796 + 4, 2},  // raw bytes keep the low 8 bits
      {"XStepPort", -1, 32796 + 6, 255},
      {"Encoder1", 2, 33664, 0},  // an encoder selection of 2 is off
      {"Port1On", 2, 32789, 0},
      {"LimitXPlus", 2, 33300, 0},
      {"Enable1", -1, 33612 + 5, 0},
      {"EmergencyPin", 256 + 13, 33600 + 1, 13},
      {"Extern3Pin", 16, 33612 + 45 + 1, 16},
  };
  for (const auto& c : cases) {
    MemorySettings s;
    s.WriteInt("XAxisOn", 1);
    s.WriteInt(c.key, c.value);
    mem_.fill(kJunk);
    ConfigLoader(s, block_, kClockHz);
    EXPECT_EQ(Byte(c.offset), c.expected) << c.key << " = " << c.value;
  }
}

TEST_F(ConfigLoaderTest, AnyNonZeroAxisSelectionSwitchesTheAxisOn) {
  const struct {
    int32_t on;
    uint8_t expected;
  } cases[] = {{1, 1}, {2, 1}, {-1, 1}, {INT32_MIN, 1}, {256, 1}, {0, 0}};
  for (const auto& c : cases) {
    for (int a = 0; a < 6; ++a) {
      const auto& k = settings::kAxisSignals[size_t(a)];
      MemorySettings s;
      s.WriteInt(k.on, c.on);
      s.WriteInt(k.stepPin, 3);
      s.WriteInt(k.dirPin, 2);
      s.WriteInt(k.stepPort, 1);
      s.WriteInt(k.dirNeg, 1);
      ConfigLoader(s, block_, kClockHz);
      SCOPED_TRACE(std::string(k.on) + " = " + std::to_string(c.on));
      EXPECT_EQ(Byte(AxisField(a, axis::kOn)), c.expected);
      // Pins only reach a switched-on axis.
      EXPECT_EQ(Byte(AxisField(a, axis::kStepPin)), c.expected ? 3 : 0);
      EXPECT_EQ(Byte(AxisField(a, axis::kDirPin)), c.expected ? 2 : 0);
      EXPECT_EQ(Byte(AxisField(a, axis::kStepPort)), c.expected ? 1 : 0);
      EXPECT_EQ(Byte(AxisField(a, axis::kDirNeg)), c.expected ? 1 : 0);
    }
  }
}

TEST_F(ConfigLoaderTest, TheSpindleGetsItsOnByteOnly) {
  const auto& k = settings::kAxisSignals[settings::kSpindleRow];
  // All six wiring keys are set so that a loader treating the spindle like an axis would copy
  // them. They must stay 0 even when the spindle is on.
  for (const char* key : {k.stepPin, k.stepPort, k.stepNeg, k.dirPin, k.dirPort, k.dirNeg}) Set(key, 1);
  const struct {
    int32_t control;
    uint8_t on;
  } cases[] = {{1, 1}, {2, 0}, {0, 0}};  // a plain selection, unlike the axes
  for (const auto& c : cases) {
    Set("SpindleControl", c.control);
    Load();
    // 32796 + 6 * 72 + 31 = 33259. The case with 1 runs first, so the following 2 has to clear a
    // byte that was set.
    EXPECT_EQ(Byte(33259), c.on) << c.control;
    for (size_t f = axis::kStepPin; f <= axis::kDirNeg; ++f) EXPECT_EQ(Byte(AxisField(6, f)), 0);
  }
}

TEST_F(ConfigLoaderTest, TheEmergencyInputIsAlwaysActive) {
  Set("EmergencyPin", 15);
  Set("EmergencyPort", 2);
  Set("EmergencyNeg", 1);
  Load();
  EXPECT_EQ(Byte(33600), 1);
  EXPECT_EQ(Byte(33601), 15);
  EXPECT_EQ(Byte(33602), 2);
  EXPECT_EQ(Byte(33603), 1);
  // With nothing stored it is active all the same.
  const MemorySettings empty;
  ConfigLoader(empty, block_, kClockHz);
  EXPECT_EQ(Byte(33600), 1);
}

// Every field is first given a recognisable value that is not 0, so the checks can tell a reset
// field from one that was kept. A reload must restart positions and counts without losing what the
// loader does not own.
TEST_F(ConfigLoaderTest, LiveFieldsAreResetButUpperEncoderMemoriesStay) {
  for (int a = 0; a < 7; ++a) {
    block_.SetI32(AxisField(a, axis::kPosition), 1234);
    block_.SetI32(AxisField(a, axis::kJogTarget), 77);
    for (int m = 0; m < 6; ++m) block_.SetI32(AxisMemory(a, m), 100 + m);
    block_.SetI32(AxisField(a, axis::kActiveMemory), 3);
  }
  for (int e = 0; e < 3; ++e) {
    block_.SetI32(EncoderField(e, encoder::kAbs), 5555);
    block_.SetI32(EncoderField(e, encoder::kInc), -5555);
    for (int m = 0; m < 16; ++m) block_.SetI32(EncoderMemory(e, m), 200 + m);
    block_.SetI32(EncoderField(e, encoder::kActiveMemory), 9);
  }
  Load();
  for (int a = 0; a < 6; ++a) {
    EXPECT_EQ(block_.AxisPosition(a), 0);
    for (int m = 0; m < 6; ++m) EXPECT_EQ(I32(AxisMemory(a, m)), 0);
    EXPECT_EQ(block_.AxisActiveMemory(a), 0);
    EXPECT_EQ(I32(AxisField(a, axis::kJogTarget)), 77);
  }
  // The spindle record loses its position but keeps its memories.
  EXPECT_EQ(block_.AxisPosition(6), 0);
  // The spindle's memories and its active index are the exception to the reset seen on the six
  // axes.
  for (int m = 0; m < 6; ++m) EXPECT_EQ(I32(AxisMemory(6, m)), 100 + m);
  EXPECT_EQ(block_.AxisActiveMemory(6), 3);
  for (int e = 0; e < 3; ++e) {
    EXPECT_EQ(block_.EncoderAbs(e), 0);
    EXPECT_EQ(block_.EncoderInc(e), 0);
    // Memories 0 to 5 are cleared, while 6 to 15 still hold 206 to 215.
    for (int m = 0; m < 16; ++m) EXPECT_EQ(I32(EncoderMemory(e, m)), m < 6 ? 0 : 200 + m) << e << ":" << m;
    EXPECT_EQ(block_.EncoderActiveMemory(e), 0);
  }
}

// Index 3, "Other": the port's own address key, read only then.
TEST_F(ConfigLoaderTest, OtherPortAddressComesFromItsOwnKey) {
  const struct {
    const char* what;
    int32_t index;
    std::optional<int32_t> custom;  // nullopt: absent
    uint16_t address;
  } cases[] = {
      {"a card's address", 3, 0xD010, 0xD010},
      {"the lowest", 3, 0x100, 0x100},
      {"the highest", 3, 0xFFFF, 0xFFFF},
      {"below the range", 3, 0xFF, 0},
      {"above the range: not cut to 16 bits", 3, 0x1D010, 0},
      {"never typed", 3, std::nullopt, 0},
      {"a listed entry ignores it", 2, 0xD010, 0x3BC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    settings_ = settings::MemorySettings();
    Set("Port1Address", c.index);
    Set("Port2Address", 0);
    if (c.custom) Set("Port1CustomAddress", *c.custom);
    Set("Port2CustomAddress", 0x4000);
    Load();
    EXPECT_EQ(U16(32792), c.address);
    EXPECT_EQ(U16(32794), 0x378);
  }
}

TEST_F(ConfigLoaderTest, PortIndexesWithoutATableEntryGiveNoPort) {
  const struct {
    int32_t index;
    uint16_t address;
  } cases[] = {{0, 0x378}, {1, 0x278}, {2, 0x3BC}, {-1, 0}, {4, 0}, {INT32_MIN, 0}, {INT32_MAX, 0}};
  for (const auto& c : cases) {
    Set("Port1Address", c.index);
    Set("Port2Address", c.index);
    Load();
    EXPECT_EQ(U16(32792), c.address) << c.index;
    EXPECT_EQ(U16(32794), c.address) << c.index;
    EXPECT_EQ(mem_[32791], kJunk);  // nothing spills beside the addresses
    EXPECT_EQ(I32(32796), 0);
  }
}

// A reader that watches the block while the loader asks it for keys.
class WatchingReader : public settings::SettingsReader {
 public:
  // Keys named in on read as 1 and all others as their fallback. By default only the X axis is on,
  // so only its pin keys are asked for.
  explicit WatchingReader(const EngineBlock& b, std::set<std::string, std::less<>> on = {"XAxisOn"})
      : block_(b), on_(std::move(on)) {}
  // Records the order of the reads and the default passed with each one, and looks at the
  // configured flag at the moment of the read, which a check after the load could not do.
  int32_t GetInt(std::string_view key, int32_t fallback) const override {
    keys.emplace_back(key);
    fallbacks.emplace_back(key, fallback);
    if (block_.Byte(block::kConfigured) != 0) ++readsWhileConfigured;
    return on_.count(key) ? 1 : fallback;
  }
  // String reads are not recorded; the counts in the tests below cover integer keys alone.
  std::string GetString(std::string_view, std::string_view fallback) const override { return std::string(fallback); }

  // Mutable because the reader's interface is const, yet each read has to be noted.
  mutable std::vector<std::string> keys;
  mutable std::vector<std::pair<std::string, int32_t>> fallbacks;
  mutable int readsWhileConfigured = 0;

 private:
  // A copy of the view, not of the memory: it reads the same bytes the loader is writing, which is
  // what lets GetInt see the flag change.
  EngineBlock block_;
  std::set<std::string, std::less<>> on_;
};

// The stored ticks can stand for less than the dialog's 1 us on a faster
// processor; the block never gets a pulse shorter than that.
TEST(ConfigLoaderPulse, NeverShorterThanOneMicrosecondOfTheClock) {
  const struct {
    std::optional<int32_t> stored;
    int64_t clockHz;
    int32_t loaded;
  } cases[] = {
      {{}, 2'445'000'000, 2445},
      {{}, 1'000'000'000, 1000},
      {{}, 800'000'000, 1000},
      {0, 1'500'000'000, 1500},
      {-3, 1'500'000'000, 1500},
      {3000, 2'445'000'000, 3000},
      {0, 0, 1},  // no clock at all still gives a pulse
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.clockHz) + " Hz, " + (c.stored ? std::to_string(*c.stored) : "nothing"));
    MemorySettings s;
    if (c.stored) s.WriteInt("PulseWidth", *c.stored);
    alignas(8) std::array<uint8_t, kEngineBlockSize> mem{};
    const EngineBlock block(mem.data());
    ConfigLoader(s, block, c.clockHz);
    EXPECT_EQ(block.I32(block::kPulseWidth), c.loaded);
  }
}

// The loader's own defaults, not the pages': with every axis on, all pin,
// port and polarity keys are read, and only the pulse timing and the
// second port's address have a default other than 0.
TEST_F(ConfigLoaderTest, ReadsEveryKeyOnceWithItsOwnDefault) {
  std::set<std::string, std::less<>> axes;
  for (int a = 0; a < settings::kAxisCount; ++a) axes.insert(settings::kAxisSignals[size_t(a)].on);
  WatchingReader reader(block_, axes);
  ConfigLoader(reader, block_, kClockHz);
  const std::map<std::string, int32_t, std::less<>> nonZero = {{"DirPulse", 500},
                                                               {"PulseWidth", 1000},
                                                               {"Port2Address", 1}};
  std::set<std::string> seen;
  for (const auto& [key, fallback] : reader.fallbacks) {
    const auto it = nonZero.find(key);
    EXPECT_EQ(fallback, it == nonZero.end() ? 0 : it->second) << key;
    EXPECT_TRUE(seen.insert(key).second) << key << " read twice";
  }
  // Timing, encoders, ports and spindle (22), six axes of seven keys, 25
  // inputs of four and the emergency's three, ten outputs of four.
  EXPECT_EQ(seen.size(), 22u + 6u * 7u + 25u * 4u + 3u + 40u);
  // The pin, port and polarity bytes come from those defaults: all 0.
  for (int a = 0; a < settings::kAxisCount; ++a) {
    EXPECT_EQ(Byte(AxisField(a, axis::kOn)), 1) << a;
    for (size_t f = axis::kStepPin; f <= axis::kDirNeg; ++f) EXPECT_EQ(Byte(AxisField(a, f)), 0) << a << "+" << f;
  }
  for (size_t f : {input::kPin, input::kPort, input::kNeg})
    EXPECT_EQ(Byte(InputField(input::kEmergencyEntry, f)), 0) << "emergency +" << f;
}

TEST_F(ConfigLoaderTest, ConfiguredOnlyAfterTheLastFieldAndReadsInStepOrder) {
  block_.SetByte(block::kConfigured, 1);
  WatchingReader reader(block_);
  ConfigLoader(reader, block_, kClockHz);
  EXPECT_EQ(reader.readsWhileConfigured, 0);
  EXPECT_EQ(Byte(block::kConfigured), 1);

  const std::vector<std::string> head = {
      "DirPulse",       "PulseWidth",     "Encoder1",      "Encoder1PinA",  "Encoder1PortA", "Encoder1PinB",
      "Encoder1PortB",  "Encoder2",       "Encoder2PinA",  "Encoder2PortA", "Encoder2PinB",  "Encoder2PortB",
      "Encoder3",       "Encoder3PinA",   "Encoder3PortA", "Encoder3PinB",  "Encoder3PortB", "Port1On",
      "Port2On",        "SpindleControl", "Port1Address",  "Port2Address",  "XAxisOn",       "XDirPin",
      "XStepPin",       "XDirNeg",        "XStepNeg",      "XDirPort",      "XStepPort",     "YAxisOn",
      "ZAxisOn",        "AAxisOn",        "BAxisOn",       "CAxisOn",       "LimitXPlus",    "LimitXPlusPin",
      "LimitXPlusPort", "LimitXPlusNeg"};
  ASSERT_GE(reader.keys.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(reader.keys.begin(), reader.keys.begin() + long(head.size())), head);
  // 38 above, 24 more inputs of four keys, the emergency's three, ten outputs of four.
  EXPECT_EQ(reader.keys.size(), head.size() + size_t(24 * 4 + 3 + 40));
  EXPECT_EQ(reader.keys.back(), "Extern3Neg");
}

TEST(ConfigLoaderFile, LoadsFromTheRealStore) {
  settings::SettingsStore store(settings::kCompany, "Quarnocx");
  store.WriteInt("XAxisOn", 1);
  store.WriteInt("XStepPin", 3);
  store.WriteInt("Port1On", 1);
  store.WriteInt("Port1Address", 1);
  store.WriteInt("PulseWidth", 2400);
  store.WriteInt("Encoder2", 1);
  store.WriteInt("Encoder2PinA", 12);
  alignas(8) std::array<uint8_t, kEngineBlockSize> mem{};
  const EngineBlock block(mem.data());
  ConfigLoader(store, block, kClockHz);
  EXPECT_EQ(block.Byte(32827), 1);
  EXPECT_EQ(block.Byte(32800), 3);
  EXPECT_EQ(block.Byte(32789), 1);
  EXPECT_EQ(block.Get<uint16_t>(32792), 0x278);
  EXPECT_EQ(block.Get<uint16_t>(32794), 0x278);  // default index 1
  EXPECT_EQ(block.I32(32776), 2400);
  EXPECT_EQ(block.I32(32780), 500);
  EXPECT_EQ(block.Byte(33768), 1);
  EXPECT_EQ(block.I32(33768 + 4), 12);
  EXPECT_EQ(block.Byte(33999), 1);
}

}  // namespace
}  // namespace quarn::engine
