/*
 * Checks that named fields can be written to and read from a raw byte buffer by offset, type and
 * value, all given as text. Each test fills a zeroed block, calls SetField and then GetField on
 * the same bytes, and compares either the number read back or the exact reason for a refusal. The
 * size passed in is the sole bound the functions get, so memory kept behind that size reveals a
 * write that strays. Refusals must leave the block as it was.
 */
#include "hosts/quarnsh/buffer_fields.h"

#include <algorithm>
#include <array>

#include <gtest/gtest.h>

#include "engine/engine_block.h"

namespace quarn::quarnsh {
namespace {

// A stand-in for the engine block, with a guard zone after it that no
// access may touch.
struct Buffer {
  // The refusal messages below quote this size as 34048, so a change to the engine block's size
  // means changing those strings and the offsets near the end.
  static constexpr size_t kSize = engine::kEngineBlockSize;
  alignas(8) std::array<uint8_t, kSize + 64> bytes{};
  uint8_t* data() { return bytes.data(); }
  // The zone starts out zeroed, so a nonzero byte written past kSize shows up here.
  bool GuardIntact() const {
    return std::all_of(bytes.begin() + kSize, bytes.end(), [](uint8_t b) { return b == 0; });
  }
};

TEST(BufferFields, RoundTripEveryType) {
  struct Case {
    const char* offset;
    const char* type;
    const char* value;
    int64_t read;
  };
  const Case cases[] = {
      {"33999", "u8", "1", 1},  // the emergency flag
      {"0", "u8", "255", 255},
      {"1", "i8", "-128", -128},
      {"32792", "u16", "0x378", 0x378},  // port 1 address
      {"2", "i16", "-32768", -32768},
      {"33984", "u32", "4294967295", 4294967295LL},  // the heartbeat
      {"32776", "i32", "-2147483648", -2147483648LL},
      {"34044", "i32", "0x7FFFFFFF", 0x7FFFFFFF},  // the last word
      {"34047", "u8", "7", 7},                     // the last byte
  };
  // One buffer serves all cases, and each value is read back before the next write. The last case
  // may therefore overwrite the top byte of the word at 34044.
  Buffer b;
  for (const Case& c : cases) {
    ASSERT_EQ(SetField(b.data(), Buffer::kSize, c.offset, c.type, c.value), std::nullopt) << c.offset;
    Result<int64_t> got = GetField(b.data(), Buffer::kSize, c.offset, c.type);
    ASSERT_TRUE(got.ok()) << c.offset << ": " << got.error();
    EXPECT_EQ(*got, c.read) << c.offset << " " << c.type;
  }
  EXPECT_TRUE(b.GuardIntact());
}

// Stored little-endian, 0xFFFFFFFE at offset 8 is the bytes FE FF FF FF. Read as i32 that is -2,
// the u8 at 8 is 0xFE, and the i8 at 11 is -1. Clearing the two bytes at 10 then leaves
// 0x0000FFFE.
TEST(BufferFields, SignednessIsTheReadersChoice) {
  Buffer b;
  ASSERT_EQ(SetField(b.data(), Buffer::kSize, "8", "u32", "0xFFFFFFFE"), std::nullopt);
  EXPECT_EQ(*GetField(b.data(), Buffer::kSize, "8", "i32"), -2);
  EXPECT_EQ(*GetField(b.data(), Buffer::kSize, "8", "u8"), 0xFE);
  EXPECT_EQ(*GetField(b.data(), Buffer::kSize, "11", "i8"), -1);
  // A 16-bit write leaves its neighbours alone.
  ASSERT_EQ(SetField(b.data(), Buffer::kSize, "10", "u16", "0"), std::nullopt);
  EXPECT_EQ(*GetField(b.data(), Buffer::kSize, "8", "u32"), 0x0000FFFEu);
}

// Offsets 34046 as u32 and 34047 as u16 would also run past the end, yet alignment is the reason
// given. The offset with fifteen F digits fits 64 signed bits and is quoted plainly as out of
// range for the type, while 18446744073709551615 does not fit and is refused as text, in quotes.
TEST(BufferFields, RefusesPlacesOutsideOrMisaligned) {
  struct Case {
    const char* offset;
    const char* type;
    const char* reason;
  };
  const Case cases[] = {
      {"34048", "u8", "offset 34048 is out of range for u8 (buffer of 34048 bytes)"},
      {"34046", "u32", "offset 34046 is not aligned for u32"},
      {"34047", "u16", "offset 34047 is not aligned for u16"},
      {"40000", "u32", "offset 40000 is out of range for u32 (buffer of 34048 bytes)"},
      {"-1", "u8", "offset -1 is out of range for u8 (buffer of 34048 bytes)"},
      {"0xFFFFFFFFFFFFFFF", "u8", "offset 0xFFFFFFFFFFFFFFF is out of range for u8 (buffer of 34048 bytes)"},
      {"18446744073709551615", "u8", "offset \"18446744073709551615\" is out of range"},
      {"33985", "i32", "offset 33985 is not aligned for i32"},
      {"1", "i16", "offset 1 is not aligned for i16"},
      {"abc", "u8", "offset \"abc\" is not an integer"},
      {"4", "u64", "unknown field type \"u64\" (u8, i8, u16, i16, u32 or i32)"},
      {"4", "U8", "unknown field type \"U8\" (u8, i8, u16, i16, u32 or i32)"},
  };
  Buffer b;
  for (const Case& c : cases) {
    Result<int64_t> got = GetField(b.data(), Buffer::kSize, c.offset, c.type);
    ASSERT_FALSE(got.ok()) << c.offset;
    EXPECT_EQ(got.error(), c.reason);
    // The value 1 fits every known type, so the place or the type name is all there is to refuse,
    // and both functions must word it alike.
    std::optional<Error> set = SetField(b.data(), Buffer::kSize, c.offset, c.type, "1");
    ASSERT_TRUE(set.has_value()) << c.offset;
    EXPECT_EQ(set->reason, c.reason);
  }
  EXPECT_TRUE(b.GuardIntact());
}

TEST(BufferFields, RefusesValuesThatDoNotFit) {
  struct Case {
    const char* type;
    const char* value;
  };
  const Case cases[] = {
      {"u8", "256"},         {"u8", "-1"},           {"i8", "128"},         {"i8", "-129"},
      {"u16", "65536"},      {"i16", "32768"},       {"u32", "4294967296"}, {"u32", "-1"},
      {"i32", "0x80000000"}, {"i32", "-2147483649"}, {"u8", "1.0"},         {"u8", ""},
  };
  Buffer b;
  // A nonzero marker, so that a truncated write would show: 256 cut to a byte gives 0, and -1
  // gives 0xFF.
  b.bytes[0] = 0x5A;
  for (const Case& c : cases) {
    std::optional<Error> e = SetField(b.data(), Buffer::kSize, "0", c.type, c.value);
    ASSERT_TRUE(e.has_value()) << c.type << " " << c.value;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(e->reason.rfind("value ", 0), 0u) << e->reason;
  }
  EXPECT_EQ(b.bytes[0], 0x5A) << "a refused value wrote something";
}

TEST(BufferFields, TheTimeFillStatusWord) {
  // A vector of 32-bit words gives the base the alignment a u32 field needs. The last word starts
  // at 127996, since 128000 - 4 = 127996, and 128000 is the first offset past the end.
  std::vector<uint32_t> words(engine::kTimeFillSize / 4);
  auto* base = reinterpret_cast<uint8_t*>(words.data());
  ASSERT_EQ(SetField(base, engine::kTimeFillSize, "127996", "u32", "3"), std::nullopt);
  EXPECT_EQ(words.back(), 3u);
  EXPECT_FALSE(GetField(base, engine::kTimeFillSize, "128000", "u8").ok());
}

}  // namespace
}  // namespace quarn::quarnsh
