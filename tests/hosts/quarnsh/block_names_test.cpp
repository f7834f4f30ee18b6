/*
 * Holds the shell's field names for the engine block to fixed byte offsets and types. One
 * table-driven test looks names up and compares offset and type, and a second makes sure near
 * misses find nothing. The last walks the whole field list in order and proves that the names are
 * unique, the fields aligned, inside the block and free of overlap, and that lookup leads back to
 * the same entry. A layout change has to be made in these numbers too.
 */
#include "hosts/quarnsh/block_names.h"

#include <set>

#include <gtest/gtest.h>

#include "engine/engine_block.h"

namespace quarn::quarnsh {
namespace {

// Names against the numbers the driver reads them at, one or two of each
// record kind and of its first, last and odd-sized fields.
TEST(BlockNames, NamesStandForTheirOffsetAndType) {
  // Records repeat at a fixed stride, so a late record catches a wrong record size. s.stop-reason
  // lies six 32-byte records after x.stop-reason: 28688 + 192 + 29 = 28909. Likewise y.position is
  // 72 bytes after x.position, and encoder.3.abs is 2 * 104 after encoder.1.abs.
  const struct {
    const char* name;
    size_t offset;
    FieldType type;
  } cases[] = {
      {"port1.pins", 0, FieldType::U32},
      {"port2.pins", 4, FieldType::U32},
      {"ext.kind", 28672, FieldType::U32},
      {"ext.lease", 28676, FieldType::U32},
      {"ext.doorbell", 28680, FieldType::U32},
      {"ext.flags", 28684, FieldType::U32},
      {"x.step-distance", 28688, FieldType::I32},
      {"x.motion", 28694, FieldType::U8},
      {"x.homed", 28695, FieldType::U8},
      {"x.stop-reason", 28717, FieldType::U8},
      {"s.stop-reason", 28688 + 6 * 32 + 29, FieldType::U8},
      {"pulse-width", 32776, FieldType::I32},
      {"dir-pulse", 32780, FieldType::I32},
      {"configured", 32784, FieldType::U8},
      {"port1.on", 32789, FieldType::U8},
      {"port2.address", 32794, FieldType::U16},
      {"x.position", 32796, FieldType::I32},
      {"x.speed", 32808, FieldType::I32},
      {"x.driver-28", 32824, FieldType::U16},
      {"x.jog-stop", 32826, FieldType::U8},
      {"x.jog-active", 32828, FieldType::U8},
      {"x.jog-dir", 32832, FieldType::I32},
      {"x.memory-0", 32836, FieldType::I32},
      {"x.memory-5", 32856, FieldType::I32},
      {"x.color", 32864, FieldType::U32},
      {"y.position", 32868, FieldType::I32},
      {"s.on", 32796 + 6 * 72 + 31, FieldType::U8},
      {"in.x-limit-plus.active", 33300, FieldType::U8},
      {"in.x-limit-plus.level", 33308, FieldType::U8},
      {"in.emergency.active", 33600, FieldType::U8},
      {"in.emergency.driver-4", 33604, FieldType::U32},
      {"out.digitize-trigger.active", 33612, FieldType::U8},
      {"out.enable-1.state", 33621, FieldType::U8},
      {"out.enable-6.state", 33646, FieldType::U8},
      {"out.extern-3.state", 33661, FieldType::U8},
      {"encoder.1.enabled", 33664, FieldType::U8},
      {"encoder.1.driver-21", 33685, FieldType::U8},
      {"encoder.1.abs", 33688, FieldType::I32},
      {"encoder.1.memory-15", 33756, FieldType::I32},
      {"encoder.3.abs", 33896, FieldType::I32},
      {"encoder.3.color", 33972, FieldType::U32},
      {"heartbeat", 33984, FieldType::U32},
      {"time-fill-busy", 33997, FieldType::U8},
      {"load-done", 33998, FieldType::U8},
      {"estop", 33999, FieldType::U8},
  };
  for (const auto& c : cases) {
    // A null result means an unknown name; the test has to stop there, since the next checks read
    // through the pointer.
    const NamedField* f = FindBlockField(c.name);
    ASSERT_TRUE(f) << c.name;
    EXPECT_EQ(f->offset, c.offset) << c.name;
    EXPECT_EQ(f->type, c.type) << c.name;
  }
}

TEST(BlockNames, OnlyWholeNamesAreFields) {
  // Matching is exact: case, stray spaces, an index one past the end (memory-6, encoder.4), a bare
  // record name and a plain offset such as 33999 all find nothing.
  for (const char* name :
       {"", "x", "x.", ".position", "X.position", "x.position ", "x.memory-6", "encoder.0.abs", "encoder.4.abs",
        "in.x-limit-plus", "in.emergency", "out.enable-7.state", "spindle.on", "33999", "ext"})
    EXPECT_FALSE(FindBlockField(name)) << '"' << name << '"';
}

// What makes a name safe to write through: it is the only one for its
// bytes, and its field lies aligned inside the block.
TEST(BlockNames, EveryFieldIsInsideTheBlockAlignedAndAlone) {
  const std::vector<NamedField>& fields = BlockFields();
  // Without a floor on the count, an empty or cut-off list would pass the loop below.
  ASSERT_GT(fields.size(), 400u);
  std::set<std::string> names;
  size_t end = 0;  // of the previous field, in block order
  for (const NamedField& f : fields) {
    const size_t size = FieldSize(f.type);
    EXPECT_TRUE(names.insert(f.name).second) << "twice: " << f.name;
    EXPECT_EQ(f.offset % size, 0u) << f.name;
    EXPECT_LE(f.offset + size, engine::kEngineBlockSize) << f.name;
    // Needs the list sorted by offset. Gaps are allowed, overlaps are not: port1.pins ends at 4,
    // and port2.pins may start right there.
    EXPECT_GE(f.offset, end) << f.name << " overlaps the field before it";
    end = f.offset + size;
    // Compares addresses, so the lookup must return the list's own entry and not a copy.
    EXPECT_EQ(FindBlockField(f.name), &f) << f.name;
  }
}

}  // namespace
}  // namespace quarn::quarnsh
