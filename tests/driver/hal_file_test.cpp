// The HAL file quarn-hal writes, compared as text with the expected files
// beside the settings fixtures. QUARN_UPDATE_EXPECTED=1 rewrites them (read
// the diff before committing it).
#include "driver/hal_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "../support/files.h"
#include "hal_settings_fixture.h"

namespace quarn::driver {
namespace {

// Turns settings fixtures into HAL text and holds the text to known results. Each row of the table
// names a settings file, the file its text must equal and whether the simulated variant is wanted.
// The parameterized test reads the pin plan, requires it to be free of faults and only then
// renders and compares it. The last test overrides two settings and searches the text for single
// lines, so it needs no expected file.
struct FileCase {
  const char* conf;
  const char* expected;
  bool sim;
};

class HalFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(HalFiles, MatchTheExpectedFile) {
  const FileCase& c = GetParam();
  const engine::PinPlan plan = engine::ReadPinPlan(test::Conf(c.conf));
  ASSERT_EQ(engine::CheckPinPlan(plan), std::vector<std::string>{});
  const std::string text = WriteHalText(plan, {c.sim, 1500000000});
  const std::string path = test::HalFixture(c.expected);
  // The temporary stream closes at the end of this statement, so the comparison below reads back
  // the bytes just written and passes in an updating run.
  if (std::getenv("QUARN_UPDATE_EXPECTED")) std::ofstream(path, std::ios::binary) << text;
  EXPECT_EQ(text, quarn::test::ReadFile(path));
}

INSTANTIATE_TEST_SUITE_P(HalFile, HalFiles,
                         ::testing::Values(FileCase{"default.conf", "default.hal", false},
                                           FileCase{"default.conf", "default-sim.hal", true},
                                           FileCase{"two_ports.conf", "two_ports.hal", false},
                                           FileCase{"active_low.conf", "active_low-sim.hal", true},
                                           FileCase{"encoders.conf", "encoders.hal", false}),
                         [](const auto& info) {
                           // The name comes from the expected file because default.conf occurs in
                           // two rows and test names must be unique. GoogleTest accepts only
                           // letters, digits and underscores here: default-sim.hal becomes
                           // default_sim_hal.
                           std::string name = info.param.expected;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// A port on a card: hal_parport gets the address typed for "Other".
TEST(HalFile, OtherPortAddressReachesHalParport) {
  const engine::PinPlan plan =
      engine::ReadPinPlan(test::Conf("two_ports.conf", {{"Port2Address", "3"}, {"Port2CustomAddress", "53264"}}));
  ASSERT_EQ(engine::CheckPinPlan(plan), std::vector<std::string>{});
  const std::string text = WriteHalText(plan, {false, 1500000000});
  // The address is typed in decimal and written in hexadecimal: 53264 is 0xD010.
  EXPECT_NE(text.find("loadrt hal_parport cfg=\"0x378 out 0xD010 out\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("port 2 at 0xD010 is parport.1"), std::string::npos) << text;
}

}  // namespace
}  // namespace quarn::driver
