/*
 * Runs tables of cases through the functions that turn a DRO's source number into what it shows.
 * The source selects offsets in the engine block and a scale from the settings; mode and units
 * turn the scale into a divisor; raw value, memory offset and divisor then give the text. No
 * widget or block is needed, as these are plain values. Odd numbers are part of the contract:
 * depending on the step they read as X, keep the previous value, select no memory or show dashes.
 */
#include "widgets/dro_source.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "settings/memory_settings.h"

namespace quarn::widgets {
namespace {

struct FieldsRow {
  const char* label;
  int32_t source;
  int32_t incremental;
  // In order: the position's offset, the first memory's offset, the number of memories, the offset
  // of the active memory number and the offset of the colour. Memories take 4 bytes each, so for X
  // the active number follows at 32836 + 6 * 4 = 32860.
  DroFields expected;
};

TEST(DroSourceTest, EachSourceReadsItsBlockFields) {
  // Axis records lie 72 bytes apart, so C is at 32796 + 5 * 72 = 33156. Encoder records lie 104
  // apart, and exactly 1 for incremental moves the position 4 bytes on.
  const FieldsRow rows[] = {
      {"X", 0, 0, {32796, 32836, 6, 32860, 32864}},
      {"X ignores incremental", 0, 1, {32796, 32836, 6, 32860, 32864}},
      {"Z", 2, 0, {32940, 32980, 6, 33004, 33008}},
      {"C", 5, 0, {33156, 33196, 6, 33220, 33224}},
      {"spindle shows the X record", 6, 0, {32796, 32836, 6, 32860, 32864}},
      {"Encoder1 absolute", 7, 0, {33688, 33696, 16, 33760, 33764}},
      {"Encoder1 incremental", 7, 1, {33692, 33696, 16, 33760, 33764}},
      {"Encoder2 incremental", 8, 1, {33796, 33800, 16, 33864, 33868}},
      {"Encoder2, incremental 2 is not 1", 8, 2, {33792, 33800, 16, 33864, 33868}},
      {"Encoder3 absolute", 9, 0, {33896, 33904, 16, 33968, 33972}},
      {"tool path: X record, encoder 1's colour", 10, 0, {32796, 32836, 6, 32860, 33764}},
      // A layout file can hold any number: it reads as the X axis.
      {"source 11", 11, 0, {32796, 32836, 6, 32860, 32864}},
      {"source -1", -1, 1, {32796, 32836, 6, 32860, 32864}},
      {"source INT_MIN", INT_MIN, 0, {32796, 32836, 6, 32860, 32864}},
  };
  for (const FieldsRow& r : rows) EXPECT_EQ(DroFieldsFor(r.source, r.incremental), r.expected) << r.label;
}

TEST(DroSourceTest, LabelsAreTheDialogsInSourceOrder) {
  const char* labels[] = {"X-Axis",
                          "Y-Axis",
                          "Z-Axis",
                          "A-Axis",
                          "B-Axis",
                          "C-Axis",
                          "Spindle",
                          "Encoder1",
                          "Encoder2",
                          "Encoder3",
                          "ToolPath Velocity (Blended)"};
  // Stops the test on a mismatch, because the loop below indexes both lists by the same source
  // number.
  ASSERT_EQ(DroSources().size(), std::size(labels));
  for (size_t i = 0; i < std::size(labels); ++i) EXPECT_STREQ(DroSources()[i].label, labels[i]) << i;
}

TEST(DroSourceTest, ActiveMemoryOutsideTheRecordSelectsNone) {
  const DroFields x = DroFieldsFor(0, 0);
  const DroFields enc = DroFieldsFor(8, 1);
  struct Row {
    const char* label;
    const DroFields& fields;
    int32_t number;
    // The first memory's offset plus 4 times the number: encoder memory 3 is 33800 + 12 = 33812.
    // INT_MAX times 4 does not fit 32 bits, so the last rows also catch a range check made after
    // the multiplication.
    std::optional<size_t> expected;
  } rows[] = {
      {"axis memory 0", x, 0, 32836},
      {"axis memory 5, the last", x, 5, 32856},
      {"axis memory 6 would be the active number itself", x, 6, std::nullopt},
      {"axis memory -1", x, -1, std::nullopt},
      {"encoder memory 3", enc, 3, 33812},
      {"encoder memory 15, the last", enc, 15, 33860},
      {"encoder memory 16", enc, 16, std::nullopt},
      {"encoder INT_MAX", enc, INT_MAX, std::nullopt},
      {"encoder INT_MIN", enc, INT_MIN, std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(DroMemoryField(r.fields, r.number), r.expected) << r.label;
}

TEST(DroSourceTest, ScaleComesFromTheSourcesSetting) {
  settings::MemorySettings s;
  s.WriteString("Steps[2]", "1782.4");
  s.WriteString("Steps[6]", "5.0");  // no source reads it
  // Text that is no number gives 0, unlike an absent setting, which gives the default.
  s.WriteString("Enc0Cal", "not a number");
  s.WriteString("Enc2Cal", "2048.");
  struct Row {
    const char* label;
    int32_t source;
    double expected;
  } rows[] = {
      {"X, absent: the DRO's own default", 0, 1000.0},
      {"Y, absent: not the tuning dialog's 781", 1, 1000.0},
      {"Z, stored", 2, 1782.4},
      {"spindle: 1, nothing read", 6, 1.0},
      {"Encoder1, not a number", 7, 0.0},
      {"Encoder2, absent", 8, 1000.5},
      {"Encoder3, stored", 9, 2048.0},
      {"tool path keeps the previous scale", 10, 42.0},
      {"out of range reads X's setting", 99, 1000.0},
  };
  // 42 stands for the scale in use before the call; only the tool path hands it back. The defaults
  // differ, 1000 for an axis and 1000.5 for an encoder, so a mix-up shows.
  for (const Row& r : rows) EXPECT_DOUBLE_EQ(DroScale(r.source, 42.0, s), r.expected) << r.label;

  EXPECT_EQ(DroScaleSettingFor(5)->key, "Steps[5]");
  // Encoder settings count from 0, so Encoder3, source 9, reads Enc2Cal.
  EXPECT_EQ(DroScaleSettingFor(9)->key, "Enc2Cal");
  // The spindle and the tool path have no setting at all.
  EXPECT_FALSE(DroScaleSettingFor(6));
  EXPECT_FALSE(DroScaleSettingFor(10));
}

TEST(DroSourceTest, DivisorFollowsModeAndUnits) {
  // No calculated row comes to 7, so this value in a result means the divisor was left alone.
  constexpr double kPrev = 7.0;
  struct Row {
    const char* label;
    int32_t mode, units;
    // Counts per displayed unit, from a scale of 1000 per settings unit. Inches shown from
    // millimetre settings need 1000 * 25.4 = 25400; millimetres from inch settings need about
    // 39.37.
    double expected;
  } rows[] = {
      {"mm, settings in mm", 0, 0, 1000.0},
      {"mm, settings in inches", 0, 1, 1000.0 * 0.03937007874015748},
      {"mm, units 2 keeps", 0, 2, kPrev},
      {"inches, settings in mm", 1, 0, 25400.0},
      {"inches, settings in inches", 1, 1, 1000.0},
      {"inches, units -1 keeps", 1, -1, kPrev},
      {"degrees keeps", 2, 0, kPrev},
      {"counts", 3, 0, 1.0},
      {"counts, any units", 3, 9, 1.0},
      {"velocity keeps", 4, 1, kPrev},
      {"mode 5 keeps", 5, 0, kPrev},
      {"mode -1 keeps", -1, 1, kPrev},
  };
  for (const Row& r : rows) EXPECT_DOUBLE_EQ(DroDivisor(r.mode, r.units, 1000.0, kPrev), r.expected) << r.label;
}

TEST(DroSourceTest, ReadoutText) {
  struct Row {
    const char* label;
    int32_t mode, raw, offset;
    double divisor;
    // Millimetres and inches show (raw - offset) / divisor in at least nine places with four
    // decimals: (1000 - 250) / 1000 is 0.7500. Counts show the raw value as eight digits with any
    // minus in front.
    const char* text;
  } rows[] = {
      {"mm", 0, 25400, 0, 1000.0, "  25.4000"},
      {"inches", 1, 25400, 0, 25400.0, "   1.0000"},
      {"mm from inch settings", 0, 2540, 0, 1000.0 * 0.03937007874015748, "  64.5160"},
      {"memory subtracted", 0, 1000, 250, 1000.0, "   0.7500"},
      {"negative", 1, -2540, 0, 1000.0, "  -2.5400"},
      {"single precision", 0, 123456789, 0, 1.0, "123456792.0000"},
      {"difference beyond 32 bits", 0, INT_MIN, INT_MAX, 1.0, "-4294967296.0000"},
      {"counts: no memory subtracted", 3, -12, 5, 1.0, "-00000012"},
      {"counts", 3, 12345, 0, 1.0, "00012345"},
      {"degrees", 2, 25400, 0, 1000.0, "--------"},
      {"velocity", 4, 25400, 0, 1000.0, "--------"},
      {"mode 7", 7, 25400, 0, 1000.0, "--------"},
      {"divisor 0", 0, 25400, 0, 0.0, "--------"},
      {"divisor -0", 1, 25400, 0, -0.0, "--------"},
      {"quotient beyond float", 0, 25400, 0, 1e-300, "--------"},
      {"zero over zero", 0, 0, 0, 0.0, "--------"},
  };
  // The large values pin down the arithmetic. INT_MIN - INT_MAX is -4294967295, which needs more
  // than 32 bits and then rounds to -4294967296 in single precision. 25400 / 1e-300 exceeds a
  // float's range and shows dashes, as a zero divisor does.
  for (const Row& r : rows) {
    EXPECT_EQ(DroReadoutText(DroReadoutFor(r.mode, r.raw, r.offset, r.divisor)), r.text) << r.label;
  }
}

}  // namespace
}  // namespace quarn::widgets
