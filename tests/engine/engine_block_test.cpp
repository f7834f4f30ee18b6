// The shared block's map, field by field, as the driver reads it: every
// named offset against its published number.
#include "engine/engine_block.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace quarn::engine;

namespace {

struct Place {
  const char* field;
  size_t offset;
  size_t expected;
};

TEST(EngineBlockMap, EveryFieldSitsAtItsOffset) {
  const Place places[] = {
      {"pulse width", block::kPulseWidth, 32776},
      {"direction set-up", block::kDirPulse, 32780},
      {"configured", block::kConfigured, 32784},
      {"port 1 on", block::kPort1On, 32789},
      {"port 2 on", block::kPort2On, 32790},
      {"port 1 address", block::kPort1Address, 32792},
      {"port 2 address", block::kPort2Address, 32794},
      {"heartbeat", block::kHeartbeat, 33984},
      {"time fill busy", block::kTimeFillBusy, 33997},
      {"load done", block::kLoadDone, 33998},
      {"emergency", block::kEmergency, 33999},
      {"time fill status", kTimeFillStatus, 127996},
      // The X record, field by field.
      {"X position", AxisField(0, axis::kPosition), 32796},
      {"X step pin", AxisField(0, axis::kStepPin), 32800},
      {"X direction pin", AxisField(0, axis::kDirPin), 32801},
      {"X step port", AxisField(0, axis::kStepPort), 32802},
      {"X direction port", AxisField(0, axis::kDirPort), 32803},
      {"X step negated", AxisField(0, axis::kStepNeg), 32804},
      {"X direction negated", AxisField(0, axis::kDirNeg), 32805},
      {"X +12", AxisField(0, axis::kDriver12), 32808},
      {"X jog speed", AxisField(0, axis::kJogSpeed), 32812},
      {"X jog target", AxisField(0, axis::kJogTarget), 32816},
      {"X jog acceleration", AxisField(0, axis::kJogAccel), 32820},
      {"X +28", AxisField(0, axis::kDriver28), 32824},
      {"X jog stop", AxisField(0, axis::kJogStop), 32826},
      {"X on", AxisField(0, axis::kOn), 32827},
      {"X jog active", AxisField(0, axis::kJogActive), 32828},
      {"X jog direction", AxisField(0, axis::kJogDir), 32832},
      {"X memory 0", AxisMemory(0, 0), 32836},
      {"X memory 5", AxisMemory(0, 5), 32856},
      {"X active memory", AxisField(0, axis::kActiveMemory), 32860},
      {"X colour", AxisField(0, axis::kColor), 32864},
      {"spindle on", AxisField(axis::kSpindle, axis::kOn), 32796 + 6 * 72 + 31},
      // Inputs and outputs.
      {"first input", InputField(0, input::kActive), 33300},
      {"emergency input active", InputField(input::kEmergencyEntry, input::kActive), 33600},
      {"emergency input pin", InputField(input::kEmergencyEntry, input::kPin), 33601},
      {"emergency input port", InputField(input::kEmergencyEntry, input::kPort), 33602},
      {"emergency input negated", InputField(input::kEmergencyEntry, input::kNeg), 33603},
      {"emergency input +4", InputField(input::kEmergencyEntry, input::kDriver4), 33604},
      {"emergency input +8", InputField(input::kEmergencyEntry, input::kDriver8), 33608},
      {"digitize output", OutputField(0, output::kActive), 33612},
      {"enable 1 state", OutputField(output::kFirstEnable, output::kState), 33621},
      {"enable 6 state", OutputField(output::kLastEnable, output::kState), 33646},
      {"last output state", OutputField(output::kCount - 1, output::kState), 33661},
      // Encoders: record 0 is encoder 1 of the settings.
      {"encoder 1 enabled", EncoderField(0, encoder::kEnabled), 33664},
      {"encoder 1 pin A", EncoderField(0, encoder::kPinA), 33668},
      {"encoder 1 pin B", EncoderField(0, encoder::kPinB), 33672},
      {"encoder 1 port A", EncoderField(0, encoder::kPortA), 33676},
      {"encoder 1 port B", EncoderField(0, encoder::kPortB), 33680},
      {"encoder 1 +20", EncoderField(0, encoder::kDriver20), 33684},
      {"encoder 1 +21", EncoderField(0, encoder::kDriver21), 33685},
      {"encoder 1 ABS", EncoderField(0, encoder::kAbs), 33688},
      {"encoder 1 INC", EncoderField(0, encoder::kInc), 33692},
      {"encoder 1 memory 0", EncoderMemory(0, 0), 33696},
      {"encoder 1 memory 15", EncoderMemory(0, 15), 33756},
      {"encoder 1 active memory", EncoderField(0, encoder::kActiveMemory), 33760},
      {"encoder 1 colour", EncoderField(0, encoder::kColor), 33764},
      {"encoder 3 ABS", EncoderField(2, encoder::kAbs), 33896},
      {"encoder 3 colour", EncoderField(2, encoder::kColor), 33972},
  };
  for (const Place& p : places) EXPECT_EQ(p.offset, p.expected) << p.field;
  EXPECT_EQ(kEngineBlockSize, 34048u);
  EXPECT_EQ(kTimeFillSize, 128000u);
}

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
