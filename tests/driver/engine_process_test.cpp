// quarn-engine as a child process on the test's device directory, reached
// through the device client with shared regions, as the control reaches it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/engine_service.h"
#include "engine/driver_link.h"
#include "engine/engine_block.h"
#include "platform/automation/guid.h"
#include "platform/device/device.h"
#include "platform/device/shared_region.h"
#include "tests/support/engine_process.h"
#include "tests/support/files.h"
#include "tests/support/sandbox.h"
#include "tests/support/wait_for.h"

// Starts the engine as a separate process, sends it requests over its device socket and shares two
// memory regions with it, so both processes see the same bytes. The fixture launches the engine
// and opens the interface it finds; a start, two hand-overs and a run, in that order, then set the
// machine going. From there the tests drive axes by writing into the shared block and poll it for
// the effect. The request log, the exit code and the socket files show the rest. Where the point
// is that nothing changes any more, a fixed sleep takes the place of polling.
extern char** environ;

namespace quarn::driver {
namespace {

namespace eb = quarn::engine;
using device::DeviceHandle;
using device::IoError;
using test::ReadFile;
using test::WaitFor;
using namespace std::chrono_literals;

using Engine = test::EngineProcess;

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

class EngineProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box_ = quarn::test::Box();
    ASSERT_FALSE(box_.empty()) << "run through tests/isolated.sh";
    log_ = box_ + "/engine.log";
    socket_ = device::ClassDirectory(kEngineInterfaceClass) + "/engine0";
  }

  // Starts the engine on the default device directory and opens it.
  void Launch(const std::vector<std::string>& args = {}) {
    ASSERT_TRUE(engine_.StartLogged(log_, args, socket_));
    const auto interfaces = device::EnumerateInterfaces(kEngineInterfaceClass);
    // Exactly one: with a second engine listening in this directory, interfaces[0] could be the
    // wrong one.
    ASSERT_EQ(interfaces.size(), 1u);
    handle_ = device::OpenDevice(interfaces[0]);
    ASSERT_TRUE(handle_.Valid());
  }

  // One buffered request with a 512-byte (or `outLen`) reply; the first word in *word.
  bool Call(uint32_t code, uint32_t inLen, uint32_t outLen, uint32_t* word = nullptr) {
    // The reply room starts as 0xEE so that bytes the engine never wrote do not read as a zero
    // word, which means success.
    std::vector<uint8_t> in(inLen, 0), out(outLen, 0xEE);
    uint32_t returned = 0;
    const bool ok = device::DeviceIoControl(handle_, code, in.empty() ? nullptr : in.data(), inLen,
                                            out.empty() ? nullptr : out.data(), outLen, &returned, &record_);
    // Little-endian: bytes 01 00 00 00 give 1. The top byte is widened to unsigned first, since
    // shifting it by 24 as an int could reach the sign bit. A failed or shorter reply leaves *word
    // alone, so callers preset it to the value that would fail their check.
    if (ok && word && returned >= 4) *word = out[0] | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24;
    return ok;
  }
  bool HandOver(uint32_t code, uint8_t* p, uint32_t len) {
    uint32_t returned = 0;
    return device::DeviceIoControl(handle_, code, nullptr, 0, p, len, &returned, &record_);
  }
  // StartEngine's four requests.
  void StartEngine() {
    // Run comes last because it needs the block: without one it answers with a nonzero word. The
    // preset 1 makes a reply that never set the word fail too.
    uint32_t word = 1;
    ASSERT_TRUE(Call(kStartRequest, 512, 512, &word));
    ASSERT_EQ(word, 0u);
    ASSERT_TRUE(HandOver(kBlockRequest, block_.data(), uint32_t(eb::kEngineBlockSize)));
    ASSERT_TRUE(HandOver(kFillRequest, fill_.data(), uint32_t(eb::kTimeFillSize)));
    word = 1;
    ASSERT_TRUE(Call(kRunRequest, 0, 8, &word));
    ASSERT_EQ(word, 0u);
  }
  bool BeatSeen() {
    // Cleared first, so that only a beat written after this point counts and an old one does not.
    view_.SetU32(eb::block::kHeartbeat, 0);
    return WaitFor([&] { return view_.Heartbeat() != 0; });
  }

  std::string box_, log_, socket_;
  Engine engine_;
  DeviceHandle handle_;
  device::Overlapped record_;
  device::SharedRegion block_{eb::kEngineBlockSize, "engine-test-block"};
  device::SharedRegion fill_{eb::kTimeFillSize, "engine-test-fill"};
  // Declared after block_, as members are built in this order and the view takes the region's
  // address.
  eb::EngineBlock view_{block_.data()};
};

TEST_F(EngineProcessTest, AnswersTheSixRequestsAndLogsThem) {
  Launch();
  StartEngine();
  EXPECT_TRUE(BeatSeen());
  EXPECT_TRUE(Call(kTimeFillRequest, 512, 512));
  EXPECT_TRUE(Call(kStopRequest, 512, 512));
  // 34048 and 128000 are the two region sizes. Only start and run answer with a word, so only
  // their lines carry a reply.
  EXPECT_EQ(ReadFile(log_),
            "code=0x222000 in=512 out=512 result=complete returned=512 reply=0\n"
            "code=0x222086 in=0 out=34048 result=complete returned=34048\n"
            "code=0x22208A in=0 out=128000 result=complete returned=128000\n"
            "code=0x222014 in=0 out=8 result=complete returned=8 reply=0\n"
            "code=0x22208C in=512 out=512 result=complete returned=512\n"
            "code=0x222004 in=512 out=512 result=complete returned=512\n");
  // Stopped: the heartbeat ends with the engine.
  std::this_thread::sleep_for(20ms);
  // Cleared after the pause, so that a beat already under way at the stop cannot land on top of
  // the zero.
  view_.SetU32(eb::block::kHeartbeat, 0);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(view_.Heartbeat(), 0u);
}

TEST_F(EngineProcessTest, ControlSideCallsAgree) {
  Launch();
  // The control's own lookup opens a second connection next to handle_. The whole sequence stays
  // on it, since the connection that started the engine holds it and another's hand-over fails.
  DeviceHandle h = eb::OpenEngineDevice();
  ASSERT_TRUE(h.Valid());
  EXPECT_TRUE(eb::SendStart(&record_, h).FirstWordZero());
  EXPECT_TRUE(eb::SendBlockHandOver(block_.data(), &record_, h).ok);
  EXPECT_TRUE(eb::SendFillHandOver(fill_.data(), &record_, h).ok);
  EXPECT_TRUE(eb::SendRun(&record_, h).FirstWordZero());
  EXPECT_TRUE(BeatSeen());
  EXPECT_TRUE(eb::SendTimeFill(&record_, h).ok);
  EXPECT_TRUE(eb::SendStop(&record_, h).ok);
}

TEST_F(EngineProcessTest, RefusedStart) {
  Launch({"--refuse-start"});
  // Preset to 0 here, the reverse of elsewhere, because this test wants a refusal. The call itself
  // succeeds; only the word says no.
  uint32_t word = 0;
  ASSERT_TRUE(Call(kStartRequest, 512, 512, &word));
  EXPECT_NE(word, 0u);
  const eb::DriverReply start = eb::SendStart(&record_, handle_);
  EXPECT_TRUE(start.ok);
  EXPECT_FALSE(start.FirstWordZero());
  EXPECT_EQ(ReadFile(log_),
            "code=0x222000 in=512 out=512 result=complete returned=512 reply=1\n"
            "code=0x222000 in=512 out=512 result=complete returned=512 reply=1\n");
}

TEST_F(EngineProcessTest, FailedAndPendingRequestsLeaveTheNextCallWorking) {
  device::SetIoOptions({.timeoutMs = 250});
  // 2236420 is 0x222000 + 4, the stop request 0x222004.
  Launch({"--fail", "0x222014", "--pending", "2236420", "--pending=0x22208C"});
  ASSERT_TRUE(Call(kStartRequest, 512, 512));
  EXPECT_FALSE(Call(kRunRequest, 0, 8));
  EXPECT_EQ(device::LastIoError(), IoError::DriverFailed);
  EXPECT_FALSE(Call(kStopRequest, 512, 512));
  EXPECT_EQ(device::LastIoError(), IoError::Pending);
  EXPECT_FALSE(Call(kTimeFillRequest, 512, 512));
  EXPECT_EQ(device::LastIoError(), IoError::Pending);
  uint32_t word = 1;
  // The same connection must still pair a request with its own reply after two that were given up.
  EXPECT_TRUE(Call(kStartRequest, 512, 512, &word));
  EXPECT_EQ(word, 0u);
  EXPECT_EQ(ReadFile(log_),
            "code=0x222000 in=512 out=512 result=complete returned=512 reply=0\n"
            "code=0x222014 in=0 out=8 result=fail\n"
            "code=0x222004 in=512 out=512 result=pending\n"
            "code=0x22208C in=512 out=512 result=pending\n"
            "code=0x222000 in=512 out=512 result=complete returned=512 reply=0\n");
}

TEST_F(EngineProcessTest, NoHeartbeat) {
  Launch({"--no-heartbeat"});
  StartEngine();
  view_.SetByte(eb::AxisField(0, eb::axis::kOn), 1);
  // The last argument picks the direction, 1 up and 0 down. 256 * 1000 moves 1000 steps a second:
  // the service test sees 10 steps after 10000 microseconds.
  view_.StartJog(0, 256 * 1000, 256 * 1000, 0, 1);
  ASSERT_TRUE(WaitFor([&] { return view_.AxisPosition(0) > 0; }));  // it runs, silently
  EXPECT_EQ(view_.Heartbeat(), 0u);
}

TEST_F(EngineProcessTest, JogByTheHandshake) {
  Launch();
  StartEngine();
  view_.SetByte(eb::AxisField(2, eb::axis::kOn), 1);
  view_.SetByte(eb::EncoderField(2, eb::encoder::kEnabled), 1);
  view_.StartJog(2, 256 * 2000, 256 * 2000, 40, 0);
  // Read while the engine writes: every value is one it wrote, so the
  // position only ever goes down in the "--" direction.
  int32_t last = 0;
  // Collected in a flag, because a fatal assertion cannot return from a lambda that yields bool.
  bool monotonic = true;
  ASSERT_TRUE(WaitFor([&] {
    const int32_t p = view_.AxisPosition(2);
    monotonic = monotonic && p <= last;
    last = p;
    return p < -50;
  }));
  EXPECT_TRUE(monotonic);
  EXPECT_EQ(view_.Byte(eb::AxisField(2, eb::axis::kJogActive)), 1);

  view_.SetByte(eb::AxisField(2, eb::axis::kJogStop), 1);
  // The engine clears kJogActive itself once the jog has ended; a position read before that could
  // still change.
  ASSERT_TRUE(WaitFor([&] { return view_.Byte(eb::AxisField(2, eb::axis::kJogActive)) == 0; }));
  const int32_t stopped = view_.AxisPosition(2);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(view_.AxisPosition(2), stopped);
  EXPECT_EQ(view_.EncoderAbs(2), stopped);  // encoder 3 rides on Z
  EXPECT_EQ(view_.EncoderInc(2), stopped);
}

TEST_F(EngineProcessTest, EmergencyFreezesMotionAndDropsTheJog) {
  Launch();
  StartEngine();
  view_.SetByte(eb::AxisField(0, eb::axis::kOn), 1);
  view_.StartJog(0, 256 * 1000, 256 * 1000, 0, 1);
  ASSERT_TRUE(WaitFor([&] { return view_.AxisPosition(0) > 10; }));

  view_.SetEmergency(true);
  ASSERT_TRUE(WaitFor([&] { return view_.Byte(eb::AxisField(0, eb::axis::kJogActive)) == 0; }));
  const int32_t frozen = view_.AxisPosition(0);
  EXPECT_TRUE(BeatSeen());  // the engine lives on
  // Lifting the emergency must not resume the jog: at 1000 steps a second, 50 ms would add about
  // 50 steps.
  view_.SetEmergency(false);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(view_.AxisPosition(0), frozen);
}

TEST_F(EngineProcessTest, KilledEngineFailsTheNextCall) {
  Launch();
  StartEngine();
  engine_.Signal(SIGKILL);
  // -1 is a death by signal here, unlike the 0 after SIGTERM and the 3 of --exit-after. After Wait
  // the process is gone, so the next call cannot reach it in its last moments.
  EXPECT_EQ(engine_.Wait(), -1);
  EXPECT_FALSE(Call(kStopRequest, 512, 512));
  EXPECT_EQ(device::LastIoError(), IoError::PeerClosed);
}

TEST_F(EngineProcessTest, ExitAfterEndsTheEngine) {
  Launch({"--exit-after", "1"});
  StartEngine();
  EXPECT_TRUE(BeatSeen());
  EXPECT_EQ(engine_.Wait(), 3);
  EXPECT_FALSE(Exists(socket_));
  EXPECT_FALSE(Call(kStopRequest, 512, 512));
  EXPECT_EQ(device::LastIoError(), IoError::PeerClosed);
  // The region is still mapped here after the engine's end, so the block can be read to show that
  // nothing beats any more.
  view_.SetU32(eb::block::kHeartbeat, 0);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(view_.Heartbeat(), 0u);
}

TEST_F(EngineProcessTest, TerminationRemovesBothSockets) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    Launch();
    StartEngine();
    ASSERT_TRUE(Exists(test::CommandSocketOf(socket_)));
    engine_.Signal(sig);
    EXPECT_EQ(engine_.Wait(), 0);
    EXPECT_FALSE(Exists(socket_));
    EXPECT_FALSE(Exists(test::CommandSocketOf(socket_)));
    handle_ = DeviceHandle();
  }
}

// Its command socket is the engine's only way in for simulated inputs: an
// engine without one would look fine and ignore every test that sets them.
TEST_F(EngineProcessTest, ACommandSocketPathHeldByAFileEndsTheEngine) {
  // A name of its own: the tests of this program may share one device directory.
  const std::string socket = device::ClassDirectory(kEngineInterfaceClass) + "/held";
  const std::string engines = device::DeviceDirectory() + "/engines";
  // A directory left by another test is as good as a new one; errno is read only when mkdir has
  // failed.
  ASSERT_TRUE(::mkdir(engines.c_str(), 0700) == 0 || errno == EEXIST);
  // The temporary stream closes at the end of this statement, so the file is written before the
  // engine starts.
  std::ofstream(engines + "/held.cmd") << "mine\n";
  EXPECT_FALSE(engine_.Start({"--name", "held"}, socket));
  EXPECT_FALSE(Exists(socket));
  EXPECT_EQ(ReadFile(engines + "/held.cmd"), "mine\n");
}

TEST_F(EngineProcessTest, DeviceDirectoryAndName) {
  const std::string dir = box_ + "/other-devices";
  const std::string socket = dir + "/" + automation::ToString(kEngineInterfaceClass) + "/bench1";
  Engine engine;
  ASSERT_TRUE(engine.Start({"--device-dir", dir, "--name", "bench1"}, socket));
  struct stat st;
  ASSERT_EQ(::stat((dir + "/" + automation::ToString(kEngineInterfaceClass)).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((dir + "/engines").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(Exists(dir + "/engines/bench1.cmd"));
  // Opened by path, as enumeration looks only in the default directory, where nothing is found
  // below.
  handle_ = device::OpenDevice(socket);
  ASSERT_TRUE(handle_.Valid());
  uint32_t word = 1;
  EXPECT_TRUE(Call(kStartRequest, 512, 512, &word));
  EXPECT_EQ(word, 0u);
  EXPECT_TRUE(device::EnumerateInterfaces(kEngineInterfaceClass).empty());  // not the default directory
  engine.Signal(SIGTERM);
  EXPECT_EQ(engine.Wait(), 0);
}

// Sets or clears environment variables for one test; restores them after.
class EnvScope {
 public:
  void Set(const char* name, const char* value) {
    if (const char* old = std::getenv(name))
      saved_.push_back({name, old, true});
    else
      saved_.push_back({name, "", false});
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvScope() {
    // Newest first: a name set twice, from A to B to C, saved A then B, and going backwards ends
    // on A.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->had)
        ::setenv(it->name.c_str(), it->value.c_str(), 1);
      else
        ::unsetenv(it->name.c_str());
    }
  }

 private:
  struct Saved {
    std::string name, value;
    bool had;
  };
  std::vector<Saved> saved_;
};

TEST_F(EngineProcessTest, SaysWhereItListensAndNothingPerRequest) {
  const std::string out = box_ + "/engine.out";
  engine_.OutputTo(out);
  Launch();
  StartEngine();
  EXPECT_TRUE(Call(kTimeFillRequest, 512, 512));
  EXPECT_TRUE(Call(kStopRequest, 512, 512));
  engine_.Signal(SIGTERM);
  EXPECT_EQ(engine_.Wait(), 0);
  // Compared as a whole after the engine's end, so one extra line for a request fails the test.
  EXPECT_EQ(ReadFile(out), "quarn-engine: listening on " + socket_ + "\n");
}

TEST_F(EngineProcessTest, WithoutARuntimeDirectoryBothSidesUseAPrivateOne) {
  const std::string uid = std::to_string(::geteuid());
  if (Exists("/run/user/" + uid)) GTEST_SKIP() << "this user has a runtime directory in /run/user";
  // Both sides depend on these variables: the child inherits them, so they are set before Start,
  // and this process looks the device up under them below.
  EnvScope env;
  env.Set("QUARN_DEVICE_DIR", nullptr);
  env.Set("XDG_RUNTIME_DIR", nullptr);
  const std::string tmp = box_ + "/tmp";
  ASSERT_EQ(::mkdir(tmp.c_str(), 0755), 0);
  env.Set("TMPDIR", tmp.c_str());
  const std::string base = tmp + "/quarn-" + uid;
  const std::string socket = base + "/devices/" + automation::ToString(kEngineInterfaceClass) + "/engine0";
  const std::string out = box_ + "/engine.out";

  Engine engine;
  engine.OutputTo(out);
  ASSERT_TRUE(engine.Start({}, socket));
  struct stat st;
  // lstat, so that a symbolic link at this name does not pass for a directory.
  ASSERT_EQ(::lstat(base.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The control's own lookup finds it there.
  handle_ = eb::OpenEngineDevice();
  ASSERT_TRUE(handle_.Valid());
  EXPECT_TRUE(eb::SendStart(&record_, handle_).FirstWordZero());
  engine.Signal(SIGTERM);
  EXPECT_EQ(engine.Wait(), 0);
  EXPECT_EQ(ReadFile(out),
            "quarn-engine: listening on " + socket + " (XDG_RUNTIME_DIR is not set: private directory " + base + ")\n");

  // A fallback directory that others may enter is not used.
  ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
  EXPECT_FALSE(engine.Start({}, socket));
  EXPECT_FALSE(Exists(socket));
}

TEST(EngineCommandLine, BadOptionsExitWithUsage) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--fail", "zzz"}, {"--bogus"}, {"--name", "../x"}}) {
    std::vector<std::string> all{std::string(QUARN_BIN_DIR) + "/quarn-engine"};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings that all owns, so all must not change once they are
    // taken.
    std::vector<char*> argv;
    argv.reserve(all.size() + 1);
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, and takes the path as it stands without
    // searching PATH.
    ASSERT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // An exit code is only defined for a normal exit. 2 marks bad usage, apart from the 0 and 3
    // seen above.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << args[0];
  }
}

}  // namespace
}  // namespace quarn::driver
