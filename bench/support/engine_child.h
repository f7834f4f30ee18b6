#pragma once
// The pieces the engine benchmarks share: a private directory for the
// devices and settings of one run, quarn-engine as a child process in it,
// and Google Benchmark rounds registered so that a figure and its baseline
// alternate within one run.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/driver_link.h"
#include "platform/device/device.h"

extern char** environ;

namespace quarn::bench {

inline std::string BinDir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string(); }

// A fresh directory for this run's device sockets and settings, set in the
// environment (children inherit it); removed at exit.
inline std::string PrivateEnvironment() {
  static std::string dir = [] {
    char templ[] = "/tmp/quarn-bench.XXXXXX";
    std::string d = ::mkdtemp(templ) ? templ : "/tmp";
    std::filesystem::create_directories(d + "/config");
    ::setenv("QUARN_DEVICE_DIR", (d + "/devices").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (d + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", d.c_str(), 1);
    std::atexit([] { std::filesystem::remove_all(PrivateEnvironment()); });
    return d;
  }();
  return dir;
}

// Keeps this process and every child started afterwards on the CPU it runs on.
inline void PinToOneCore() {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(::sched_getcpu(), &set);
  ::sched_setaffinity(0, sizeof set, &set);
}

class EngineChild {
 public:
  EngineChild() = default;
  EngineChild(const EngineChild&) = delete;
  EngineChild& operator=(const EngineChild&) = delete;
  ~EngineChild() { Stop(); }

  // quarn-engine with `args` (its banner to /dev/null); true once its socket answers.
  bool Start(std::vector<std::string> args, const std::string& name = "engine0") {
    PrivateEnvironment();
    std::vector<std::string> all{BinDir() + "/quarn-engine", "--name", name};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    socket_ = device::ClassDirectory(engine::kEngineInterfaceClass) + "/" + name;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (device::OpenDevice(socket_).Valid()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t Pid() const { return pid_; }
  const std::string& Socket() const { return socket_; }

 private:
  pid_t pid_ = -1;
  std::string socket_;
};

// Registers `rounds` rounds of each benchmark, alternating.
inline void Interleave(int rounds, const std::vector<std::pair<std::string, std::function<void(benchmark::State&)>>>& all,
                       const std::function<void(benchmark::internal::Benchmark*)>& tune) {
  for (int r = 0; r < rounds; ++r)
    for (const auto& [name, fn] : all) tune(benchmark::RegisterBenchmark(name.c_str(), fn));
}

// Collects one value per run (its real time, or a named counter) by benchmark name.
class Collector : public benchmark::ConsoleReporter {
 public:
  explicit Collector(std::string counter = {}) : counter_(std::move(counter)) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.error_occurred) continue;
      double v = r.GetAdjustedRealTime();
      if (!counter_.empty()) {
        auto it = r.counters.find(counter_);
        if (it == r.counters.end()) continue;
        v = it->second.value;
      }
      values_[r.run_name.function_name].push_back(v);
    }
  }
  double Median(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end() || it->second.empty()) return 0;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  double Max(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end() || it->second.empty()) return 0;
    return *std::max_element(it->second.begin(), it->second.end());
  }

 private:
  std::string counter_;
  std::map<std::string, std::vector<double>> values_;
};

}  // namespace quarn::bench
