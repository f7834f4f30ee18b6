// quarn-hal's command line: its own options and quarn-engine's.
#include "driver/hal_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarn::driver {
namespace {

TEST(HalOptions, Table) {
  struct Case {
    std::vector<std::string_view> args;
    std::string writeHal;  // "" for none
    bool sim;
    std::string error;
  } cases[] = {
      {{}, "", false, ""},
      {{"--write-hal", "m.hal"}, "m.hal", false, ""},
      {{"--sim", "--write-hal=m.hal", "--clock-mhz", "2000"}, "m.hal", true, ""},
      {{"--write-hal"}, "", false, "--write-hal needs a file"},
      {{"--write-hal="}, "", false, "--write-hal needs a file"},
      {{"--sim"}, "", true, ""},
      {{"--name", "engine1", "--log", "r.log"}, "", false, ""},
      {{"--application"}, "", false, "--application needs a module name"},
      {{"--application=../x"}, "", false, "--application needs a module name"},
      // One parser for both engines' rows: the same two forms and the same errors.
      {{"--write-hal=m.hal", "--name=engine1", "--sim"}, "m.hal", true, ""},
      {{"--sim=1", "--write-hal", "m.hal"}, "", false, "--sim takes no value"},
      {{"--write-hal", "m.hal", "--fail"}, "", false, "--fail needs a value"},
      {{"--write-hal", "m.hal", "-x"}, "", false, "unknown option: -x"},
  };
  for (const Case& c : cases) {
    const ParsedHalOptions p = ParseHalOptions(c.args);
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : std::string(c.args[0]));
    EXPECT_EQ(p.error, c.error);
    if (!c.error.empty()) continue;
    EXPECT_EQ(p.options.writeHal.value_or(""), c.writeHal);
    EXPECT_EQ(p.options.sim, c.sim);
  }
  // The engine's options reach the engine.
  const ParsedHalOptions p = ParseHalOptions({"--name", "engine1", "--clock-mhz", "2000"});
  EXPECT_EQ(p.options.engine.name, "engine1");
  EXPECT_EQ(p.options.engine.clockHz.value_or(0), 2000000000);
  EXPECT_EQ(p.options.application, "Quarnocx");
  EXPECT_EQ(ParseHalOptions({"--application", "Mill"}).options.application, "Mill");
  // And their errors are the engine's.
  EXPECT_FALSE(ParseHalOptions({"--bogus"}).error.empty());
  // Its idle period stays inside the real-time guard's 0.1 s.
  EXPECT_EQ(ParseHalOptions({"--idle-period", "50"}).options.engine.idlePeriodMs, 50);
  EXPECT_EQ(ParseHalOptions({"--idle-period=51"}).error, "bad --idle-period (1 to 50 ms): 51");
}

}  // namespace
}  // namespace quarn::driver
