// A jog from rest on the real quarn-engine: the time from the front end's
// write of jog active (and the doorbell the control rings after it) to the
// engine's first change of the axis's current speed. Each trial starts with
// the engine resting in its idle wait for a while (a random part of its
// period more, so the press lands anywhere in it). The baseline is the same
// wake measured bare: a child process asleep on a futex word in shared
// memory with the same timeout, rung the same way, answering with a write
// the same spin sees. Trials alternate the two. Goals: median at most 1 ms
// and 99th percentile at most 3 ms.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "bench/support/engine_bench.h"
#include "bench/support/goal_table.h"
#include "engine/config_loader.h"
#include "engine/driver_link.h"
#include "engine/engine_block.h"
#include "engine/motion_lease.h"
#include "platform/device/futex_word.h"
#include "platform/device/shared_region.h"
#include "settings/memory_settings.h"
#include "settings/motor_settings.h"
#include "settings/motor_tuning.h"
#include "tests/support/engine_process.h"

namespace {

using namespace quarn;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace eb = quarn::engine;

constexpr int kTrials = 150;
constexpr int X = 0;
constexpr auto kIdlePeriod = 50ms;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// Spins until `done`, at most 5 s; false on the bound.
template <class F>
bool SpinUntil(F done) {
  const auto end = Clock::now() + 5s;
  while (!done())
    if (Clock::now() > end) return false;
  return true;
}

// The bare side: word[0] the doorbell, word[1] the answer.
struct Sleeper {
  uint32_t* words = nullptr;
  pid_t pid = -1;
  Sleeper() {
    void* p = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    words = static_cast<uint32_t*>(p);
    pid = ::fork();
    if (pid == 0) {
      uint32_t seen = 0;
      for (;;) {
        device::WaitFutexWord(&words[0], seen, std::chrono::microseconds(kIdlePeriod).count());
        const uint32_t now = std::atomic_ref<uint32_t>(words[0]).load();
        if (now != seen) {
          seen = now;
          std::atomic_ref<uint32_t>(words[1]).store(now);
        }
      }
    }
  }
  ~Sleeper() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

}  // namespace

int main() {
  bench::PrivateEnvironment();
  test::EngineProcess engine;
  engine.OutputTo("/dev/null");
  const std::string socket = bench::EngineSocket("sim");
  if (!engine.Start({"--name", "sim"}, socket)) {
    std::fprintf(stderr, "bench_jog_response: quarn-engine did not start\n");
    return 1;
  }
  device::DeviceHandle h = device::OpenDevice(socket);
  device::SharedRegion region(eb::kEngineBlockSize), fill(eb::kTimeFillSize);
  const eb::EngineBlock block(region.data());
  settings::MemorySettings machine;
  machine.WriteInt("XAxisOn", 1);
  eb::ConfigLoader(machine, block, /*clockHz=*/1'500'000'000);
  block.SetEmergency(false);
  eb::DriverCall call(nullptr, h);
  if (!call.Start().FirstWordZero() || !call.BlockHandOver(region.data()).ok || !call.FillHandOver(fill.data()).ok ||
      !call.Run().FirstWordZero()) {
    std::fprintf(stderr, "bench_jog_response: the engine did not start running\n");
    return 1;
  }
  Sleeper sleeper;
  if (sleeper.pid <= 0) return 1;

  const settings::MotorSettings x = settings::ReadMotorSettings(machine, X);
  const int32_t speed = settings::JogSpeed(x.steps, x.velocity);
  const int32_t accel = settings::JogAcceleration(x.steps, x.acceleration);
  eb::MotionLease lease;
  std::mt19937 random(29);
  std::uniform_int_distribution<int> jitter(0, int(std::chrono::microseconds(kIdlePeriod).count()));
  std::vector<double> ours, bare;
  for (int trial = 0; trial < kTrials; ++trial) {
    // At rest for two idle periods and a random part of one.
    std::this_thread::sleep_for(2 * kIdlePeriod + std::chrono::microseconds(jitter(random)));
    lease.Hold(block);
    const auto t0 = Clock::now();
    block.StartJog(X, speed, speed, accel, 1);
    eb::RingDoorbell(block);
    if (!SpinUntil([&] { return block.I32(eb::AxisField(X, eb::axis::kDriver12)) != 0; })) {
      std::fprintf(stderr, "bench_jog_response: the jog did not start\n");
      return 1;
    }
    ours.push_back(Ms(Clock::now() - t0));
    block.SetByte(eb::AxisField(X, eb::axis::kJogStop), 1);
    eb::RingDoorbell(block);
    if (!SpinUntil([&] {
          lease.Renew(block);
          return block.Byte(eb::AxisField(X, eb::axis::kJogActive)) == 0;
        })) {
      std::fprintf(stderr, "bench_jog_response: the jog did not end\n");
      return 1;
    }
    lease.Release(block);

    std::this_thread::sleep_for(2 * kIdlePeriod + std::chrono::microseconds(jitter(random)));
    const uint32_t want = std::atomic_ref<uint32_t>(sleeper.words[0]).load() + 1;
    const auto b0 = Clock::now();
    device::RingFutexWord(&sleeper.words[0]);
    if (!SpinUntil([&] { return std::atomic_ref<uint32_t>(sleeper.words[1]).load() == want; })) return 1;
    bare.push_back(Ms(Clock::now() - b0));
  }
  call.Stop();

  const double median = Percentile(ours, 0.5), p99 = Percentile(ours, 0.99);
  const double bareMedian = Percentile(bare, 0.5), bareP99 = Percentile(bare, 0.99);
  std::printf("jog response from rest: median %.3f ms, 99th %.3f ms; bare futex wake: median %.3f ms, 99th %.3f ms\n",
              median, p99, bareMedian, bareP99);
  bench::ReportGoal("quarn-engine jog response from rest, median", bench::Figure(median, "ms"),
                    bench::Figure(bareMedian, "ms bare futex wake"), bareMedian > 0 ? median / bareMedian : 0,
                    "at most 1 ms", median <= 1.0);
  bench::ReportGoal("quarn-engine jog response from rest, 99th percentile", bench::Figure(p99, "ms"),
                    bench::Figure(bareP99, "ms bare futex wake"), bareP99 > 0 ? p99 / bareP99 : 0, "at most 3 ms",
                    p99 <= 3.0);
  return 0;
}
