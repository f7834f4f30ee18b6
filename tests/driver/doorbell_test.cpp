// The doorbell on both engines, each a real process: a front end that rings
// after writing a step move has it taken up at once, however long the
// engine's idle period; one that never rings (the doorbell and the lease
// words left 0, as a front end that knows nothing of them leaves them) still
// has it taken up within a period. Rung: many one-step moves, one after the
// other, finish within a bound that their idle periods alone would exceed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/support/running_engine.h"
#include "engine/engine_block.h"
#include "engine/motion_lease.h"
#include "settings/memory_settings.h"
#include "settings/settings_store.h"
#include "tests/driver/hal_settings_fixture.h"
#include "tests/support/engine_process.h"
#include "tests/support/hal_session.h"
#include "tests/support/programs.h"
#include "tests/support/wait_for.h"

namespace quarn::driver {
namespace {

namespace eb = quarn::engine;
using namespace std::chrono_literals;

constexpr int X = 0;
constexpr int32_t k2000StepsPerSecond = 2000 * 256;
constexpr int32_t kAccel = 4000;  // 390625 steps/s^2: the one step within a few ms

// A one-step "++" move on X, written as the control writes it; rung or not.
void StepOnce(const eb::EngineBlock& b, bool ring) {
  b.SetI32(eb::AxisField(X, eb::axis::kJogSpeed), k2000StepsPerSecond);
  b.SetI32(eb::AxisField(X, eb::axis::kJogTarget), k2000StepsPerSecond);
  b.SetI32(eb::AxisField(X, eb::axis::kJogAccel), kAccel);
  b.SetI32(eb::AxisField(X, eb::axis::kJogDir), 1);
  b.SetByte(eb::AxisField(X, eb::axis::kJogStop), 0);
  b.SetI32(eb::AxisExtField(X, eb::ext::kStepDistance), 1);
  eb::Store<uint8_t>(b.data(), eb::AxisExtField(X, eb::ext::kStepRequest), 1, std::memory_order_release);
  if (ring) eb::RingDoorbell(b);
}

bool MoveDone(const eb::EngineBlock& b) { return b.Byte(eb::AxisExtField(X, eb::ext::kStepRequest)) == 0; }

// `count` moves one after the other within `limit`, each started once the
// last has ended; false when they did not all end in time.
bool Moves(const eb::EngineBlock& b, int count, bool ring, std::chrono::milliseconds limit) {
  int started = 1;
  StepOnce(b, ring);
  return quarn::test::WaitFor(
      [&] {
        if (!MoveDone(b)) return false;
        if (started == count) return true;
        StepOnce(b, ring);
        ++started;
        return false;
      },
      limit);
}

void ExpectUntouchedWords(const eb::EngineBlock& b) { EXPECT_EQ(b.U32(eb::ext::kLease), 0u) << "no lease held"; }

class DoorbellOnQuarnEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.WriteInt("Port1On", 1);
    machine_.WriteInt("XAxisOn", 1);
  }
  void Start(const std::vector<std::string>& args) {
    ASSERT_TRUE(process_.Start(args));
    ASSERT_TRUE(engine_.Start(quarn::test::EngineSocket(), machine_));
  }
  void TearDown() override {
    engine_.Stop();
    process_.Stop();
  }

  settings::MemorySettings machine_;
  quarn::test::EngineProcess process_;
  bench::RunningEngine engine_;
};

TEST_F(DoorbellOnQuarnEngine, RungMovesAreTakenUpAtOnceWhateverTheIdlePeriod) {
  Start({"--idle-period", "1000"});
  const eb::EngineBlock& b = engine_.Block();
  // Forty idle periods would take 40 s; rung, they take a few periods of 2 ms.
  EXPECT_TRUE(Moves(b, 40, /*ring=*/true, 10s));
  EXPECT_EQ(b.AxisPosition(X), 40);
  EXPECT_EQ(b.U32(eb::ext::kDoorbell), 40u);
}

TEST_F(DoorbellOnQuarnEngine, AFrontEndThatNeverRingsIsTakenUpWithinItsPeriod) {
  Start({});
  const eb::EngineBlock& b = engine_.Block();
  EXPECT_TRUE(Moves(b, 5, /*ring=*/false, 10s));
  EXPECT_EQ(b.AxisPosition(X), 5);
  EXPECT_EQ(b.U32(eb::ext::kDoorbell), 0u);
  ExpectUntouchedWords(b);
}

// quarn-hal under halrun --sim on the default machine, its idle period at
// the most the real-time guard allows (50 ms).
class DoorbellOnQuarnHal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto missing = quarn::test::HalMissing()) GTEST_SKIP() << *missing;
    settings::SettingsStore store(settings::kCompany, "Quarnocx");
    driver::test::LoadConf(driver::test::HalFixture("default.conf"), &store);
    driver::test::LoadConf(driver::test::HalFixture("default.conf"), &machine_);
    const std::string box = std::getenv("QUARN_TEST_BOX");
    const std::string hal = box + "/machine.hal";
    const quarn::test::RunResult written = quarn::test::RunProgram(
        quarn::test::kBin + "/quarn-hal", {"--write-hal", QString::fromStdString(hal), "--sim"});
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    // The file starts quarn-hal with --sim; its idle period goes beside it.
    std::stringstream text;
    text << std::ifstream(hal).rdbuf();
    std::string file = text.str();
    const size_t at = file.find("quarn-hal --sim");
    ASSERT_NE(at, std::string::npos) << file;
    file.insert(at + std::string("quarn-hal --sim").size(), " --idle-period 50");
    std::ofstream(hal) << file;
    ASSERT_TRUE(session_.Start(hal, box + "/halrun.log"));
    ASSERT_TRUE(quarn::test::WaitFor(
        [&] { return !session_.Running() || device::OpenDevice(quarn::test::EngineSocket()).Valid(); }, 30s));
    ASSERT_TRUE(session_.Running()) << quarn::test::ReadFile(box + "/halrun.log");
    ASSERT_TRUE(engine_.Start(quarn::test::EngineSocket(), machine_));
  }
  void TearDown() override {
    engine_.Stop();
    session_.Stop();
  }

  settings::MemorySettings machine_;
  quarn::test::HalSession session_;
  bench::RunningEngine engine_;
};

TEST_F(DoorbellOnQuarnHal, RungMovesAreTakenUpAtOnceWhateverTheIdlePeriod) {
  const eb::EngineBlock& b = engine_.Block();
  // A hundred idle periods would take 5 s; rung, a few servo periods each.
  EXPECT_TRUE(Moves(b, 100, /*ring=*/true, 3s));
  EXPECT_EQ(b.AxisPosition(X), 100);
  EXPECT_EQ(session_.GetNumber("stepgen.0.counts"), 100);
}

TEST_F(DoorbellOnQuarnHal, AFrontEndThatNeverRingsIsTakenUpWithinItsPeriod) {
  const eb::EngineBlock& b = engine_.Block();
  EXPECT_TRUE(Moves(b, 5, /*ring=*/false, 10s));
  EXPECT_EQ(b.AxisPosition(X), 5);
  EXPECT_EQ(b.U32(eb::ext::kDoorbell), 0u);
  ExpectUntouchedWords(b);
}

}  // namespace
}  // namespace quarn::driver
