// The shared block as the control writes it. Its map, field by field, is
// checked by static_asserts beside the layout in engine/engine_block.h.
#include "engine/engine_block.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace quarn::engine;

namespace {

TEST(EngineBlockMap, StartJogWritesItsParametersAndSetsJogActive) {
  alignas(8) std::array<uint8_t, kEngineBlockSize> bytes;
  bytes.fill(0xA5);
  auto expected = bytes;
  auto put = [&](size_t off, int32_t v) { std::memcpy(expected.data() + off, &v, 4); };
  const size_t y = 32796 + 72;  // the Y record
  put(y + 16, 300);
  put(y + 20, 900);
  put(y + 24, 25);
  put(y + 36, 1);
  expected[y + 30] = 0;  // no stop request
  expected[y + 32] = 1;  // jog active
  EngineBlock(bytes.data()).StartJog(1, 300, 900, 25, 1);
  EXPECT_TRUE(bytes == expected) << "a field other than the jog's was touched";
}

}  // namespace
