#pragma once
// The pieces the engine benchmarks share: a private directory for the
// devices and settings of one run (quarn-engine runs in it through the
// tests' EngineProcess), and Google Benchmark rounds
// registered so that a figure and its baseline alternate within one run.
#include <sched.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/driver_link.h"
#include "platform/device/device.h"
#include "proc_cpu.h"
#include "round_times.h"

namespace quarn::bench {

// A fresh directory for this run's device sockets and settings, set in the
// environment (children inherit it); removed at exit.
inline std::string PrivateEnvironment() {
  // Never destroyed: the exit handler below still needs it.
  static const std::string* dir = [] {
    char templ[] = "/tmp/quarn-bench.XXXXXX";
    auto* d = new std::string(::mkdtemp(templ) ? templ : "");
    if (d->empty()) return d;
    std::filesystem::create_directories(*d + "/config");
    ::setenv("QUARN_DEVICE_DIR", (*d + "/devices").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (*d + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", d->c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*dir, ignored);
    });
    return d;
  }();
  return *dir;
}

// Keeps this process and every child started afterwards on the CPU it runs on.
inline void PinToOneCore() {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(::sched_getcpu(), &set);
  ::sched_setaffinity(0, sizeof set, &set);
}

// Where quarn-engine listens with `--name name` in this run's directory.
inline std::string EngineSocket(const std::string& name) {
  PrivateEnvironment();
  return device::ClassDirectory(engine::kEngineInterfaceClass) + "/" + name;
}

// Registers `rounds` rounds of each benchmark, alternating.
inline void Interleave(int rounds,
                       const std::vector<std::pair<std::string, std::function<void(benchmark::State&)>>>& all,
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
    return it == values_.end() ? 0 : MedianOf(it->second);
  }
  // The median over the rounds of `a`'s value over `b`'s in the same round:
  // with rounds interleaved, a drift of the machine's speed during the run
  // (another guest on the host, a core's clock) cancels out of each pair.
  double PairedRatio(const std::string& a, const std::string& b) const {
    auto ia = values_.find(a), ib = values_.find(b);
    if (ia == values_.end() || ib == values_.end()) return 0;
    std::vector<double> ratios;
    for (size_t i = 0; i < ia->second.size() && i < ib->second.size(); ++i)
      if (ib->second[i] > 0) ratios.push_back(ia->second[i] / ib->second[i]);
    return MedianOf(ratios);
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
