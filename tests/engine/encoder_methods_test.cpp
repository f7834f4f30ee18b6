// Presets, memories, readings and conversions of the three encoders, and the
// read-out colours, on a block of our own.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/encoder_methods.h"
#include "engine/engine_block.h"

namespace quarn::engine {
namespace {

// EngineBlock is a view: it is passed by value, yet its writes land in bytes_. Tests can therefore
// act through the encoder functions and compare the raw bytes afterwards.
class EncoderBlock : public ::testing::Test {
 protected:
  EncoderBlock() { bytes_.fill(0); }
  EngineBlock Block() { return EngineBlock(bytes_.data()); }

  alignas(8) std::array<uint8_t, kEngineBlockSize> bytes_{};
};

// One reading of one encoder after a few host calls.
struct Reading {
  const char* label;
  int encoder;
  EncoderCount which;
  int32_t count;
  int memory;  // slot set with EncoderSetMemory
  int32_t memoryValue;
  // May be empty; the active memory then stays 0 from the cleared block.
  std::vector<int> uses;  // EncoderUseMemory calls, in order
  int32_t units;
  // Indexed by encoder number, so only one entry counts for a row. The others differ in some rows
  // to expose use of the wrong one.
  double cal[3];
  // Stored count less the active memory, wrapped to 32 bits. The lengths below use the unwrapped
  // difference: INT32_MAX less -1 reads as INT32_MIN but converts from 2147483648.
  int32_t expectCount;  // EncoderGetCount
  int16_t expectActive;
  double expectMm;
  double expectInches;
};

// Length is the difference divided by a divisor chosen by units. With units 1 and 1000 counts per
// inch, 1000 counts give 1 inch, or 1000 / 39.37... = 25.4 mm. With units 0 and 100 counts per
// millimetre, 2540 counts give 25.4 mm, or 2540 / (100 * 25.4) = 1 inch.
const Reading kReadings[] = {
    {"memory 3 holding 100 is subtracted from 1100",
     0,
     EncoderCount::Abs,
     1100,
     3,
     100,
     {3},
     0,
     {1, 1, 1},
     1000,
     3,
     1000.0,
     1000.0 / 25.4},
    {"memory 16 leaves the active memory as it was",
     0,
     EncoderCount::Abs,
     1100,
     3,
     100,
     {3, 16},
     0,
     {1, 1, 1},
     1000,
     3,
     1000.0,
     1000.0 / 25.4},
    {"memory -1 leaves the active memory as it was",
     1,
     EncoderCount::Inc,
     1100,
     3,
     100,
     {3, -1},
     0,
     {1, 1, 1},
     1000,
     3,
     1000.0,
     1000.0 / 25.4},
    {"memory 15 is the last one", 2, EncoderCount::Abs, 10, 15, -5, {15}, 0, {1, 1, 1}, 15, 15, 15.0, 15.0 / 25.4},
    {"a memory that is not the active one is not subtracted",
     0,
     EncoderCount::Abs,
     1100,
     4,
     100,
     {3},
     0,
     {1, 1, 1},
     1100,
     3,
     1100.0,
     1100.0 / 25.4},
    {"units 1: Enc0Cal 1000 counts per inch",
     0,
     EncoderCount::Abs,
     1000,
     0,
     0,
     {},
     1,
     {1000, 1, 1},
     1000,
     0,
     25.4,
     1.0},
    {"units 0: Enc1Cal 100 counts per millimetre",
     1,
     EncoderCount::Inc,
     2540,
     0,
     0,
     {},
     0,
     {1, 100, 1},
     2540,
     0,
     25.4,
     1.0},
    {"encoder 2 converts with Enc2Cal", 2, EncoderCount::Abs, 2540, 0, 0, {}, 0, {1000, 1, 10}, 2540, 0, 254.0, 10.0},
    {"units other than 0 and 1 divide by the calibration alone",
     0,
     EncoderCount::Inc,
     500,
     0,
     0,
     {},
     5,
     {10, 1, 1},
     500,
     0,
     50.0,
     50.0},
    {"largest count with memory -1: readings wrap, conversions do not",
     0,
     EncoderCount::Abs,
     INT32_MAX,
     0,
     -1,
     {0},
     0,
     {1, 1, 1},
     INT32_MIN,
     0,
     2147483648.0,
     2147483648.0 / 25.4},
    {"smallest count less memory 1 wraps to the largest",
     1,
     EncoderCount::Inc,
     INT32_MIN,
     7,
     1,
     {7},
     1,
     {1, 2, 1},
     INT32_MAX,
     7,
     -2147483649.0 / (2 * 0.03937007874015748),
     -2147483649.0 / 2},
};

TEST_F(EncoderBlock, ReadingsSubtractTheActiveMemoryAndConvert) {
  for (const Reading& r : kReadings) {
    SCOPED_TRACE(r.label);
    // The rows share one fixture object, so memories and active numbers from the previous row must
    // be wiped first.
    bytes_.fill(0);
    EngineBlock b = Block();
    EncoderSetCount(b, r.encoder, r.which, r.count);
    EncoderSetMemory(b, r.encoder, r.memory, r.memoryValue);
    for (int m : r.uses) EncoderUseMemory(b, r.encoder, m);

    EXPECT_EQ(EncoderGetCount(b, r.encoder, r.which), r.expectCount);
    EXPECT_EQ(EncoderGetActiveMemory(b, r.encoder), r.expectActive);
    EXPECT_DOUBLE_EQ(EncoderGetLength(b, r.encoder, r.which, LengthUnit::Millimetres, r.cal, r.units), r.expectMm);
    EXPECT_DOUBLE_EQ(EncoderGetLength(b, r.encoder, r.which, LengthUnit::Inches, r.cal, r.units), r.expectInches);
    // The other count of the same encoder is untouched: 0 less the active memory.
    const EncoderCount other = r.which == EncoderCount::Abs ? EncoderCount::Inc : EncoderCount::Abs;
    // Both counts of an encoder share its active memory. With memory 3 active and holding 100 the
    // untouched count reads -100; where memory 4 was set but 3 is active it reads 0.
    EXPECT_EQ(EncoderGetCount(b, r.encoder, other), r.expectActive == r.memory ? -r.memoryValue : 0);
  }
}

// The memory is subtracted on reading, not on storing. Setting ABS to 0 with memory 0 holding 5
// reads -5, and INC, stored as 88, reads 83.
TEST_F(EncoderBlock, ZeroingASetCountReadsLessTheMemory) {
  EngineBlock b = Block();
  EncoderSetCount(b, 1, EncoderCount::Abs, 77);
  EncoderSetCount(b, 1, EncoderCount::Inc, 88);
  EncoderSetMemory(b, 1, 0, 5);
  EncoderSetCount(b, 1, EncoderCount::Abs, 0);
  EXPECT_EQ(EncoderGetCount(b, 1, EncoderCount::Abs), -5);
  EXPECT_EQ(EncoderGetCount(b, 1, EncoderCount::Inc), 83);
}

// Each writer touches exactly its own field.
struct Write {
  const char* label;
  std::function<void(EngineBlock)> call;
  // Byte position from the start of the block, written as a number so that a shifted field in the
  // layout is noticed.
  size_t offset;
  // Unsigned, so negative arguments appear as their bit pattern: -3 is 0xFFFFFFFD.
  uint32_t value;
};

TEST_F(EncoderBlock, WritersTouchOnlyTheirField) {
  // Axis records are 72 bytes apart from 32796 with the colour at 68, so axis 0 gives 32864.
  // Encoder records are 104 bytes apart from 33664: ABS at 24, INC at 28, sixteen 4-byte memories
  // from 32, the active number at 96 and the colour at 100. Encoder number 2 thus starts at 33872
  // and has its ABS at 33896.
  const Write writes[] = {
      {"X colour", [](EngineBlock b) { AxisChangeColor(b, 0, 0x0000FF); }, 32864, 0x0000FF},
      {"spindle colour", [](EngineBlock b) { AxisChangeColor(b, 6, 0x123456); }, 32796 + 6 * 72 + 68, 0x123456},
      {"colour stored unchanged", [](EngineBlock b) { AxisChangeColor(b, 2, -1); }, 32796 + 2 * 72 + 68, 0xFFFFFFFF},
      {"encoder 3 colour", [](EngineBlock b) { EncoderSetColor(b, 2, 0xFF0000); }, 33972, 0xFF0000},
      {"encoder 3 ABS", [](EngineBlock b) { EncoderSetCount(b, 2, EncoderCount::Abs, -3); }, 33896, 0xFFFFFFFD},
      {"encoder 1 INC", [](EngineBlock b) { EncoderSetCount(b, 0, EncoderCount::Inc, 9); }, 33692, 9},
      {"encoder 2 memory 15", [](EngineBlock b) { EncoderSetMemory(b, 1, 15, 42); }, 33664 + 104 + 32 + 60, 42},
      {"encoder 2 active memory", [](EngineBlock b) { EncoderUseMemory(b, 1, 9); }, 33664 + 104 + 96, 9},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.label);
    // A non-zero pattern also exposes a writer that clears its neighbours. The expected image is
    // the same pattern with just the four bytes of the field replaced.
    bytes_.fill(0xA5);
    auto expected = bytes_;
    std::memcpy(expected.data() + w.offset, &w.value, 4);
    w.call(Block());
    EXPECT_TRUE(bytes_ == expected);
  }
}

// Numbers a host may pass that have no record or slot.
TEST_F(EncoderBlock, OutOfRangeNumbersChangeNothingAndReadZero) {
  // Many of these would hit real data if the number were used unchecked. Memory 16 of encoder 2
  // falls at 33872 + 32 + 64 = 33968, its active number, and memory -1 of encoder 0 falls at
  // 33692, its INC count. Comparing the whole block catches both.
  const std::vector<std::pair<const char*, std::function<void(EngineBlock)>>> calls = {
      {"axis -1 colour", [](EngineBlock b) { AxisChangeColor(b, -1, 1); }},
      {"axis 7 colour", [](EngineBlock b) { AxisChangeColor(b, 7, 1); }},
      {"axis 32767 colour", [](EngineBlock b) { AxisChangeColor(b, 32767, 1); }},
      {"encoder -1 colour", [](EngineBlock b) { EncoderSetColor(b, -1, 1); }},
      {"encoder 3 ABS", [](EngineBlock b) { EncoderSetCount(b, 3, EncoderCount::Abs, 1); }},
      {"encoder -32768 INC", [](EngineBlock b) { EncoderSetCount(b, -32768, EncoderCount::Inc, 1); }},
      {"encoder 3 memory", [](EngineBlock b) { EncoderSetMemory(b, 3, 0, 1); }},
      {"memory 16", [](EngineBlock b) { EncoderSetMemory(b, 2, 16, 1); }},
      {"memory -1", [](EngineBlock b) { EncoderSetMemory(b, 0, -1, 1); }},
      {"memory 32767", [](EngineBlock b) { EncoderSetMemory(b, 2, 32767, 1); }},
      {"encoder 3 use memory", [](EngineBlock b) { EncoderUseMemory(b, 3, 1); }},
      {"use memory 16", [](EngineBlock b) { EncoderUseMemory(b, 0, 16); }},
      {"use memory -32768", [](EngineBlock b) { EncoderUseMemory(b, 0, -32768); }},
  };
  for (const auto& [label, call] : calls) {
    SCOPED_TRACE(label);
    bytes_.fill(0x5A);
    const auto before = bytes_;
    call(Block());
    EXPECT_TRUE(bytes_ == before);
  }

  // Non-zero everywhere, so a count or active number read from the block by mistake would not pass
  // for the required 0.
  bytes_.fill(0x01);
  // Just three calibrations exist, so the encoder number has to be rejected before it is used as
  // an index here as well.
  const double cal[3] = {1, 1, 1};
  for (int e : {-1, 3, 32767, -32768}) {
    SCOPED_TRACE(e);
    EXPECT_EQ(EncoderGetCount(Block(), e, EncoderCount::Abs), 0);
    EXPECT_EQ(EncoderGetCount(Block(), e, EncoderCount::Inc), 0);
    EXPECT_EQ(EncoderGetActiveMemory(Block(), e), 0);
    EXPECT_EQ(EncoderActiveOffset(Block(), e), 0);
    EXPECT_EQ(EncoderGetLength(Block(), e, EncoderCount::Abs, LengthUnit::Millimetres, cal, 0), 0.0);
    EXPECT_EQ(EncoderGetLength(Block(), e, EncoderCount::Inc, LengthUnit::Inches, cal, 1), 0.0);
  }
}

// The driver or a host can leave any number in the active-memory field; one
// with no memory behind it subtracts nothing.
TEST_F(EncoderBlock, ActiveNumberWithoutAMemorySubtractsNothing) {
  struct Row {
    int32_t active;
    // Low 16 bits of the stored number, taken as signed: 70000 - 65536 = 4464, INT32_MIN gives 0
    // and INT32_MAX gives -1.
    int16_t reported;  // narrowed to 16 bits, as the interface returns it
  };
  const double cal[3] = {1, 1, 4};
  for (const Row row : {Row{16, 16}, Row{-1, -1}, Row{70000, 4464}, Row{INT32_MIN, 0}, Row{INT32_MAX, -1}}) {
    SCOPED_TRACE(row.active);
    bytes_.fill(0x7F);  // every memory, and whatever follows the record, holds something
    EngineBlock b = Block();
    // Written straight into the field, because EncoderUseMemory ignores numbers outside 0 to 15
    // and could not produce this state.
    b.SetI32(EncoderField(2, encoder::kActiveMemory), row.active);
    EncoderSetCount(b, 2, EncoderCount::Abs, 400);
    EncoderSetCount(b, 2, EncoderCount::Inc, -8);
    // The range check must look at all 32 bits. INT32_MIN is reported as 0, but memory 0, filled
    // with 0x7F bytes here, must not be subtracted.
    EXPECT_EQ(EncoderActiveOffset(b, 2), 0);
    EXPECT_EQ(EncoderGetCount(b, 2, EncoderCount::Abs), 400);
    EXPECT_EQ(EncoderGetCount(b, 2, EncoderCount::Inc), -8);
    EXPECT_EQ(EncoderGetActiveMemory(b, 2), row.reported);
    // Encoder 2 uses the third calibration: 400 / 4 = 100.
    EXPECT_DOUBLE_EQ(EncoderGetLength(b, 2, EncoderCount::Abs, LengthUnit::Millimetres, cal, 0), 100.0);
  }
}

TEST(ConversionDivisor, FollowsTheUnitsOfTheCalibration) {
  struct Row {
    LengthUnit unit;
    int32_t units;
    double expected;  // for a calibration of 1000
  };
  // The divisor is counts per requested unit. For 1000 counts per inch (units 1) a millimetre
  // takes about 39.37 counts; for 1000 per millimetre (units 0) an inch takes 25400. Any other
  // units value uses the calibration as it is, for both length units.
  const Row rows[] = {
      {LengthUnit::Millimetres, 0, 1000.0}, {LengthUnit::Millimetres, 1, 1000.0 * 0.03937007874015748},
      {LengthUnit::Millimetres, 2, 1000.0}, {LengthUnit::Millimetres, -1, 1000.0},
      {LengthUnit::Inches, 0, 25400.0},     {LengthUnit::Inches, 1, 1000.0},
      {LengthUnit::Inches, 2, 1000.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(int(r.unit)) + " units " + std::to_string(r.units));
    // Exact comparison: the product with 0.03937007874015748 is expected to the last bit, which
    // dividing by 25.4 instead might not give.
    EXPECT_EQ(ConversionDivisor(r.unit, 1000.0, r.units), r.expected);
  }
}

}  // namespace
}  // namespace quarn::engine
