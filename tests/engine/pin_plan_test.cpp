// The pin plan the sheet checks and quarn-hal wires: read as the loader
// reads the settings, and refused with one exact line per fault, naming
// each signal as the operator's pages do.
#include "engine/pin_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/config_loader.h"
#include "engine/engine_block.h"
#include "tests/driver/hal_settings_fixture.h"

namespace quarn::engine {
namespace {

namespace eb = quarn::engine;
using driver::test::Conf;
using Lines = std::vector<std::string>;

// One row of the table: the overrides are laid over the fixture, so a row states only what differs
// from a known configuration.
struct Refusal {
  // Also becomes the test's name, once its other characters are replaced by underscores.
  const char* what;
  const char* fixture;                                         // "" for an empty store
  std::vector<std::pair<std::string, std::string>> overrides;  // "" removes the key
  // What the check must return, in this order; empty means the plan passes.
  Lines lines;
};

class Refusals : public ::testing::TestWithParam<Refusal> {};

// Whole vectors are compared, so an extra line, a missing one, another order or a changed word
// fails the row. Anyone rewording a message has to change the rows that quote it.
TEST_P(Refusals, OneExactLinePerFault) {
  const Refusal& c = GetParam();
  // The check sees the plan and not the settings. The plan therefore has to carry what the
  // messages quote, such as the key and raw text of a value that is no number, and a pin like 258
  // uncut.
  EXPECT_EQ(CheckPinPlan(ReadPinPlan(Conf(c.fixture, c.overrides))), c.lines);
}

// Shared outputs are reported pair by pair, so three on pin 3 give three lines. Inputs may share a
// pin, except limits of two axes and encoder channels. A signal on a port that does not exist gets
// no second line about its pin: the unset emergency input reads port 0 and pin 0 but reports the
// port alone. A value that is no number likewise silences the lines that would follow from it,
// such as the missing port or axis. A custom address counts only if the port is on and its address
// setting is 3; 255 is then one below the lowest, 0x100 = 256.
INSTANTIATE_TEST_SUITE_P(
    PinPlan, Refusals,
    ::testing::Values(
        Refusal{"the fixtures pass", "default.conf", {}, {}},
        Refusal{"two inputs share a pin", "default.conf", {{"HomeX", "1"}, {"HomeXPin", "11"}}, {}},
        // Both switches of one axis in series on one pin are one chain; two axes' are not.
        Refusal{"one axis's two limits on one pin",
                "default.conf",
                {{"LimitXPlus", "1"}, {"LimitXPlusPin", "11"}, {"LimitXPlusPort", "1"}, {"LimitXPlusNeg", "1"}},
                {}},
        Refusal{"two axes' limits on one pin",
                "default.conf",
                {{"LimitYMinusPin", "11"}},
                {"port 1 pin 11: Limit X -- and Limit Y -- are limits of two axes on one pin"}},
        Refusal{"two outputs on one pin",
                "default.conf",
                {{"YStepPin", "3"}, {"Enable1Pin", "3"}},
                {"port 1 pin 3: X Axis Step and Y Axis Step are both outputs",
                 "port 1 pin 3: X Axis Step and Enable line 1 are both outputs",
                 "port 1 pin 3: Y Axis Step and Enable line 1 are both outputs"}},
        Refusal{"an output on an input pin",
                "default.conf",
                {{"XStepPin", "10"}, {"Extern2Pin", "15"}},
                {"port 1 pin 10: X Axis Step is an output on an input pin (10 to 13, 15)",
                 "port 1 pin 15: External Activation Pulse 2 is an output on an input pin (10 to 13, 15)"}},
        Refusal{"an input on an output pin",
                "default.conf",
                {{"LimitXMinusPin", "3"}, {"EmergencyPin", "14"}},
                {"port 1 pin 3: Limit X -- is an input on an output pin (1 to 9, 14, 16, 17)",
                 "port 1 pin 14: Emergency Stop is an input on an output pin (1 to 9, 14, 16, 17)"}},
        Refusal{"pins that do not exist",
                "default.conf",
                // 258 would reach the block as pin 2.
                {{"XStepPin", "258"}, {"YDirPin", "0"}, {"LimitZPlusPin", "18"}, {"EmergencyPin", "-1"}},
                {"X Axis Step: pin 258 does not exist on a port (1 to 17); set the X Axis Step port and pin on the "
                 "output pins page",
                 "Y Axis Direction: pin 0 does not exist on a port (1 to 17); set the Y Axis Direction port and pin on "
                 "the output pins page",
                 "Limit Z ++: pin 18 does not exist on a port (1 to 17); set the Limit Z ++ port and pin on the input "
                 "pins page",
                 "Emergency Stop: pin -1 does not exist on a port (1 to 17); set the Emergency Stop port and pin on "
                 "the input pins page"}},
        Refusal{"a port that is off or does not exist",
                "default.conf",
                {{"XStepPort", "2"}, {"XDirPort", "3"}, {"EmergencyPort", "0"}},
                {"X Axis Step: port 2 is not enabled",
                 "X Axis Direction: port 3 does not exist (1 or 2); set the X Axis Direction port and pin on the "
                 "output pins page",
                 "Emergency Stop: port 0 does not exist (1 or 2); set the Emergency Stop port and pin on the input "
                 "pins page"}},
        // The input pins page never applied: its keys are absent, and the
        // emergency input, always used, reads port 0 and pin 0.
        Refusal{"the emergency input never set",
                "default.conf",
                {{"EmergencyPort", ""}, {"EmergencyPin", ""}, {"EmergencyNeg", ""}},
                {"Emergency Stop: port 0 does not exist (1 or 2); set the Emergency Stop port and pin on the input "
                 "pins page"}},
        Refusal{"an encoder never set",
                "default.conf",
                {{"Encoder2", "1"}},
                {"Encoder #2 Quadrature #1: port 0 does not exist (1 or 2); set the Encoder #2 Quadrature #1 port and "
                 "pin on the encoder pins page",
                 "Encoder #2 Quadrature #2: port 0 does not exist (1 or 2); set the Encoder #2 Quadrature #2 port and "
                 "pin on the encoder pins page"}},
        Refusal{"an encoder channel shared",
                "encoders.conf",
                {{"Encoder3PinA", "10"}, {"Encoder3PinB", "13"}},
                {"port 1 pin 10: Encoder #3 Quadrature #1 is shared with Emergency Stop",
                 "port 1 pin 13: Encoder #3 Quadrature #2 is shared with Encoder #1 Quadrature #2"}},
        Refusal{"an encoder on an output pin",
                "encoders.conf",
                {{"Encoder1PinA", "3"}},
                {"port 1 pin 3: Encoder #1 Quadrature #1 is an input on an output pin (1 to 9, 14, 16, 17)"}},
        Refusal{"no port enabled",
                "default.conf",
                {{"Port1On", "0"}},
                {"no port is enabled (Port1On, Port2On); enable a port on the ports page"}},
        Refusal{"an empty store", "", {}, {"no port is enabled (Port1On, Port2On); enable a port on the ports page"}},
        Refusal{"every axis off",
                "default.conf",
                {{"XAxisOn", "0"}, {"YAxisOn", "0"}, {"ZAxisOn", ""}},
                {"no axis is switched on (XAxisOn to CAxisOn, SpindleControl)"}},
        Refusal{"a port address outside the table",
                "default.conf",
                {{"Port1Address", "-1"}},
                {"Port1Address: -1 names no port address (0 to 3)"}},
        Refusal{"another address that was never typed",
                "default.conf",
                {{"Port1Address", "3"}},
                {"Port1CustomAddress: 0 is no port address (0x100 to 0xFFFF); type port 1's address on the ports "
                 "page"}},
        Refusal{"another address below the range",
                "default.conf",
                {{"Port1Address", "3"}, {"Port1CustomAddress", "255"}},
                {"Port1CustomAddress: 255 is no port address (0x100 to 0xFFFF); type port 1's address on the ports "
                 "page"}},
        Refusal{"another address written in hexadecimal by hand",
                "default.conf",
                {{"Port1Address", "3"}, {"Port1CustomAddress", "0xD010"}},
                {"Port1CustomAddress: \"0xD010\" is not a number"}},
        Refusal{"another address on a port that is off",
                "default.conf",
                {{"Port2Address", "3"}, {"Port2CustomAddress", "70000"}},
                {}},
        Refusal{"values that are not numbers",
                "default.conf",
                {{"XStepPin", "three"}, {"Port1On", "1.0"}, {"EmergencyNeg", " "}},
                // Port 1 reads as off, but the line about its key says why.
                {"Port1On: \"1.0\" is not a number", "XStepPin: \"three\" is not a number",
                 "EmergencyNeg: \" \" is not a number"}},
        Refusal{"a pin that is not a number has its own line only",
                "default.conf",
                {{"XStepPin", "three"}, {"HomeXPort", "x"}, {"HomeX", "1"}, {"YAxisOn", "on"}},
                {"XStepPin: \"three\" is not a number", "YAxisOn: \"on\" is not a number",
                 "HomeXPort: \"x\" is not a number"}},
        Refusal{"an axis key that is not a number leaves out the no-axis line",
                "default.conf",
                {{"XAxisOn", "yes"}, {"YAxisOn", "0"}, {"ZAxisOn", "0"}},
                {"XAxisOn: \"yes\" is not a number"}}),
    [](const auto& info) {
      // Googletest wants names without spaces or punctuation and without duplicates: "two inputs
      // share a pin" becomes two_inputs_share_a_pin. Two descriptions that differ only in
      // punctuation would collide.
      std::string name = info.param.what;
      // The cast below matters because isalnum is undefined for a negative char.
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// The plan holds what the loader puts into the block, for every fixture.
TEST(PinPlan, ReadsWhatTheLoaderLoads) {
  // Each fixture is loaded and read afresh, and the trace names the one at fault when a comparison
  // fails.
  for (const char* fixture : {"default.conf", "two_ports.conf", "active_low.conf", "encoders.conf"}) {
    SCOPED_TRACE(fixture);
    // A switch value that is neither 0 nor 1, so plan and loader also have to agree on how to read
    // such a number.
    const settings::MemorySettings s = Conf(fixture, {{"ZAxisOn", "2"}});
    // The vector starts zeroed, so a field the loader leaves alone reads as 0 or off. It must
    // outlive the block and keep its size, since the block works on its memory.
    std::vector<uint8_t> bytes(eb::kEngineBlockSize + 8);
    const eb::EngineBlock block(bytes.data());
    // The loader has to run before the comparisons, which read what it put into the block. None of
    // the fields compared below is a rate or a time, so they do not look at the effect of the
    // clock value.
    eb::ConfigLoader(s, block, /*clockHz=*/1'000'000'000);
    // Read from the same settings and not from the block, so the two readings are independent
    // until they are compared.
    const PinPlan plan = ReadPinPlan(s);
    // Ports count from 0 in the plan and from 1 in the keys. Comparing with 1 makes a bool of the
    // block's byte, and a byte holding 2 would count as off.
    EXPECT_EQ(plan.ports[0].on, block.Byte(eb::block::kPort1On) == 1);
    EXPECT_EQ(plan.ports[1].on, block.Byte(eb::block::kPort2On) == 1);
    for (int a = 0; a < eb::axis::kCount; ++a) {
      // Compared before the skip below, so the switch is checked for the spindle and for axes that
      // are off as well.
      EXPECT_EQ(plan.axes[size_t(a)].on, block.Byte(eb::AxisField(a, eb::axis::kOn)) == 1) << a;
      // Pins are compared only for linear or rotary axes that are on; for the others the plan and
      // the block may differ here without failing the test.
      if (a == eb::axis::kSpindle || !plan.axes[size_t(a)].on) continue;
      const auto& axis = plan.axes[size_t(a)];
      // The block keeps an axis pin in one byte and the plan does not, so the two can agree only
      // for values up to 255.
      EXPECT_EQ(axis.step.pin, block.Byte(eb::AxisField(a, eb::axis::kStepPin)));
      EXPECT_EQ(axis.step.port, block.Byte(eb::AxisField(a, eb::axis::kStepPort)));
      EXPECT_EQ(axis.step.negated, block.Byte(eb::AxisField(a, eb::axis::kStepNeg)) == 1);
      EXPECT_EQ(axis.dir.pin, block.Byte(eb::AxisField(a, eb::axis::kDirPin)));
      EXPECT_EQ(axis.dir.negated, block.Byte(eb::AxisField(a, eb::axis::kDirNeg)) == 1);
    }
    for (int n = 0; n < eb::input::kCount; ++n) {
      const auto& in = plan.inputs[size_t(n)];
      // Inputs have no skip for unused ones, unlike the axes: the pin and polarity the plan holds
      // for an unused input must match the block too.
      EXPECT_EQ(in.used, block.Byte(eb::InputField(n, eb::input::kActive)) == 1) << n;
      EXPECT_EQ(in.pin.pin, block.Byte(eb::InputField(n, eb::input::kPin))) << n;
      EXPECT_EQ(in.pin.negated, block.Byte(eb::InputField(n, eb::input::kNeg)) == 1) << n;
    }
    for (int n = 0; n < eb::output::kCount; ++n) {
      const auto& out = plan.outputs[size_t(n)];
      // Outputs follow the same rule as inputs, with unused ones compared in full.
      EXPECT_EQ(out.used, block.Byte(eb::OutputField(n, eb::output::kActive)) == 1) << n;
      EXPECT_EQ(out.pin.pin, block.Byte(eb::OutputField(n, eb::output::kPin))) << n;
      EXPECT_EQ(out.pin.negated, block.Byte(eb::OutputField(n, eb::output::kNeg)) == 1) << n;
    }
    for (int e = 0; e < eb::encoder::kCount; ++e) {
      const auto& enc = plan.encoders[size_t(e)];
      EXPECT_EQ(enc.used, block.Byte(eb::EncoderField(e, eb::encoder::kEnabled)) == 1) << e;
      // Encoder pins and ports are read from the block as 32-bit fields, where axes, inputs and
      // outputs use single bytes. Reading them with Byte would look at only a part of the field.
      EXPECT_EQ(enc.a.pin, block.I32(eb::EncoderField(e, eb::encoder::kPinA))) << e;
      EXPECT_EQ(enc.b.port, block.I32(eb::EncoderField(e, eb::encoder::kPortB))) << e;
    }
  }
}

}  // namespace
}  // namespace quarn::engine
