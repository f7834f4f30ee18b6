/*
 * Fills an in-memory store with the port and axis switches of each case and compares the free
 * input and output pins computed from it with the expected counts.
 */
#include "settings/free_pins.h"

#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "settings/memory_settings.h"

namespace quarn::settings {
namespace {

// Pins left from what the ports page applied: five inputs and twelve
// outputs per port, two outputs per axis or spindle; only exactly 1 counts.
TEST(FreePins, CountTheAppliedPortsAndAxes) {
  using Values = std::vector<std::pair<const char*, int32_t>>;
  const Values xyz = {{"XAxisOn", 1}, {"YAxisOn", 1}, {"ZAxisOn", 1}};
  // With both ports and all seven consumers on, 24 outputs less 7 x 2 leave 10. In the last row
  // neither port counts and only A does, so the result is -2: the count may go below zero and is
  // not cut off there.
  const struct {
    const char* name;
    Values stored;
    int32_t inputs, outputs;
  } cases[] = {
      {"fresh store", {}, 0, 0},
      {"port 1 with X, Y, Z", {{"Port1On", 1}, {"XAxisOn", 1}, {"YAxisOn", 1}, {"ZAxisOn", 1}}, 5, 6},
      {"both ports, every axis and the spindle",
       {{"Port1On", 1},
        {"Port2On", 1},
        {"XAxisOn", 1},
        {"YAxisOn", 1},
        {"ZAxisOn", 1},
        {"AAxisOn", 1},
        {"BAxisOn", 1},
        {"CAxisOn", 1},
        {"SpindleControl", 1}},
       10,
       10},
      {"no port, X, Y, Z", xyz, 0, -6},
      {"port 2 only", {{"Port2On", 1}}, 5, 12},
      {"values other than 1 do not count",
       {{"Port1On", 2}, {"Port2On", -1}, {"XAxisOn", 2}, {"SpindleControl", 5}, {"AAxisOn", 1}},
       0,
       -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new store for each case, so that no switch carries over from the previous one.
    MemorySettings s;
    for (const auto& [key, value] : c.stored) s.WriteInt(key, value);
    EXPECT_EQ(FreeInputPins(s), c.inputs);
    EXPECT_EQ(FreeOutputPins(s), c.outputs);
  }
}

}  // namespace
}  // namespace quarn::settings
