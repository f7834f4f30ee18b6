// The processor clock from injected cpufreq and cpuinfo files: preference
// order, the 1500 MHz fallback, and clocks that overflow 32 bits.
#include "platform/sysinfo/processor_clock.h"
#include "tests/support/sandbox.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace quarn::sysinfo {
namespace {

namespace fs = std::filesystem;

// Holds two wrong answers next to the right one: the 2.40GHz in the model name and the higher
// clock of processor 1. Only the 2445.406 of processor 0 counts.
constexpr char kCpuinfo2445[] =
    "processor\t: 0\n"
    "vendor_id\t: GenuineIntel\n"
    "model name\t: Some CPU @ 2.40GHz\n"
    "cpu MHz\t\t: 2445.406\n"
    "cache size\t: 512 KB\n"
    "\n"
    "processor\t: 1\n"
    "cpu MHz\t\t: 3100.000\n"
    "\n";

// Points both sources into a private directory that has no files at first, so a source is missing
// until a test puts it there.
class ProcessorClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = quarn::test::BoxOrTemp() / "clock";
    fs::create_directories(root_ / "cpufreq");
    sources_.cpufreqDir = (root_ / "cpufreq").string();
    sources_.cpuinfo = (root_ / "cpuinfo").string();
  }
  // Removes the files after each test; one left behind would count as a source in a test that
  // needs it absent.
  void TearDown() override { fs::remove_all(root_); }
  void Put(const std::string& name, const std::string& text) { std::ofstream(root_ / name) << text; }

  fs::path root_;
  ClockSources sources_;
};

TEST_F(ProcessorClockTest, PrefersTheNominalCpufreqClock) {
  Put("cpufreq/base_frequency", "2000000\n");
  Put("cpufreq/cpuinfo_max_freq", "4200000\n");
  Put("cpuinfo", kCpuinfo2445);
  // cpufreq files are in kHz: 2000000 kHz is 2000 MHz, or 2,000,000,000 Hz. It wins although both
  // other sources give higher clocks.
  EXPECT_EQ(ProcessorClockHz(sources_), 2'000'000'000);
}

TEST_F(ProcessorClockTest, TakesTheMaximumWithoutABaseFrequency) {
  Put("cpufreq/cpuinfo_max_freq", "3600000\n");
  Put("cpuinfo", kCpuinfo2445);
  // 3.6e9 does not fit 32 bits.
  EXPECT_EQ(ProcessorClockHz(sources_), int64_t{3'600'000'000});
}

TEST_F(ProcessorClockTest, FallsBackToCpuinfoOfProcessorZero) {
  Put("cpuinfo", kCpuinfo2445);
  // The clock is rounded to whole MHz before it becomes Hz, so the .406 is gone from the result.
  EXPECT_EQ(ProcessorClockHz(sources_), int64_t{2'445'000'000});
  // Unreadable cpufreq values are passed over.
  Put("cpufreq/base_frequency", "garbage\n");
  // 0 is a readable number but no clock, so it is passed over like the garbage and cpuinfo decides
  // again.
  Put("cpufreq/cpuinfo_max_freq", "0\n");
  EXPECT_EQ(ProcessorClockHz(sources_), int64_t{2'445'000'000});
}

TEST_F(ProcessorClockTest, Takes1500MHzWhenNothingCanBeRead) {
  EXPECT_EQ(ProcessorClockHz(sources_), int64_t{1'500'000'000});
  Put("cpuinfo", "processor\t: 0\nBogoMIPS\t: 48.00\n\n");  // no clock line
  EXPECT_EQ(ProcessorClockHz(sources_), int64_t{1'500'000'000});
  // Here even the directory is missing, not just the files in it.
  EXPECT_EQ(ProcessorClockHz({"/nonexistent/cpufreq", "/nonexistent/cpuinfo"}), int64_t{1'500'000'000});
}

TEST(ProcessorClockParse, CpufreqKilohertz) {
  // kHz are rounded to the nearest MHz with halves going up: 2399500 gives 2400 and 2399499 gives
  // 2399. The largest int64 can still be read as kHz, but the result in Hz would not fit; the next
  // value cannot be read into 64 bits at all.
  const struct {
    const char* text;
    std::optional<int64_t> mhz;
  } cases[] = {
      {"2000000\n", 2000},
      {"2399500", 2400},
      {"2399499", 2399},
      {" 3600000 ", 3600},
      {"0", std::nullopt},
      {"-2000000", std::nullopt},
      {"", std::nullopt},
      {"12abc", std::nullopt},
      {"400", std::nullopt},                  // rounds to 0 MHz
      {"9223372036854775807", std::nullopt},  // would overflow Hz
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(MHzFromCpufreq(c.text), c.mhz) << '"' << c.text << '"';
}

TEST(ProcessorClockParse, CpuinfoMegahertzOfProcessorZero) {
  // A blank line ends a processor's block, so a clock after it belongs to nobody. Rounding is to
  // the nearest MHz: 1999.6 gives 2000, while 0.2 gives 0 and is refused. 1e300 is a valid number
  // but far beyond the result type.
  const struct {
    const char* text;
    std::optional<int64_t> mhz;
  } cases[] = {
      {kCpuinfo2445, 2445},
      {"processor : 0\ncpu MHz : 1999.6\n", 2000},
      {"processor\t: 1\ncpu MHz\t: 3100.0\n\nprocessor\t: 0\ncpu MHz\t: 800.0\n", 800},  // block order
      {"processor\t: 0\n\ncpu MHz\t: 800.0\n", std::nullopt},                            // belongs to no processor
      {"processor\t: 0\ncpu MHz\t: fast\n", std::nullopt},
      {"processor\t: 0\ncpu MHz\t: 0.2\n", std::nullopt},
      {"processor\t: 0\ncpu MHz\t: 1e300\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(MHzFromCpuinfo(c.text), c.mhz) << c.text;
}

}  // namespace
}  // namespace quarn::sysinfo
