// The command line of quarn-engine and the request log's lines.
#include "driver/engine_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "driver/request_log.h"
#include "tests/support/files.h"

namespace quarn::driver {
namespace {

// Feeds the option parser, the request-code parser and the log writer within this process and
// compares the results by value; no engine is started. A parse gives back options together with an
// error string, and an empty error means success, so a test reads the error before it relies on
// the options. The log tests first format single entries, then write to a real file that two logs
// open one after the other.
ParsedOptions Parse(const std::vector<std::string_view>& args) { return ParseEngineOptions(args); }

TEST(EngineOptions, DefaultsWithoutArguments) {
  const ParsedOptions p = Parse({});
  ASSERT_EQ(p.error, "");
  EXPECT_FALSE(p.options.deviceDir.has_value());
  EXPECT_EQ(p.options.name, "engine0");
  EXPECT_FALSE(p.options.refuseStart);
  EXPECT_TRUE(p.options.heartbeat);
  EXPECT_TRUE(p.options.fail.empty());
  EXPECT_TRUE(p.options.pending.empty());
  EXPECT_FALSE(p.options.exitAfterSeconds.has_value());
  EXPECT_FALSE(p.options.logFile.has_value());
  EXPECT_FALSE(p.options.clockHz.has_value());
  EXPECT_FALSE(p.options.idlePeriodMs.has_value());
}

TEST(EngineOptions, EveryOptionInBothForms) {
  // Values come both as a separate argument and after an equals sign. Codes may be hex, with
  // either case of prefix and digits, or decimal: 2236436 is 0x222000 + 20, thus 0x222014.
  const ParsedOptions p = Parse({"--device-dir", "/tmp/d", "--name=engine1", "--refuse-start", "--fail", "0x222000",
                                 "--fail=2236436", "--pending", "0X22208c", "--no-heartbeat", "--exit-after", "0.5",
                                 "--log=/tmp/e.log", "--clock-mhz", "2000", "--idle-period=1000"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.deviceDir, "/tmp/d");
  EXPECT_EQ(p.options.name, "engine1");
  EXPECT_TRUE(p.options.refuseStart);
  // A repeated --fail adds to the list in the order given instead of replacing the earlier code.
  EXPECT_EQ(p.options.fail, (std::vector<uint32_t>{0x222000, 0x222014}));
  EXPECT_EQ(p.options.pending, (std::vector<uint32_t>{0x22208C}));
  EXPECT_FALSE(p.options.heartbeat);
  EXPECT_DOUBLE_EQ(*p.options.exitAfterSeconds, 0.5);
  EXPECT_EQ(p.options.logFile, "/tmp/e.log");
  EXPECT_EQ(p.options.clockHz, 2000000000);
  EXPECT_EQ(p.options.idlePeriodMs, 1000);
}

TEST(EngineOptions, BadCommandLines) {
  // Each row must fail by itself, so a row holds one mistake; with two, either could hide that the
  // other is no longer caught.
  const std::vector<std::vector<std::string_view>> bad = {
      {"--frobnicate"},
      {"engine0"},
      {"--fail"},                 // value missing
      {"--fail", "0x"},           // no digits
      {"--fail", "0x1FFFFFFFF"},  // beyond 32 bits
      {"--fail", "-1"},
      {"--pending", "12abc"},
      {"--fail", " 0x222000"},
      {"--name", "../x"},  // a name, never a path
      {"--name", "a/b"},
      {"--name", ".."},
      {"--name="},
      {"--device-dir", ""},
      {"--log="},
      {"--exit-after", "-1"},
      {"--exit-after", "1e3"},
      {"--exit-after", "nan"},
      {"--exit-after", "."},
      {"--exit-after", "9999999"},
      {"--clock-mhz", "0"},
      {"--clock-mhz", "0x10"},
      {"--refuse-start=1"},  // a flag takes no value
      {"--idle-period", "0"},
      {"--idle-period", "1001"},  // the heartbeat watch's 1.1 s
      {"--idle-period", "-5"},
      {"--idle-period", "0x10"},
  };
  for (const auto& args : bad) {
    std::string line;
    for (auto a : args) line += std::string(a) + " ";
    // Only the presence of an error is checked here, not its wording; the joined arguments tell
    // which row was accepted.
    EXPECT_NE(Parse(args).error, "") << line;
  }
}

// The simulated switches: each refusal names what is wrong in one line.
TEST(EngineOptions, SimulatedSwitches) {
  const ParsedOptions p = Parse({"--limits", "X=-1000:2000", "--limits=z=0:+5", "--home", "X=-500", "--home=C=7"});
  ASSERT_EQ(p.error, "");
  // The arrays follow the order X, Y, Z, A, B, C, so X is 0, Z is 2 and C is 5. The assertion ends
  // the test before an empty limit for X would be dereferenced.
  ASSERT_TRUE(p.options.switches.limits[0]);
  EXPECT_EQ(p.options.switches.limits[0]->min, -1000);
  EXPECT_EQ(p.options.switches.limits[0]->max, 2000);
  EXPECT_EQ(p.options.switches.limits[2]->max, 5) << "lower case and a plus sign";
  EXPECT_FALSE(p.options.switches.limits[1]);
  EXPECT_EQ(p.options.switches.home[0], -500);
  EXPECT_EQ(p.options.switches.home[5], 7);

  // The exact text is compared, so the rows also fix which message is chosen: a bound beyond 32
  // bits gives the same one as a bound that is no number, and equal bounds count as MIN not below
  // MAX.
  const struct {
    std::vector<std::string_view> args;
    const char* error;
  } bad[] = {
      {{"--limits", "X=2000:-1000"}, "--limits: MIN is not below MAX: X=2000:-1000"},
      {{"--limits", "X=5:5"}, "--limits: MIN is not below MAX: X=5:5"},
      {{"--limits", "Q=0:1"}, "--limits: unknown axis Q (X, Y, Z, A, B or C)"},
      {{"--limits", "S=0:1"}, "--limits: unknown axis S (X, Y, Z, A, B or C)"},
      {{"--limits", "X=0"}, "--limits: not MIN:MAX in steps: X=0"},
      {{"--limits", "X=a:1"}, "--limits: not MIN:MAX in steps: X=a:1"},
      {{"--limits", "X=0:99999999999"}, "--limits: not MIN:MAX in steps: X=0:99999999999"},
      {{"--limits", "0:1"}, "--limits needs AXIS=...: 0:1"},
      {{"--home", "Y=1.5"}, "--home: not a position in steps: Y=1.5"},
      {{"--home", "XY=1"}, "--home: unknown axis XY (X, Y, Z, A, B or C)"},
  };
  for (const auto& b : bad) EXPECT_EQ(Parse(b.args).error, b.error) << b.args[1];
}

TEST(EngineOptions, RequestCodes) {
  EXPECT_EQ(ParseRequestCode("0x222086"), 0x222086u);
  EXPECT_EQ(ParseRequestCode("0xffffffff"), 0xFFFFFFFFu);
  EXPECT_EQ(ParseRequestCode("2236416"), 0x222000u);
  // 4294967296 is 2^32, one more than the 0xffffffff accepted above.
  EXPECT_EQ(ParseRequestCode("4294967296"), std::nullopt);
  EXPECT_EQ(ParseRequestCode(""), std::nullopt);
  EXPECT_EQ(ParseRequestCode("+5"), std::nullopt);
  EXPECT_EQ(ParseRequestCode("222000h"), std::nullopt);
}

TEST(RequestLog, LineFormat) {
  struct Row {
    LogEntry entry;
    const char* line;
  };
  // The code is padded to six upper-case hex digits but never cut: 0x1 becomes 0x000001 and
  // 0xFFFFFFFF keeps its eight. The returned count appears only with a complete result, and the
  // reply only when it holds a value, so a reply of 0 is printed while nullopt leaves the field
  // out.
  const Row rows[] = {
      {{0x222000, 512, 512, LogResult::Complete, 512, 0},
       "code=0x222000 in=512 out=512 result=complete returned=512 reply=0\n"},
      {{0x222014, 0, 8, LogResult::Complete, 8, 1}, "code=0x222014 in=0 out=8 result=complete returned=8 reply=1\n"},
      {{0x222086, 0, 34048, LogResult::Complete, 34048, std::nullopt},
       "code=0x222086 in=0 out=34048 result=complete returned=34048\n"},
      {{0x22208C, 512, 512, LogResult::Fail, 0, std::nullopt}, "code=0x22208C in=512 out=512 result=fail\n"},
      {{0x222004, 512, 512, LogResult::Pending, 0, std::nullopt}, "code=0x222004 in=512 out=512 result=pending\n"},
      {{0x1, 0, 0, LogResult::Fail, 0, std::nullopt}, "code=0x000001 in=0 out=0 result=fail\n"},
      {{0xFFFFFFFF, 65536, 65536, LogResult::Complete, 65536, 4294967295u},
       "code=0xFFFFFFFF in=65536 out=65536 result=complete returned=65536 reply=4294967295\n"},
  };
  for (const Row& r : rows) EXPECT_EQ(FormatLogLine(r.entry), r.line);
}

TEST(RequestLog, AppendsWholeLines) {
  const std::string path = std::string(::testing::TempDir()) + "/engine_options_test.log";
  // The log appends, so lines left by an earlier run would break the comparisons below; a missing
  // file is fine, hence the ignored result.
  std::remove(path.c_str());
  {
    RequestLog log;
    std::string error;
    ASSERT_TRUE(log.Open(path, &error)) << error;
    log.Write({0x222000, 512, 512, LogResult::Complete, 512, 0});
    // Readable at once, before the log closes.
    std::ifstream in(path);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "code=0x222000 in=512 out=512 result=complete returned=512 reply=0");
  }
  {
    // A second log on the same path must keep the first one's line; the first was closed at the
    // end of its scope.
    RequestLog log;
    ASSERT_TRUE(log.Open(path, nullptr));
    log.Write({0x222004, 512, 512, LogResult::Fail, 0, std::nullopt});
  }
  EXPECT_EQ(test::ReadFile(path),
            "code=0x222000 in=512 out=512 result=complete returned=512 reply=0\n"
            "code=0x222004 in=512 out=512 result=fail\n");

  RequestLog bad;
  std::string error;
  EXPECT_FALSE(bad.Open(path + ".missing-dir/x.log", &error));
  EXPECT_NE(error.find("x.log"), std::string::npos);
}

}  // namespace
}  // namespace quarn::driver
