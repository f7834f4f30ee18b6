// A host that dies or freezes while the operator holds a jog: quarnsh drags
// the jog pad on a running engine and is then killed (SIGKILL) or stopped
// (SIGSTOP). The machine must come to rest by itself, on quarn-engine and on
// quarn-hal under halrun --sim. The block is the dead host's memfd; the test
// reaches it through /proc before the fault, as the engine keeps it mapped.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <QProcess>

#include "engine/engine_block.h"
#include "settings/settings_store.h"
#include "tests/driver/hal_settings_fixture.h"
#include "tests/support/engine_process.h"
#include "tests/support/hal_session.h"
#include "tests/support/quarnsh_run.h"
#include "tests/support/wait_for.h"

namespace quarn::test {
namespace {

namespace eb = quarn::engine;
using namespace std::chrono_literals;

constexpr int X = 0, Y = 1;

// The engine block of process `pid`, mapped here; null until it has one.
std::shared_ptr<uint8_t> MapBlockOf(pid_t pid) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(fds.c_str());
  if (!dir) return nullptr;
  std::shared_ptr<uint8_t> mapped;
  while (dirent* e = ::readdir(dir)) {
    char target[256] = {};
    const std::string path = fds + "/" + e->d_name;
    if (::readlink(path.c_str(), target, sizeof target - 1) <= 0) continue;
    if (std::string(target).find("memfd:quarn-engine-block") == std::string::npos) continue;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    // Made but not yet sized: its pages past the end would fault (SIGBUS).
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < off_t(eb::kEngineBlockSize)) {
      ::close(fd);
      continue;
    }
    void* at = ::mmap(nullptr, eb::kEngineBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (at == MAP_FAILED) continue;
    mapped.reset(static_cast<uint8_t*>(at), [](uint8_t* p) { ::munmap(p, eb::kEngineBlockSize); });
    break;
  }
  ::closedir(dir);
  return mapped;
}

// quarnsh holding a drag toward the lower right of a jog pad (X and Y "++")
// on an engine that already listens; the script then waits, running its
// event loop, until it is killed.
class HeldDrag {
 public:
  ::testing::AssertionResult Start(const QString& settings) {
    shell_.setProcessChannelMode(QProcess::MergedChannels);
    shell_.start(kBin + "/quarnsh", {});
    if (!shell_.waitForStarted(10000)) return ::testing::AssertionFailure() << "quarnsh did not start";
    shell_.write(("create\n" + settings +
                  "call InitEngine\n"
                  "call StartEngine\n"
                  "call AddJogPad 300 10 124 124\n"
                  "block set 33999 u8 0\n"
                  "mouse 0 down 100 100\n"
                  "wait 300\n"
                  "mouse 0 move 110 110\n"
                  "wait 60000\n")
                     .toUtf8());
    // No event loop here: the script goes out now or never.
    shell_.waitForBytesWritten(5000);
    const pid_t pid = pid_t(shell_.processId());
    if (!WaitFor([&] { return (block_ = MapBlockOf(pid)) != nullptr; }, 20s))
      return ::testing::AssertionFailure() << "no block in quarnsh: " << Output();
    const eb::EngineBlock b(block_.get());
    if (!WaitFor([&] { return b.AxisPosition(X) > 20 && b.AxisPosition(Y) > 20; }, 20s))
      return ::testing::AssertionFailure() << "the drag did not jog: " << Output();
    return ::testing::AssertionSuccess();
  }
  ~HeldDrag() {
    if (shell_.state() != QProcess::NotRunning) {
      ::kill(pid_t(shell_.processId()), SIGCONT);
      shell_.kill();
      shell_.waitForFinished();
    }
  }
  void Signal(int sig) { ::kill(pid_t(shell_.processId()), sig); }
  eb::EngineBlock Block() const { return eb::EngineBlock(block_.get()); }
  bool Jogging(int a) const { return Block().Byte(eb::AxisField(a, eb::axis::kJogActive)) != 0; }
  uint8_t StopReason(int a) const { return Block().Byte(eb::AxisExtField(a, eb::ext::kStopReason)); }
  std::string Output() {
    shell_.waitForReadyRead(200);
    return shell_.readAll().toStdString();
  }

 private:
  QProcess shell_;
  std::shared_ptr<uint8_t> block_;
};

// At rest within lease + ramp, reported so, and still at rest a while later.
void ExpectAtRest(const HeldDrag& drag, uint8_t reason) {
  ASSERT_TRUE(WaitFor([&] { return !drag.Jogging(X) && !drag.Jogging(Y); }, 2s)) << "the machine runs on";
  EXPECT_EQ(drag.StopReason(X), reason);
  EXPECT_EQ(drag.StopReason(Y), reason);
  const int32_t x = drag.Block().AxisPosition(X);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(drag.Block().AxisPosition(X), x) << "at rest";
  EXPECT_FALSE(drag.Block().Emergency()) << "the operator's e-stop is left as it was";
}

const QString kSimSettings = "settings set Configured 1\nsettings set XAxisOn 1\nsettings set YAxisOn 1\n";

class HostDeath : public ControlModuleTest {};

TEST_F(HostDeath, AKilledHostStopsQuarnEngine) {
  EngineProcess engine;
  ASSERT_TRUE(engine.Start());
  HeldDrag drag;
  ASSERT_TRUE(drag.Start(kSimSettings));
  drag.Signal(SIGKILL);
  ExpectAtRest(drag, eb::ext::kHostGone);
}

TEST_F(HostDeath, AFrozenHostStopsQuarnEngineAndDoesNotResumeWhenContinued) {
  EngineProcess engine;
  ASSERT_TRUE(engine.Start());
  HeldDrag drag;
  ASSERT_TRUE(drag.Start(kSimSettings));
  drag.Signal(SIGSTOP);
  ExpectAtRest(drag, eb::ext::kLeaseLapsed);
  std::this_thread::sleep_for(1s);
  const int32_t x = drag.Block().AxisPosition(X);
  drag.Signal(SIGCONT);  // its timer renews the lease again; only a new press would jog
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(drag.Jogging(X));
  EXPECT_EQ(drag.Block().AxisPosition(X), x);
}

// The same on HAL: quarn-hal's stop reaches stepgen's velocity command.
class HostDeathOnHal : public ControlModuleTest {
 protected:
  void SetUp() override {
    ControlModuleTest::SetUp();
    if (IsSkipped()) return;
    if (const auto missing = HalMissing()) GTEST_SKIP() << *missing;
    // quarnsh's module reads the store named after Quarnocx.so.
    settings::SettingsStore store(settings::kCompany, "Quarnocx");
    driver::test::LoadConf(driver::test::HalFixture("default.conf"), &store);
    store.WriteInt("Configured", 1);
    const std::string hal = Box() + "/machine.hal";
    const RunResult written = RunProgram(kBin + "/quarn-hal", {"--write-hal", QString::fromStdString(hal), "--sim"});
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    ASSERT_TRUE(session_.Start(hal, log_));
    ASSERT_TRUE(WaitFor([&] { return !session_.Running() || device::OpenDevice(EngineSocket()).Valid(); }, 30s));
    ASSERT_TRUE(session_.Running()) << ReadFile(log_);
  }
  void TearDown() override { session_.Stop(); }

  static std::string Box() { return std::getenv("QUARN_TEST_BOX"); }
  void ExpectStepgenAtRest() {
    EXPECT_TRUE(WaitFor([&] { return session_.GetNumber("quarn.x.velocity-cmd") == 0.0; }, 2s));
    EXPECT_TRUE(WaitFor([&] { return session_.GetNumber("quarn.y.velocity-cmd") == 0.0; }, 2s));
  }

  const std::string log_ = Box() + "/halrun.log";
  HalSession session_;
};

TEST_F(HostDeathOnHal, AKilledHostStopsStepgen) {
  HeldDrag drag;
  ASSERT_TRUE(drag.Start({}));
  ASSERT_GT(session_.GetNumber("quarn.x.velocity-cmd"), 0.0);
  drag.Signal(SIGKILL);
  ExpectStepgenAtRest();
  ExpectAtRest(drag, eb::ext::kHostGone);
}

TEST_F(HostDeathOnHal, AFrozenHostStopsStepgen) {
  HeldDrag drag;
  ASSERT_TRUE(drag.Start({}));
  drag.Signal(SIGSTOP);
  ExpectStepgenAtRest();
  ExpectAtRest(drag, eb::ext::kLeaseLapsed);
}

}  // namespace
}  // namespace quarn::test
