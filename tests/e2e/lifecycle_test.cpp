// The control's engine methods against a real quarn-engine child process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QDialog>

#include "control/module_settings.h"
#include "engine/driver_link.h"
#include "engine/engine_block.h"
#include "tests/control/test_support.h"
#include "tests/support/engine_process.h"
#include "tests/support/sandbox.h"
#include "tests/support/wait_for.h"

namespace quarn::control {
namespace {

namespace eb = quarn::engine;

using quarn::test::Box;

using test::EngineProcess;
using test::LoggedCodes;

// Nothing is started in SetUp but the control, so a test decides whether an engine exists and
// which faults it plays. The usual order is StartEngine, then Configured, then the control's
// InitEngine and StartEngine; the engine writes the request codes it receives to log_, and
// LoggedCodes reads them back in order.
class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = Box() + "/engine.log";
    ctrl_ = testing::NewControl();
  }
  void StartEngine(const std::vector<std::string>& args = {}) { ASSERT_TRUE(engine_.StartLogged(log_, args)); }
  // A machine whose settings were confirmed before: no sheet at InitEngine.
  void Configured() { ModuleSettings().WriteInt("Configured", 1); }
  // The status word lies inside the time fill buffer, so a successful start leaves 0x06060606 in
  // it, and a time fill that fails overwrites that with 1.
  uint32_t FillStatus() const { return ctrl_->TimeFill().U32(eb::kTimeFillStatus); }

  std::string log_;
  EngineProcess engine_;
  automation::ComPtr<CQuarnocxCtrl> ctrl_;
  // Collects the texts and sheet titles the control would show. The lists grow over a whole test,
  // so a later check sees earlier entries too unless the test clears them.
  testing::ScriptedPrompt prompt_;
};

TEST_F(Lifecycle, WithoutADriverNothingIsShownAndRequestsFail) {
  const eb::EngineBlock block = ctrl_->Block();
  block.SetByte(eb::block::kConfigured, 1);
  // A marker: an InitEngine that gets past opening the driver clears this byte, so finding it
  // still 1 afterwards shows that the call ended at the open.
  block.SetByte(eb::block::kTimeFillBusy, 1);
  const int64_t clock = ctrl_->CpuClock();
  EXPECT_FALSE(ctrl_->InitEngine());
  EXPECT_TRUE(prompt_.messages.empty());
  EXPECT_TRUE(prompt_.modalTitles.empty()) << "no sheet without a driver";
  // The fallback text tells a key that was never written from one stored as 0.
  EXPECT_EQ(ModuleSettings().GetString("Configured", "(absent)"), "(absent)");
  EXPECT_NE(ctrl_->EngineEvent(), nullptr) << "the event is made before the driver is looked for";
  EXPECT_EQ(ctrl_->RequestRecord().hEvent, ctrl_->EngineEvent());
  EXPECT_EQ(block.Byte(eb::block::kConfigured), 0) << "cleared before the driver is looked for";
  // Nothing after the failed open is done.
  EXPECT_EQ(block.Byte(eb::block::kTimeFillBusy), 1);
  EXPECT_EQ(ctrl_->CpuClock(), clock) << "the one read at creation";
  // With the mark left at 1, StartTimeFill below would return without touching the status word.
  block.SetByte(eb::block::kTimeFillBusy, 0);

  EXPECT_FALSE(ctrl_->StartEngine());
  EXPECT_FALSE(ctrl_->StopEngine());
  ctrl_->StartTimeFill();
  // Only start and stop put up a message; the failed time fill is silent and reports through its
  // status word alone.
  EXPECT_EQ(prompt_.messages, (std::vector<QString>{"Error Starting Timer", "Error Stopping Timer. "}));
  EXPECT_EQ(FillStatus(), 1u);
}

TEST_F(Lifecycle, FirstInitShowsTheSheetAndCancelStillConfigures) {
  StartEngine();
  // Stored before InitEngine so that Units() reading 1 afterwards shows the settings were loaded
  // even though the sheet was cancelled.
  ModuleSettings().WriteInt("Units", 1);
  const eb::EngineBlock block = ctrl_->Block();
  block.SetByte(eb::block::kTimeFillBusy, 1);
  prompt_.onModal = [](QDialog&) { return ui::IDCANCEL; };
  ASSERT_TRUE(ctrl_->InitEngine());
  ASSERT_EQ(prompt_.modalTitles, (std::vector<QString>{" Engine Configuration... Ports & Pins"}));
  EXPECT_EQ(ModuleSettings().GetInt("Configured", 0), 1);
  EXPECT_EQ(block.Byte(eb::block::kConfigured), 1);
  EXPECT_TRUE(block.Emergency()) << "a load latches the emergency";
  EXPECT_EQ(block.Byte(eb::block::kTimeFillBusy), 0);
  EXPECT_EQ(ctrl_->Units(), 1);
  const device::Overlapped& record = ctrl_->RequestRecord();
  // The four fields are ORed together, so the result is 0 only if each of them is 0.
  EXPECT_EQ(record.Internal | record.InternalHigh | record.Offset | record.OffsetHigh, 0u);
  ASSERT_NE(ctrl_->EngineEvent(), nullptr);
  EXPECT_EQ(record.hEvent, ctrl_->EngineEvent());

  ASSERT_TRUE(ctrl_->InitEngine());
  // The list still holds the title from the first call, so a size of 1 means the second call added
  // none.
  EXPECT_EQ(prompt_.modalTitles.size(), 1u) << "confirmed settings: no sheet the second time";
  EXPECT_DOUBLE_EQ(ctrl_->EncoderCalibration(0), 1000.5);
}

TEST_F(Lifecycle, ProcessorClockKeepsItsFullWidth) {
  StartEngine();
  Configured();
  // The source gives kHz and the control keeps Hz. 2000000 kHz becomes 2000000000, which still
  // fits a signed 32-bit integer (at most 2147483647); 3600000 kHz becomes 3600000000, which would
  // wrap to -694967296 there.
  struct Case {
    const char* khz;
    int64_t hz;
  } cases[] = {{"2000000", 2'000'000'000}, {"3600000", 3'600'000'000}};
  for (const Case& c : cases) {
    const std::string dir = Box() + "/cpufreq-" + c.khz;
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/base_frequency") << c.khz << "\n";
    // The second source names a file that does not exist, so the processor of the machine running
    // the test cannot influence the result. Each InitEngine reads the sources anew, which lets one
    // control serve all the cases.
    ctrl_->SetClockSources({dir, Box() + "/no-cpuinfo"});
    ASSERT_TRUE(ctrl_->InitEngine());
    EXPECT_EQ(ctrl_->CpuClock(), c.hz) << c.khz;
  }
  ctrl_->SetClockSources({Box() + "/none", Box() + "/none"});
  ASSERT_TRUE(ctrl_->InitEngine());
  EXPECT_EQ(ctrl_->CpuClock(), 1'500'000'000) << "nothing readable: 1500 MHz";
}

TEST_F(Lifecycle, StartFillsTheBufferThenHandsBothOverAndRuns) {
  StartEngine();
  Configured();
  ASSERT_TRUE(ctrl_->InitEngine());
  ASSERT_TRUE(ctrl_->StartEngine());
  const eb::EngineBlock fill = ctrl_->TimeFill();
  // Samples the first word, one further in and the last whole word; four bytes of 6 read as
  // 0x06060606. The last offset is the size less 4 because U32 reads four bytes.
  for (size_t off : {size_t(0), size_t(64000), eb::kTimeFillSize - 4}) EXPECT_EQ(fill.U32(off), 0x06060606u) << off;
  // The order is start, block hand-over, fill hand-over, run. InitEngine leaves no code in the
  // log.
  EXPECT_EQ(LoggedCodes(log_), (std::vector<std::string>{"0x222000", "0x222086", "0x22208A", "0x222014"}));
  EXPECT_TRUE(prompt_.messages.empty());

  // The engine beats into our block once it has it.
  const eb::EngineBlock block = ctrl_->Block();
  // Zeroed first, so that a nonzero value can only come from a beat written after this line.
  block.SetU32(eb::block::kHeartbeat, 0);
  EXPECT_TRUE(test::WaitFor([&] { return block.Heartbeat() != 0; }));
  EXPECT_TRUE(ctrl_->StopEngine());
}

TEST_F(Lifecycle, TimeFillRespectsTheBusyMark) {
  // Only the time fill request fails, so the four requests of StartEngine succeed, and a time fill
  // that is really sent shows up as a 1 in the status word.
  StartEngine({"--fail", "0x22208C"});
  Configured();
  ASSERT_TRUE(ctrl_->InitEngine());
  ASSERT_TRUE(ctrl_->StartEngine());
  // The busy case must come first: it relies on the 6s that StartEngine left in the status word,
  // and the failed fill below replaces them.
  ctrl_->Block().SetByte(eb::block::kTimeFillBusy, 1);
  ctrl_->StartTimeFill();
  EXPECT_EQ(FillStatus(), 0x06060606u) << "busy: the status word is left alone";
  EXPECT_EQ(LoggedCodes(log_).size(), 4u) << "busy: nothing sent";
  ctrl_->Block().SetByte(eb::block::kTimeFillBusy, 0);
  ctrl_->StartTimeFill();
  EXPECT_EQ(FillStatus(), 1u) << "a failed time fill marks the status word";
  EXPECT_EQ(LoggedCodes(log_).back(), "0x22208C");
  EXPECT_TRUE(prompt_.messages.empty());
}

TEST_F(Lifecycle, FailuresAndTheirMessages) {
  // A start the engine answers with a refusal gives false without a message, while a call that
  // fails or stays pending also shows one. The buffer is filled only after the start is accepted,
  // so the first three cases leave it at zero and the last two, which fail later, leave 6s.
  struct Case {
    const char* name;
    std::vector<std::string> engineArgs;
    bool startResult;
    std::vector<std::string> codes;  // what reached the engine's log
    std::vector<QString> messages;
    bool filled;  // the fill buffer holds 6s
  } cases[] = {
      {"refused start", {"--refuse-start"}, false, {"0x222000"}, {}, false},
      {"start call fails", {"--fail", "0x222000"}, false, {"0x222000"}, {"Error Starting Timer"}, false},
      {"start left pending", {"--pending", "0x222000"}, false, {"0x222000"}, {"Error Starting Timer"}, false},
      {"run call fails",
       {"--fail", "0x222014"},
       false,
       {"0x222000", "0x222086", "0x22208A", "0x222014"},
       {"Error Starting after prep"},
       true},
      // Their results are not looked at; the run reply decides, and this
      // engine will not run without its block.
      {"hand-overs fail, run still decides",
       {"--fail", "0x222086", "--fail", "0x22208A"},
       false,
       {"0x222000", "0x222086", "0x22208A", "0x222014"},
       {},
       true},
  };
  for (const Case& c : cases) {
    // One engine per case, each with its own log.
    SCOPED_TRACE(c.name);
    log_ = Box() + "/" + c.name + ".log";
    EngineProcess engine;
    ASSERT_TRUE(engine.StartLogged(log_, c.engineArgs));
    // A new control per case brings an untouched fill buffer, which the cases expecting zeros
    // depend on; the fixture's own control is not used here.
    auto ctrl = testing::NewControl();
    Configured();
    // The prompt is shared by all the cases, so messages of the previous one would otherwise be
    // counted again.
    prompt_.messages.clear();
    ASSERT_TRUE(ctrl->InitEngine());
    EXPECT_EQ(ctrl->StartEngine(), c.startResult);
    EXPECT_EQ(LoggedCodes(log_), c.codes);
    EXPECT_EQ(prompt_.messages, c.messages);
    const uint32_t word = c.filled ? 0x06060606u : 0u;
    for (size_t off : {size_t(0), eb::kTimeFillSize - 4}) EXPECT_EQ(ctrl->TimeFill().U32(off), word) << off;
  }
}

TEST_F(Lifecycle, AHungLinkFailsTheRestOfTheCallUnsent) {
  // The start is answered, then nothing: the block hand-over times out, and
  // the fill hand-over and the run must not wait out a bound of their own.
  StartEngine({"--pending", "0x222086", "--pending", "0x22208A", "--pending", "0x222014"});
  Configured();
  ASSERT_TRUE(ctrl_->InitEngine());
  EXPECT_FALSE(ctrl_->StartEngine());
  EXPECT_EQ(prompt_.messages, (std::vector<QString>{"Error Starting after prep"}));
  // The engine logs a request even when it leaves it pending, so 0x222086 appears; the two codes
  // after it would appear as well if they had been sent.
  EXPECT_EQ(LoggedCodes(log_), (std::vector<std::string>{"0x222000", "0x222086"}))
      << "requests after the one left pending were sent";
  EXPECT_EQ(ctrl_->RequestRecord().Internal, 0x103u) << "the record still says pending";

  // The next call tries again.
  EXPECT_TRUE(ctrl_->StopEngine());
  // The stop code is not among the pending ones, so the engine answers it, and its arrival shows
  // that the timeout did not disable the link for later calls.
  EXPECT_EQ(LoggedCodes(log_).back(), "0x222004");
  EXPECT_EQ(prompt_.messages.size(), 1u);
}

TEST_F(Lifecycle, StopFailureIsReported) {
  StartEngine({"--fail", "0x222004"});
  Configured();
  ASSERT_TRUE(ctrl_->InitEngine());
  ASSERT_TRUE(ctrl_->StartEngine());
  EXPECT_FALSE(ctrl_->StopEngine());
  // The exact list also shows that the start before it succeeded without a message.
  EXPECT_EQ(prompt_.messages, (std::vector<QString>{"Error Stopping Timer. "}));
}

}  // namespace
}  // namespace quarn::control
