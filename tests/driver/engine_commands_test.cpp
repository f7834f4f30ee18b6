// The command socket's lines: parsed into what they do to the simulated
// inputs, or refused with one line that names what was wrong.
#include "driver/engine_commands.h"

#include <gtest/gtest.h>

#include <string>

namespace quarn::driver {
namespace {

using Kind = EngineCommand::Kind;

// The port and pin stay 0, as the parser must leave them for a signal: the tests compare the whole
// command. An empty value stands for the word "none".
EngineCommand Signal(int entry, std::optional<bool> value) { return {Kind::Signal, entry, 0, 0, value}; }
// Port and pin are given as typed, counted from 1, and the entry stays 0.
EngineCommand Pin(int port, int pin, std::optional<bool> value) { return {Kind::Pin, 0, port, pin, value}; }

struct GoodCase {
  const char* label;
  const char* line;
  EngineCommand command;
};

// Lines that must parse, among them the ends of each range: entries 0 and 25, ports 1 and 2, pins
// 1 and 25.
class GoodLines : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodLines, ParseToTheirAction) {
  const ParsedEngineCommand p = ParseEngineCommand(GetParam().line);
  // An empty error is the sign of success; the command is compared only after that.
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.command, GetParam().command);
}

// The ports and pins expected here are the numbers on the line; the shift to an index from 0 shows
// only in the SimInputs snapshot. Blanks and tabs may repeat between words, and a line end may
// close the line.
INSTANTIATE_TEST_SUITE_P(
    EngineCommands, GoodLines,
    ::testing::Values(GoodCase{"FirstSignalActive", "input x-limit-plus 1", Signal(0, true)},
                      GoodCase{"LastSignalInactive", "input emergency 0", Signal(25, false)},
                      GoodCase{"SignalBackToTheSimulation", "input x-home none", Signal(2, std::nullopt)},
                      // Entry order as the loader's table: C's home is 17, activation 1 follows.
                      GoodCase{"CHomeIsEntry17", "input c-home 1", Signal(17, true)},
                      GoodCase{"OverrideIsEntry24", "input limits-override 1", Signal(24, true)},
                      GoodCase{"PinLow", "pin 1 10 0", Pin(1, 10, false)},
                      GoodCase{"PinBackToTheSimulation", "pin 2 13 none", Pin(2, 13, std::nullopt)},
                      GoodCase{"LowestPin", "pin 1 1 1", Pin(1, 1, true)},
                      GoodCase{"HighestPin", "pin 2 25 1", Pin(2, 25, true)},
                      GoodCase{"BlanksTabsAndALineEnd", "  pin\t1  2 1\r\n", Pin(1, 2, true)}),
    [](const ::testing::TestParamInfo<GoodCase>& info) { return info.param.label; });

struct BadCase {
  const char* label;
  // A std::string, not a char pointer, because one line holds a NUL: "input emergency" is 15
  // characters, the NUL 1 and " 1" 2, hence the length of 18 given there. A pointer would end the
  // line at the NUL.
  std::string line;
  const char* error;
};

class BadLines : public ::testing::TestWithParam<BadCase> {};

// Only the error is compared; what the command holds after a refusal is not fixed by these tests.
TEST_P(BadLines, AreRefusedWithTheirReason) { EXPECT_EQ(ParseEngineCommand(GetParam().line).error, GetParam().error); }

// The whole text is compared, so a change of wording in the parser must be made here too. Numbers
// are plain decimal digits: a sign, a hex prefix or a value too large for an int gets the same
// range error as 0 or 26. A line end that may close a good line is refused between two commands.
INSTANTIATE_TEST_SUITE_P(
    EngineCommands, BadLines,
    ::testing::Values(
        BadCase{"Empty", "", "empty command (input <signal> 0|1|none or pin <port> <pin> 0|1|none)"},
        BadCase{"OnlyBlanks", " \t\n", "empty command (input <signal> 0|1|none or pin <port> <pin> 0|1|none)"},
        BadCase{"UnknownCommand", "set x 1",
                "unknown command \"set\" (input <signal> 0|1|none or pin <port> <pin> 0|1|none)"},
        BadCase{"CommandsAreLowerCase", "INPUT x-home 1",
                "unknown command \"INPUT\" (input <signal> 0|1|none or pin <port> <pin> 0|1|none)"},
        BadCase{"UnknownSignal", "input x-limit 1", "unknown signal \"x-limit\""},
        BadCase{"SignalNamesAreLowerCase", "input Emergency 1", "unknown signal \"Emergency\""},
        BadCase{"SignalWithoutValue", "input emergency", "usage: input <signal> 0|1|none"},
        BadCase{"SignalWithAWordTooMany", "input emergency 1 1", "usage: input <signal> 0|1|none"},
        BadCase{"SignalValueTwo", "input emergency 2", "value \"2\" is not 0, 1 or none"},
        BadCase{"SignalValueWord", "input emergency on", "value \"on\" is not 0, 1 or none"},
        BadCase{"PinWithoutValue", "pin 1 10", "usage: pin <port> <pin> 0|1|none"},
        BadCase{"PortZero", "pin 0 10 1", "port \"0\" is not 1 to 2"},
        BadCase{"PortThree", "pin 3 10 1", "port \"3\" is not 1 to 2"},
        BadCase{"PortNegative", "pin -1 10 1", "port \"-1\" is not 1 to 2"},
        BadCase{"PortWithASign", "pin +1 10 1", "port \"+1\" is not 1 to 2"},
        BadCase{"PortBeyondInt", "pin 99999999999 10 1", "port \"99999999999\" is not 1 to 2"},
        BadCase{"PinZero", "pin 1 0 1", "pin \"0\" is not 1 to 25"},
        BadCase{"Pin26", "pin 1 26 1", "pin \"26\" is not 1 to 25"},
        BadCase{"PinHex", "pin 1 0x2 1", "pin \"0x2\" is not 1 to 25"},
        BadCase{"PinValue", "pin 1 10 high", "value \"high\" is not 0, 1 or none"},
        // A reply quotes the words back: no control byte may reach it.
        BadCase{"TwoLines", "input emergency 1\ninput x-home 1", "the command holds a control character"},
        BadCase{"NulInside", std::string("input emergency\0 1", 18), "the command holds a control character"},
        BadCase{"Escape", "input \x1b[2J 1", "the command holds a control character"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return info.param.label; });

// Runs lines through to the inputs: two good ones, two bad ones, then "none" to undo the good
// ones.
TEST(EngineCommands, AnswerAppliesAGoodLineAndLeavesTheInputsAloneOnABadOne) {
  SimInputs inputs;
  EXPECT_EQ(AnswerEngineCommand("input y-limit-minus 1", inputs), "ok");
  EXPECT_EQ(AnswerEngineCommand("pin 2 13 0", inputs), "ok");
  EXPECT_EQ(AnswerEngineCommand("pin 2 26 1", inputs), "error: pin \"26\" is not 1 to 25");
  // Aimed at the signal already set to 1, so a refused line that cleared or changed it would show
  // in signal[4].
  EXPECT_EQ(AnswerEngineCommand("input y-limit-minus maybe", inputs), "error: value \"maybe\" is not 0, 1 or none");
  SimInputs::Snapshot s = inputs.Read();
  EXPECT_EQ(s.signal[4], 1);
  // Port 2 is index 1, while pin 13 keeps its number.
  EXPECT_EQ(s.pin[1][13], 0);
  // Every signal but entry 4 must still be -1, so a line that touched a neighbouring entry would
  // be caught.
  for (int e = 0; e < engine::input::kCount; ++e) {
    if (e == 4) continue;
    EXPECT_EQ(s.signal[size_t(e)], -1) << "entry " << e;
  }

  EXPECT_EQ(AnswerEngineCommand("input y-limit-minus none", inputs), "ok");
  EXPECT_EQ(AnswerEngineCommand("pin 2 13 none", inputs), "ok");
  // Read again, because s still holds the state from before the two "none" lines; both inputs must
  // now be back at -1.
  s = inputs.Read();
  EXPECT_EQ(s.signal[4], -1);
  EXPECT_EQ(s.pin[1][13], -1);
}

}  // namespace
}  // namespace quarn::driver
