// The engine's answers to the six requests, called directly as the device
// server calls them: replies, fault options, run state and the log.
#include "driver/engine_service.h"

#include <sys/mman.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine_block.h"
#include "tests/support/files.h"

namespace quarn::driver {
namespace {

namespace eb = quarn::engine;
using device::DeviceReply;
using device::DeviceRequest;
using device::Disposition;

// Memory as the server maps it for a direct-output request.
std::shared_ptr<device::MappedRegion> MapAnonymous(size_t size) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  return std::make_shared<device::MappedRegion>(static_cast<uint8_t*>(p), size);
}

const std::vector<uint8_t> kInfo(512, 0xAA);  // the control sends nothing of meaning

DeviceRequest Buffered(uint32_t code, uint32_t outputLength, bool withInput = true) {
  DeviceRequest r;
  r.code = code;
  if (withInput) r.input = kInfo;
  r.outputLength = outputLength;
  return r;
}

DeviceRequest Direct(uint32_t code, std::shared_ptr<device::MappedRegion> region) {
  DeviceRequest r;
  r.code = code;
  r.outputLength = uint32_t(region ? region->size() : 0);
  r.region = std::move(region);
  return r;
}

// A handler's answer with the bytes it wrote into the request's room.
struct Answered {
  Disposition disposition;
  uint32_t returned;
  std::vector<uint8_t> output;
};

// Calls the handler as the server does: a buffered request gets room for its
// output, holding what a previous reply left there.
Answered Ask(EngineService& s, DeviceRequest r) {
  std::vector<uint8_t> room(r.region ? 0 : r.outputLength, 0xEE);
  r.output = room;
  const DeviceReply reply = s.Handle(r);
  Answered a{reply.disposition, reply.returned, {}};
  if (!r.region && reply.disposition == Disposition::Complete)
    a.output.assign(room.begin(), room.begin() + std::min<std::ptrdiff_t>(reply.returned, std::ssize(room)));
  return a;
}

uint32_t FirstWord(const Answered& r) {
  uint32_t w = 0;
  for (size_t i = 0; i < 4 && i < r.output.size(); ++i) w |= uint32_t(r.output[i]) << (8 * i);
  return w;
}

class EngineServiceTest : public ::testing::Test {
 protected:
  std::shared_ptr<device::MappedRegion> block_ = MapAnonymous(eb::kEngineBlockSize);
  std::shared_ptr<device::MappedRegion> fill_ = MapAnonymous(eb::kTimeFillSize);
  eb::EngineBlock view_{block_->data()};

  // The control's StartEngine sequence on connection `client`; true when
  // the engine runs. Stops at a refused start, as the control does.
  bool StartEngine(EngineService& s, uint64_t client = 0) {
    const Answered start = Ask(s, From(client, Buffered(kStartRequest, 512)));
    if (start.disposition != Disposition::Complete || FirstWord(start) != 0) return false;
    Ask(s, From(client, Direct(kBlockRequest, block_)));
    Ask(s, From(client, Direct(kFillRequest, fill_)));
    const Answered run = Ask(s, From(client, Buffered(kRunRequest, 8, false)));
    return run.disposition == Disposition::Complete && FirstWord(run) == 0;
  }
  static DeviceRequest From(uint64_t client, DeviceRequest r) {
    r.client = client;
    return r;
  }
};

TEST_F(EngineServiceTest, AnswersEveryRequest) {
  EngineService s(EngineOptions{}, 1500000000, nullptr);
  struct Row {
    const char* name;
    DeviceRequest request;
    Disposition disposition;
    size_t outputBytes;  // written into the room of a buffered request
    uint32_t returned;
    uint32_t firstWord;
  };
  const Row rows[] = {
      {"start", Buffered(kStartRequest, 512), Disposition::Complete, 512, 512, 0},
      {"block", Direct(kBlockRequest, block_), Disposition::Complete, 0, eb::kEngineBlockSize, 0},
      {"fill", Direct(kFillRequest, fill_), Disposition::Complete, 0, eb::kTimeFillSize, 0},
      {"run", Buffered(kRunRequest, 8, false), Disposition::Complete, 8, 8, 0},
      {"time fill", Buffered(kTimeFillRequest, 512), Disposition::Complete, 512, 512, 0},
      {"stop", Buffered(kStopRequest, 512), Disposition::Complete, 512, 512, 0},
      // Never more than the caller takes.
      {"start, short output", Buffered(kStartRequest, 6), Disposition::Complete, 6, 6, 0},
      {"run, long output", Buffered(kRunRequest, 64, false), Disposition::Complete, 8, 8, 0},
      {"stop, no output", Buffered(kStopRequest, 0), Disposition::Complete, 0, 0, 0},
      // Start and run answer with a word the caller must be able to take.
      {"start, no room for the word", Buffered(kStartRequest, 3), Disposition::Fail, 0, 0, 0},
      {"run, no room for the word", Buffered(kRunRequest, 0, false), Disposition::Fail, 0, 0, 0},
      {"unknown code", Buffered(0x222008, 512), Disposition::Fail, 0, 0, 0},
      {"block too small", Direct(kBlockRequest, MapAnonymous(eb::kEngineBlockSize - 4)), Disposition::Fail, 0, 0, 0},
      {"fill too small", Direct(kFillRequest, MapAnonymous(4096)), Disposition::Fail, 0, 0, 0},
      {"block without memory", Direct(kBlockRequest, nullptr), Disposition::Fail, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Answered reply = Ask(s, r.request);
    EXPECT_EQ(reply.disposition, r.disposition);
    EXPECT_EQ(reply.output.size(), r.outputBytes);
    EXPECT_EQ(reply.returned, r.returned);
    // Nothing a previous reply left in the room goes out.
    for (size_t i = 4; i < reply.output.size(); ++i) ASSERT_EQ(reply.output[i], 0) << "byte " << i;
    EXPECT_EQ(FirstWord(reply), r.firstWord);
  }
}

TEST_F(EngineServiceTest, RefusedStartAndRunWithoutBlock) {
  EngineOptions o;
  o.refuseStart = true;
  EngineService s(o, 1500000000, nullptr);
  const Answered start = Ask(s, Buffered(kStartRequest, 512));
  EXPECT_EQ(start.disposition, Disposition::Complete);  // the call succeeds; its word refuses
  EXPECT_NE(FirstWord(start), 0u);

  const Answered run = Ask(s, Buffered(kRunRequest, 8, false));
  EXPECT_EQ(run.disposition, Disposition::Complete);
  EXPECT_NE(FirstWord(run), 0u);  // nothing to run on
  EXPECT_FALSE(s.Running());
}

TEST_F(EngineServiceTest, FailAndPendingOptions) {
  EngineOptions o;
  o.fail = {kRunRequest, kBlockRequest};
  o.pending = {kStopRequest};
  EngineService s(o, 1500000000, nullptr);
  EXPECT_EQ(Ask(s, Buffered(kStartRequest, 512)).disposition, Disposition::Complete);
  EXPECT_EQ(Ask(s, Direct(kBlockRequest, block_)).disposition, Disposition::Fail);
  EXPECT_FALSE(s.HasBlock());  // a failed hand-over keeps nothing
  EXPECT_EQ(Ask(s, Direct(kFillRequest, fill_)).disposition, Disposition::Complete);
  EXPECT_EQ(Ask(s, Buffered(kRunRequest, 8, false)).disposition, Disposition::Fail);
  EXPECT_FALSE(s.Running());
  EXPECT_EQ(Ask(s, Buffered(kStopRequest, 512)).disposition, Disposition::Pending);
  EXPECT_EQ(Ask(s, Buffered(kTimeFillRequest, 512)).disposition, Disposition::Complete);
}

TEST_F(EngineServiceTest, MachineRunsOnlyBetweenRunAndStop) {
  using Pace = EngineService::Pace;
  EngineService s(EngineOptions{}, 1500000000, nullptr);
  view_.SetByte(eb::AxisField(0, eb::axis::kOn), 1);
  Ask(s, Direct(kBlockRequest, block_));
  EXPECT_EQ(s.Tick(10000, 0), Pace::Stopped);
  EXPECT_EQ(view_.Heartbeat(), 0u);  // handed over, not yet running

  ASSERT_TRUE(StartEngine(s));
  EXPECT_TRUE(s.Running());
  EXPECT_EQ(s.Tick(0, 0), Pace::Idle) << "running, nothing moves: the loop may sleep";
  view_.StartJog(0, 256 * 1000, 256 * 1000, 0, 1);
  EXPECT_EQ(s.Tick(10000, 0), Pace::Moving);
  EXPECT_NE(view_.Heartbeat(), 0u);
  EXPECT_EQ(view_.AxisPosition(0), 10);

  // Stop ends the jog: a later run does not resume it.
  EXPECT_EQ(Ask(s, Buffered(kStopRequest, 512)).disposition, Disposition::Complete);
  EXPECT_FALSE(s.Running());
  EXPECT_EQ(view_.Byte(eb::AxisField(0, eb::axis::kJogActive)), 0);
  view_.SetU32(eb::block::kHeartbeat, 0);
  EXPECT_EQ(s.Tick(10000, 0), Pace::Stopped);
  EXPECT_EQ(view_.Heartbeat(), 0u);
  ASSERT_TRUE(StartEngine(s));
  EXPECT_EQ(s.Tick(10000, 0), Pace::Idle);
  EXPECT_EQ(view_.AxisPosition(0), 10);
}

// Any core runs on the service: what it is told, and the pace asked of the
// loop for one that does not say whether it moves (quarn-hal's bridge).
TEST_F(EngineServiceTest, AnyCoreIsSteppedWhileRunningAndIdledOtherwise) {
  using Pace = EngineService::Pace;
  struct Calls {
    std::vector<std::string> seen;
  } calls;
  class Recording final : public EngineCore {
   public:
    explicit Recording(Calls* calls) : calls_(calls) {}
    ~Recording() override { calls_->seen.push_back("gone"); }
    void Step(int64_t micros, int64_t) override { calls_->seen.push_back("step " + std::to_string(micros)); }
    void Idle() override { calls_->seen.push_back("idle"); }
    void Halt() override { calls_->seen.push_back("halt"); }
    void HostGone() override { calls_->seen.push_back("host gone"); }

   private:
    Calls* calls_;
  };
  EngineService s(
      EngineOptions{},
      [&calls](uint8_t*) -> std::unique_ptr<EngineCore> { return std::make_unique<Recording>(&calls); }, nullptr);

  EXPECT_EQ(s.Tick(1000, 0), Pace::Stopped) << "no block, no core";
  ASSERT_TRUE(StartEngine(s));
  EXPECT_EQ(s.Tick(1000, 0), Pace::Moving) << "a core that does not say keeps the short tick";
  Ask(s, Buffered(kStopRequest, 512));
  EXPECT_EQ(s.Tick(1000, 0), Pace::Stopped);
  // A new hand-over halts the old core and drops it before the new one runs.
  Ask(s, Direct(kBlockRequest, block_));
  EXPECT_EQ(calls.seen, (std::vector<std::string>{"step 1000", "halt", "idle", "halt", "gone"}));
}

TEST_F(EngineServiceTest, OneConnectionHoldsTheMachine) {
  EngineService s(EngineOptions{}, 1500000000, nullptr);
  constexpr uint64_t kFirst = 1, kSecond = 2;
  ASSERT_TRUE(StartEngine(s, kFirst));

  // The second connection may not start, hand over, run or stop the first's machine.
  const Answered start = Ask(s, From(kSecond, Buffered(kStartRequest, 512)));
  EXPECT_EQ(start.disposition, Disposition::Complete);
  EXPECT_EQ(FirstWord(start), 1u) << "refused";
  auto other = MapAnonymous(eb::kEngineBlockSize);
  EXPECT_EQ(Ask(s, From(kSecond, Direct(kBlockRequest, other))).disposition, Disposition::Fail);
  EXPECT_EQ(Ask(s, From(kSecond, Direct(kFillRequest, fill_))).disposition, Disposition::Fail);
  EXPECT_EQ(Ask(s, From(kSecond, Buffered(kRunRequest, 8, false))).disposition, Disposition::Fail);
  EXPECT_EQ(Ask(s, From(kSecond, Buffered(kStopRequest, 512))).disposition, Disposition::Complete);
  EXPECT_EQ(Ask(s, From(kSecond, Buffered(kTimeFillRequest, 512))).disposition, Disposition::Complete);
  EXPECT_TRUE(s.Running()) << "the second's stop stopped the first's machine";
  view_.SetU32(eb::block::kHeartbeat, 0);
  s.Tick(1000, 0);
  EXPECT_NE(view_.Heartbeat(), 0u) << "the first's block is still the machine's";
  s.ClientGone(kSecond);
  EXPECT_FALSE(StartEngine(s, kSecond)) << "a connection that holds nothing going changes nothing";

  // Once the first has stopped, the second starts; once the second has gone, the first again.
  EXPECT_EQ(Ask(s, From(kFirst, Buffered(kStopRequest, 512))).disposition, Disposition::Complete);
  EXPECT_FALSE(s.Running());
  ASSERT_TRUE(StartEngine(s, kSecond));
  EXPECT_FALSE(StartEngine(s, kFirst));
  s.ClientGone(kSecond);
  EXPECT_TRUE(StartEngine(s, kFirst));
  EXPECT_TRUE(StartEngine(s, kFirst)) << "the holder may start again";

  // A holder that has hung up, before the server has told its going (a
  // control that reopens the device), holds nothing.
  bool firstConnected = true;
  s.SetClientConnected([&](uint64_t client) { return client != kFirst || firstConnected; });
  EXPECT_FALSE(StartEngine(s, kSecond));
  firstConnected = false;
  EXPECT_TRUE(StartEngine(s, kSecond));
}

TEST_F(EngineServiceTest, NoHeartbeatOption) {
  EngineOptions o;
  o.heartbeat = false;
  EngineService s(o, 1500000000, nullptr);
  ASSERT_TRUE(StartEngine(s));
  view_.SetByte(eb::AxisField(1, eb::axis::kOn), 1);
  view_.StartJog(1, 256 * 1000, 256 * 1000, 0, 0);
  s.Tick(10000, 0);
  EXPECT_EQ(view_.Heartbeat(), 0u);
  EXPECT_EQ(view_.AxisPosition(1), -10);  // the machine runs all the same
}

TEST_F(EngineServiceTest, LogsEveryRequest) {
  const std::string path = std::string(::testing::TempDir()) + "/engine_service_test.log";
  std::remove(path.c_str());
  RequestLog log;
  ASSERT_TRUE(log.Open(path, nullptr));
  EngineOptions o;
  o.pending = {kTimeFillRequest};
  o.fail = {kStopRequest};
  EngineService s(o, 1500000000, &log);
  ASSERT_TRUE(StartEngine(s));
  Ask(s, Buffered(kTimeFillRequest, 512));
  Ask(s, Buffered(kStopRequest, 512));
  Ask(s, Buffered(0x12345678, 0, false));

  EXPECT_EQ(test::ReadFile(path),
            "code=0x222000 in=512 out=512 result=complete returned=512 reply=0\n"
            "code=0x222086 in=0 out=34048 result=complete returned=34048\n"
            "code=0x22208A in=0 out=128000 result=complete returned=128000\n"
            "code=0x222014 in=0 out=8 result=complete returned=8 reply=0\n"
            "code=0x22208C in=512 out=512 result=pending\n"
            "code=0x222004 in=512 out=512 result=fail\n"
            "code=0x12345678 in=0 out=0 result=fail\n");
}

}  // namespace
}  // namespace quarn::driver
