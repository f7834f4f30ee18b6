// A jog from rest on the real quarn-engine: the time from the front end's
// write of jog active (and the doorbell the control rings after it) to the
// engine's first change of the axis's current speed. Each trial starts with
// the engine resting in its idle wait for a while (a random part of its
// period more, so the press lands anywhere in it). The baseline is the same
// wake measured bare: a child process asleep on a futex word in shared
// memory with the same timeout, rung the same way, answering with a write
// the same spin sees. Trials alternate the two. Goals: median at most 1 ms
// and 99th percentile at most 3 ms.
//
// The same on quarn-hal under halrun --sim (the default machine), resting
// in its idle wait of 20 ms, against a sleeper with that period: to the pass
// that takes the jog up and commands stepgen (the axis's motion state reads
// jog; quarn-hal does not write the current speed).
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
#include "settings/settings_store.h"
#include "tests/driver/hal_settings_fixture.h"
#include "tests/support/engine_process.h"
#include "tests/support/hal_session.h"

namespace {

using namespace quarn;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace eb = quarn::engine;

constexpr int kTrials = 150;
constexpr int X = 0;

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
  explicit Sleeper(std::chrono::milliseconds period) {
    void* p = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    words = static_cast<uint32_t*>(p);
    pid = ::fork();
    if (pid == 0) {
      uint32_t seen = 0;
      for (;;) {
        device::WaitFutexWord(&words[0], seen, std::chrono::microseconds(period).count());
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

struct Figures {
  std::vector<double> ours, bare;
};

// Alternating trials on a running engine whose block is `block`: a jog of X
// from rest until `responded`, then the sleeper's wake.
template <class Responded>
bool Trials(const eb::EngineBlock& block, const settings::SettingsReader& machine, std::chrono::milliseconds period,
            Responded responded, Figures* f) {
  Sleeper sleeper(period);
  if (sleeper.pid <= 0) return false;
  const settings::MotorSettings x = settings::ReadMotorSettings(machine, X);
  const int32_t speed = settings::JogSpeed(x.steps, x.velocity);
  const int32_t accel = settings::JogAcceleration(x.steps, x.acceleration);
  eb::MotionLease lease;
  std::mt19937 random(29);
  std::uniform_int_distribution<int> jitter(0, int(std::chrono::microseconds(period).count()));
  for (int trial = 0; trial < kTrials; ++trial) {
    // At rest for two idle periods and a random part of one.
    std::this_thread::sleep_for(2 * period + std::chrono::microseconds(jitter(random)));
    lease.Hold(block);
    const auto t0 = Clock::now();
    block.StartJog(X, speed, speed, accel, 1);
    eb::RingDoorbell(block);
    if (!SpinUntil(responded)) {
      std::fprintf(stderr, "bench_jog_response: the jog did not start\n");
      return false;
    }
    f->ours.push_back(Ms(Clock::now() - t0));
    block.SetByte(eb::AxisField(X, eb::axis::kJogStop), 1);
    eb::RingDoorbell(block);
    if (!SpinUntil([&] {
          lease.Renew(block);
          return block.Byte(eb::AxisField(X, eb::axis::kJogActive)) == 0;
        })) {
      std::fprintf(stderr, "bench_jog_response: the jog did not end\n");
      return false;
    }
    lease.Release(block);

    std::this_thread::sleep_for(2 * period + std::chrono::microseconds(jitter(random)));
    const uint32_t want = std::atomic_ref<uint32_t>(sleeper.words[0]).load() + 1;
    const auto b0 = Clock::now();
    device::RingFutexWord(&sleeper.words[0]);
    if (!SpinUntil([&] { return std::atomic_ref<uint32_t>(sleeper.words[1]).load() == want; })) return false;
    f->bare.push_back(Ms(Clock::now() - b0));
  }
  return true;
}

// The block handed over and running on the engine at `socket`.
bool Run(const std::string& socket, const settings::SettingsReader& machine, const eb::EngineBlock& block,
         device::SharedRegion& region, device::SharedRegion& fill, device::DeviceHandle* h) {
  *h = device::OpenDevice(socket);
  eb::ConfigLoader(machine, block, /*clockHz=*/1'500'000'000);
  block.SetEmergency(false);
  eb::DriverCall call(nullptr, *h);
  return call.Start().FirstWordZero() && call.BlockHandOver(region.data()).ok && call.FillHandOver(fill.data()).ok &&
         call.Run().FirstWordZero();
}

void Report(const std::string& engineName, const Figures& f) {
  const double median = Percentile(f.ours, 0.5), p99 = Percentile(f.ours, 0.99);
  const double bareMedian = Percentile(f.bare, 0.5), bareP99 = Percentile(f.bare, 0.99);
  std::printf(
      "%s jog response from rest: median %.3f ms, 99th %.3f ms; bare futex wake: median %.3f ms, 99th %.3f ms\n",
      engineName.c_str(), median, p99, bareMedian, bareP99);
  bench::ReportGoal(engineName + " jog response from rest, median", bench::Figure(median, "ms"),
                    bench::Figure(bareMedian, "ms bare futex wake"), bareMedian > 0 ? median / bareMedian : 0,
                    "at most 1 ms", median <= 1.0);
  bench::ReportGoal(engineName + " jog response from rest, 99th percentile", bench::Figure(p99, "ms"),
                    bench::Figure(bareP99, "ms bare futex wake"), bareP99 > 0 ? p99 / bareP99 : 0, "at most 3 ms",
                    p99 <= 3.0);
}

}  // namespace

int main() {
  const std::string dir = bench::PrivateEnvironment();
  {
    test::EngineProcess engine;
    engine.OutputTo("/dev/null");
    const std::string socket = bench::EngineSocket("sim");
    if (!engine.Start({"--name", "sim"}, socket)) {
      std::fprintf(stderr, "bench_jog_response: quarn-engine did not start\n");
      return 1;
    }
    device::SharedRegion region(eb::kEngineBlockSize), fill(eb::kTimeFillSize);
    const eb::EngineBlock block(region.data());
    settings::MemorySettings machine;
    machine.WriteInt("XAxisOn", 1);
    device::DeviceHandle h;
    if (!Run(socket, machine, block, region, fill, &h)) {
      std::fprintf(stderr, "bench_jog_response: the engine did not start running\n");
      return 1;
    }
    Figures f;
    if (!Trials(
            block, machine, 50ms, [&] { return block.I32(eb::AxisField(X, eb::axis::kDriver12)) != 0; }, &f))
      return 1;
    eb::DriverCall(nullptr, h).Stop();
    Report("quarn-engine", f);
  }

  if (const auto missing = test::HalMissing()) {
    std::fprintf(stderr, "bench_jog_response: no quarn-hal figures: %s\n", missing->c_str());
    return 0;
  }
  settings::MemorySettings machine;
  settings::SettingsStore store(settings::kCompany, "Quarnocx");
  driver::test::LoadConf(driver::test::HalFixture("default.conf"), &machine);
  driver::test::LoadConf(driver::test::HalFixture("default.conf"), &store);
  const std::string file = dir + "/machine.hal";
  const std::string write = std::string(QUARN_BIN_DIR) + "/quarn-hal --write-hal " + file + " --sim";
  test::HalSession hal;
  if (std::system(write.c_str()) != 0 || !hal.Start(file, dir + "/halrun.log")) {
    std::fprintf(stderr, "bench_jog_response: quarn-hal did not start\n");
    return 1;
  }
  const std::string socket = bench::EngineSocket("engine0");
  const auto until = Clock::now() + 30s;
  while (!device::OpenDevice(socket).Valid()) {
    if (Clock::now() > until || !hal.Running()) {
      std::fprintf(stderr, "bench_jog_response: quarn-hal did not listen\n");
      return 1;
    }
    std::this_thread::sleep_for(50ms);
  }
  device::SharedRegion region(eb::kEngineBlockSize), fill(eb::kTimeFillSize);
  const eb::EngineBlock block(region.data());
  device::DeviceHandle h;
  if (!Run(socket, machine, block, region, fill, &h)) {
    std::fprintf(stderr, "bench_jog_response: quarn-hal did not start running\n");
    return 1;
  }
  Figures f;
  const bool ran = Trials(
      block, machine, 20ms, [&] { return block.Byte(eb::AxisExtField(X, eb::ext::kMotionState)) == eb::ext::kJog; },
      &f);
  eb::DriverCall(nullptr, h).Stop();
  if (!ran) return 1;
  Report("quarn-hal", f);
  return 0;
}
