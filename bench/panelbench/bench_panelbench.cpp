// panelbench as a whole program, against panelbench-bare (the same dialog
// and buttons in plain Qt) in the same run, both offscreen:
//
//   BM_FirstFrame  process start to the first painted frame, panelbench with
//                  the example layout; counters bare_ms, panelbench_ms and
//                  ratio (goal: at most 1.2).
//   BM_FirstFrameManyReadouts  the same with a layout of 10000 read-outs,
//                  against the bare dialog with as many bare widgets that
//                  paint a filled rectangle, in the same places (goal: at
//                  most 1.2).
//   BM_FirstFrameManyReadoutsAgainstPairs  the same against the bare dialog
//                  with as many bare widgets with a child each that blits an
//                  image (the read-out's two windows; reported).
//   BM_PanelFirstFrame  process start to the first painted frame, quarn-panel
//                  against panelbench on the same (example) layout, pairs
//                  alternating; counters panelbench_ms, panel_ms and ratio
//                  (reported).
//   BM_IdleCpu     CPU time over 30 s of panelbench with the example layout
//                  while quarn-engine runs and the machine is released, and
//                  of the bare dialog beside it; counters panelbench_cpu_pct
//                  and bare_cpu_pct, in percent of one core (goal: under 1).
//
// Everything runs in a sandbox of its own: profile, class registry and
// device directory, so the user's settings are never touched.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/panelbench/many_readouts.h"
#include "bench/support/goal_table.h"
#include "bench/support/proc_cpu.h"
#include "bench/support/round_times.h"
#include "layout/layout_file.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kBin = QUARN_BIN_DIR;
const std::string kSource = QUARN_SOURCE_DIR;
constexpr char kEngineSocket[] = "/{0D520929-42A4-4770-BF27-0521E80DF89E}/engine0";

struct Sandbox {
  std::string root, run, devices;
  std::vector<std::string> env;

  Sandbox() {
    const char* base = std::getenv("QUARN_TEST_BOX");
    std::string pattern = std::string(base ? base : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp")) +
                          "/panelbench-bench.XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a sandbox");
    root = pattern;
    run = root + "/run";
    devices = root + "/dev";
    for (const char* d : {"/run", "/config", "/data", "/dev", "/xdg"}) fs::create_directories(root + d);
    ::chmod(devices.c_str(), 0700);
    ::chmod((root + "/xdg").c_str(), 0700);
    env = {"XDG_CONFIG_HOME=" + root + "/config",
           "XDG_DATA_HOME=" + root + "/data",
           "XDG_RUNTIME_DIR=" + root + "/xdg",
           "QUARN_AUTOMATION_REGISTRY=" + root + "/data/registry.ini",
           "QUARN_DEVICE_DIR=" + devices,
           "QT_QPA_PLATFORM=offscreen",
           "HOME=" + root};
    if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
    fs::copy_file(kSource + "/examples/default.lay", run + "/default.lay");
  }
  ~Sandbox() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void Write(const std::string& path, const std::string& text) const { std::ofstream(path) << text; }
};

class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args, std::vector<std::string> env,
        const std::string& cwd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int rc = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fds[0];
    if (rc != 0) throw std::runtime_error("cannot start " + program);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      Wait(5s);
      if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
      }
    }
    if (out_ >= 0) ::close(out_);
  }

  // Reads standard output until a line equal to `line`; false at the end
  // of the output or after `limit`.
  bool WaitForLine(const std::string& line, std::chrono::milliseconds limit = 30s) {
    const auto end = Clock::now() + limit;
    for (;;) {
      for (size_t nl; (nl = buffer_.find('\n')) != std::string::npos;) {
        const std::string got = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        if (got == line) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, int(left)) <= 0) return false;
      char chunk[512];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer_.append(chunk, size_t(n));
    }
  }

  bool Wait(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return true;
      }
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }

  // User and system time so far, in seconds.
  double CpuSeconds() const { return quarn::bench::StatCpuSeconds(pid_); }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
};

bool Register(const Sandbox& box) {
  Child regsvr(kBin + "/quarn-regsvr", {kBin + "/Quarnocx.so"}, box.env, box.run);
  return regsvr.Wait(30s);
}

std::vector<std::string> WithScript(const Sandbox& box, const std::string& script) {
  const std::string path = box.root + "/bench.script";
  box.Write(path, script);
  std::vector<std::string> env = box.env;
  env.push_back("QUARN_DEMO_SCRIPT=" + path);
  return env;
}

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Start to first frame of panelbench and of panelbench-bare (with
// `bareArgs`), pairs alternating; reports the median of the pairs' ratios
// against the goal of at most 1.2, or as a figure only.
void FirstFrames(benchmark::State& state, const Sandbox& box, const std::vector<std::string>& bareArgs,
                 const std::string& what, const std::string& bareName, bool figureOnly = false) {
  if (!Register(box)) {
    state.SkipWithError("quarn-regsvr failed");
    return;
  }
  const std::vector<std::string> panelEnv = WithScript(box, "echo painted\nquit\n");
  std::vector<double> bare, panel, ratios;
  // Start to the "painted" line; 0 when nothing was painted.
  auto firstFrame = [&](const std::string& program, const std::vector<std::string>& args,
                        const std::vector<std::string>& env) {
    const auto t0 = Clock::now();
    Child child(program, args, env, box.run);
    if (!child.WaitForLine("painted")) return 0.0;
    const double ms = Milliseconds(Clock::now() - t0);
    child.Wait(30s);
    return ms;
  };
  std::vector<std::string> allBareArgs{"--first-frame"};
  allBareArgs.insert(allBareArgs.end(), bareArgs.begin(), bareArgs.end());
  bool bareFirst = true;
  for (auto _ : state) {
    // The pair's order alternates: whatever the start just after another
    // process's exit pays falls on both sides alike.
    double b = 0, p = 0;
    if (bareFirst) b = firstFrame(kBin + "/panelbench-bare", allBareArgs, box.env);
    p = firstFrame(kBin + "/panelbench", {}, panelEnv);
    if (!bareFirst) b = firstFrame(kBin + "/panelbench-bare", allBareArgs, box.env);
    bareFirst = !bareFirst;
    if (b <= 0) return state.SkipWithError("panelbench-bare painted nothing");
    if (p <= 0) return state.SkipWithError("panelbench painted nothing");
    bare.push_back(b);
    panel.push_back(p);
    ratios.push_back(p / b);
    state.SetIterationTime(p / 1000.0);
  }
  // Each start of panelbench against the bare start beside it: the median
  // of those ratios, so the machine's drift cancels out of each pair.
  const double bareMs = quarn::bench::MedianOf(bare), panelMs = quarn::bench::MedianOf(panel);
  const double ratio = quarn::bench::MedianOf(ratios);
  state.counters["bare_ms"] = bareMs;
  state.counters["panelbench_ms"] = panelMs;
  state.counters["ratio"] = ratio;
  quarn::bench::ReportGoal(what, quarn::bench::Figure(panelMs, "ms"), quarn::bench::Figure(bareMs, "ms, ") + bareName,
                           ratio, figureOnly ? "(figure)" : "at most 1.2", figureOnly || ratio <= 1.2);
}

void BM_FirstFrame(benchmark::State& state) {
  Sandbox box;
  FirstFrames(state, box, {}, "panelbench start to first frame", "bare dialog");
}
BENCHMARK(BM_FirstFrame)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// A sandbox whose default.lay holds kManyReadouts read-outs where
// panelbench-bare puts its widgets.
void WriteManyReadouts(const Sandbox& box) {
  using quarn::bench::kManyReadouts;
  std::vector<quarn::layout::LayoutRecord> records;
  for (int i = 0; i < kManyReadouts; ++i) {
    quarn::layout::DroRecord d;
    const QRect r = quarn::bench::ReadoutPlace(i);
    d.rect = {r.left(), r.left() + r.width(), r.top(), r.top() + r.height()};
    d.source = i % 11;
    d.displayMode = i % 4;
    records.push_back(d);
  }
  box.Write(box.run + "/default.lay", quarn::layout::WriteLayout(records));
}

void BM_FirstFrameManyReadouts(benchmark::State& state) {
  Sandbox box;
  WriteManyReadouts(box);
  const std::string n = std::to_string(quarn::bench::kManyReadouts);
  FirstFrames(state, box, {"--widgets", n}, "panelbench start to first frame, " + n + " DROs",
              "bare dialog with " + n + " bare widgets");
}
BENCHMARK(BM_FirstFrameManyReadouts)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The same against the read-outs' two windows made bare: what the second
// window itself costs Qt.
void BM_FirstFrameManyReadoutsAgainstPairs(benchmark::State& state) {
  Sandbox box;
  WriteManyReadouts(box);
  const std::string n = std::to_string(quarn::bench::kManyReadouts);
  FirstFrames(state, box, {"--widgets", n, "--pairs"},
              "panelbench start to first frame, " + n + " DROs vs their windows made bare",
              "bare dialog with " + n + " bare widgets with a child each", /*figureOnly=*/true);
}
BENCHMARK(BM_FirstFrameManyReadoutsAgainstPairs)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_PanelFirstFrame(benchmark::State& state) {
  Sandbox box;
  if (!Register(box)) {
    state.SkipWithError("quarn-regsvr failed");
    return;
  }
  // Confirmed settings and the example layout as the panel's own: no
  // sheet, the same widgets as panelbench's.
  fs::create_directories(box.root + "/config/Quarn");
  box.Write(box.root + "/config/Quarn/Quarnocx.conf", "[Preferences]\nConfigured=1\n");
  fs::create_directories(box.root + "/data/quarn");
  fs::copy_file(kSource + "/examples/default.lay", box.root + "/data/quarn/panel.lay");
  const std::vector<std::string> env = WithScript(box, "echo painted\nquit\n");
  std::vector<double> bench, panel, ratios;
  auto firstFrame = [&](const std::string& program) {
    const auto t0 = Clock::now();
    Child child(program, {}, env, box.run);
    if (!child.WaitForLine("painted")) return 0.0;
    const double ms = Milliseconds(Clock::now() - t0);
    child.Wait(10s);
    return ms;
  };
  bool panelFirst = true;
  for (auto _ : state) {
    double b = 0, p = 0;
    if (panelFirst) p = firstFrame(kBin + "/quarn-panel");
    b = firstFrame(kBin + "/panelbench");
    if (!panelFirst) p = firstFrame(kBin + "/quarn-panel");
    panelFirst = !panelFirst;
    if (b <= 0) return state.SkipWithError("panelbench painted nothing");
    if (p <= 0) return state.SkipWithError("quarn-panel painted nothing");
    bench.push_back(b);
    panel.push_back(p);
    ratios.push_back(p / b);
    state.SetIterationTime(p / 1000.0);
  }
  const double benchMs = quarn::bench::MedianOf(bench), panelMs = quarn::bench::MedianOf(panel);
  const double ratio = quarn::bench::MedianOf(ratios);
  state.counters["panelbench_ms"] = benchMs;
  state.counters["panel_ms"] = panelMs;
  state.counters["ratio"] = ratio;
  quarn::bench::ReportGoal("quarn-panel start to first frame", quarn::bench::Figure(panelMs, "ms"),
                           quarn::bench::Figure(benchMs, "ms, panelbench"), ratio, "reported", true);
}
BENCHMARK(BM_PanelFirstFrame)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_IdleCpu(benchmark::State& state) {
  constexpr auto kWindow = 30s;
  Sandbox box;
  if (!Register(box)) {
    state.SkipWithError("quarn-regsvr failed");
    return;
  }
  // A machine configured before: no sheet, the example layout, released.
  fs::create_directories(box.root + "/config/Quarn");
  box.Write(box.root + "/config/Quarn/Quarnocx.conf", "[Preferences]\nConfigured=1\n");
  const std::vector<std::string> panelEnv =
      WithScript(box, "answer\nclick 1001\nwait 300\nclick-at 329 87\necho ready\nwait 600000\n");
  for (auto _ : state) {
    Child engine(kBin + "/quarn-engine", {}, box.env, box.run);
    const auto end = Clock::now() + 10s;
    while (!fs::exists(box.devices + kEngineSocket) && Clock::now() < end) std::this_thread::sleep_for(5ms);
    Child panel(kBin + "/panelbench", {}, panelEnv, box.run);
    Child bare(kBin + "/panelbench-bare", {}, box.env, box.run);
    if (!panel.WaitForLine("ready") || !bare.WaitForLine("painted")) {
      state.SkipWithError("panelbench did not come up");
      return;
    }
    std::this_thread::sleep_for(1s);  // past start-up
    const double p0 = panel.CpuSeconds(), b0 = bare.CpuSeconds();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(kWindow);
    const double p1 = panel.CpuSeconds(), b1 = bare.CpuSeconds();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
    state.counters["panelbench_cpu_pct"] = 100.0 * (p1 - p0) / seconds;
    state.counters["bare_cpu_pct"] = 100.0 * (b1 - b0) / seconds;
    const double ours = 100.0 * (p1 - p0) / seconds, base = 100.0 * (b1 - b0) / seconds;
    quarn::bench::ReportGoal("panelbench idle CPU, engine running, released", quarn::bench::Figure(ours, "% of a core"),
                             quarn::bench::Figure(base, "% bare dialog"), base > 0 ? ours / base : 0, "under 1 %",
                             ours < 1.0);
  }
}
BENCHMARK(BM_IdleCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
