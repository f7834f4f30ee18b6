// The settings file at its limits, each figure against a baseline measured
// in the same run, their rounds interleaved:
//  - a full configuration save (every key of the catalogue in one
//    SettingsBatch, as a page's OK stores it) against writing the same bytes
//    with one write, fdatasync and rename; goal: under 10 ms. The same keys
//    written one by one, as before batches, are shown for comparison;
//  - one key read from a 6 MB settings file that has not changed, against
//    the stat() that any read must make to see another process's writes;
//    goal: at most 2 times the stat. The first read after a change (the
//    file parsed once) is shown for comparison.
// Run through tests/isolated.sh (./quarn bench does), so the files live in
// a box of their own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/support/goal_table.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"

using namespace quarn::settings;

namespace {

constexpr int kRounds = 5;

// Every key of the catalogue, with a text of the right kind.
std::vector<std::pair<std::string, std::string>> Catalogue() {
  std::vector<std::pair<std::string, std::string>> keys;
  auto add = [&](const char* k, const char* v) {
    if (k) keys.emplace_back(k, v);
  };
  for (const PortKeys& p : kPorts) add(p.on, "1"), add(p.address, "0");
  for (const InputSignal& s : kInputSignals) add(s.select, "1"), add(s.pin, "10"), add(s.port, "1"), add(s.neg, "0");
  for (const OutputSignal& s : kOutputSignals) add(s.select, "1"), add(s.pin, "17"), add(s.port, "1"), add(s.neg, "0");
  for (const AxisSignals& a : kAxisSignals)
    add(a.on, "1"), add(a.stepPin, "3"), add(a.stepPort, "1"), add(a.stepNeg, "0"), add(a.dirPin, "2"),
        add(a.dirPort, "1"), add(a.dirNeg, "0");
  for (const EncoderKeys& e : kEncoders)
    add(e.select, "1"), add(e.pinA, "10"), add(e.portA, "1"), add(e.pinB, "11"), add(e.portB, "1"),
        add(e.calibration.name, "1000.5");
  for (int axis = 0; axis < kAxisCount; ++axis) {
    keys.emplace_back(StepsKey(axis), "1000.");
    keys.emplace_back(VelKey(axis), "2.");
    keys.emplace_back(AccKey(axis), "4.");
  }
  for (const IntKey& k : {kPulseWidth, kDirPulse, kUnits, kConfigured}) add(k.name, "1");
  return keys;
}

std::string Box() {
  const char* box = std::getenv("QUARN_TEST_BOX");
  return box ? box : "/tmp";
}

// Median per-iteration real times by benchmark family.
std::map<std::string, std::vector<double>> g_ns;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string g_savedText;  // the file after a full save, for the baseline

void FullSave(benchmark::State& state, bool batched) {
  const auto keys = Catalogue();
  SettingsStore store(kCompany, batched ? "Batched" : "OneByOne");
  int round = 0;
  for (auto _ : state) {
    // Each save changes every value, so every save really writes.
    const std::string tag = std::to_string(++round % 2);
    if (batched) {
      SettingsBatch batch(store);
      for (const auto& [k, v] : keys) store.WriteString(k, v + tag);
    } else {
      for (const auto& [k, v] : keys) store.WriteString(k, v + tag);
    }
  }
  std::ifstream in(store.FilePath(), std::ios::binary);
  g_savedText.assign(std::istreambuf_iterator<char>(in), {});
  state.counters["keys"] = double(keys.size());
}

void WriteRename(benchmark::State& state) {
  const std::string path = Box() + "/baseline.conf", tmp = path + ".tmp";
  for (auto _ : state) {
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const bool ok = fd >= 0 && ::write(fd, g_savedText.data(), g_savedText.size()) == ssize_t(g_savedText.size()) &&
                    ::fdatasync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) return state.SkipWithError("baseline write failed");
  }
}

// A settings file of about 6 MB: the catalogue among many other keys.
SettingsStore& LargeStore() {
  static SettingsStore* store = [] {
    auto* s = new SettingsStore(kCompany, "Large");
    SettingsBatch batch(*s);
    for (const auto& [k, v] : Catalogue()) s->WriteString(k, v);
    for (int i = 0; i < 200000; ++i) s->WriteString("Padding" + std::to_string(i), "some text of a value");
    return s;
  }();
  return *store;
}

void ReadUnchanged(benchmark::State& state) {
  SettingsStore& store = LargeStore();
  const auto keys = Catalogue();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.GetInt(keys[i].first, 0));
    if (++i == keys.size()) i = 0;
  }
}

void StatOnly(benchmark::State& state) {
  const std::string path = LargeStore().FilePath();
  struct stat st {};
  for (auto _ : state) benchmark::DoNotOptimize(::stat(path.c_str(), &st));
}

void ReadAfterChange(benchmark::State& state) {
  SettingsStore& store = LargeStore();
  const std::string path = store.FilePath();
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  for (auto _ : state) {
    state.PauseTiming();
    // Another process's write: a new file in place, which this process's
    // cache knows nothing of.
    text += "\n";
    std::ofstream(path + ".other", std::ios::binary) << text;
    if (::rename((path + ".other").c_str(), path.c_str()) != 0) return state.SkipWithError("rename");
    state.ResumeTiming();
    benchmark::DoNotOptimize(store.GetInt("Units", 0));
  }
}

class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      const std::string name = r.run_name.function_name;
      g_ns[name.substr(0, name.find('/'))].push_back(r.GetAdjustedRealTime());
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Rounds interleaved: project, baseline, project, baseline...
  for (int r = 0; r < kRounds; ++r) {
    const std::string round = "/round:" + std::to_string(r);
    benchmark::RegisterBenchmark(("FullSaveBatched" + round).c_str(), FullSave, true)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.2);
    benchmark::RegisterBenchmark(("WriteRename" + round).c_str(), WriteRename)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.2);
  }
  benchmark::RegisterBenchmark("FullSaveOneByOne", FullSave, false)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  for (int r = 0; r < kRounds; ++r) {
    const std::string round = "/round:" + std::to_string(r);
    benchmark::RegisterBenchmark(("ReadUnchanged" + round).c_str(), ReadUnchanged)->UseRealTime()->MinTime(0.1);
    benchmark::RegisterBenchmark(("StatOnly" + round).c_str(), StatOnly)->UseRealTime()->MinTime(0.1);
  }
  benchmark::RegisterBenchmark("ReadAfterChange", ReadAfterChange)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(5);
  Collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto ms = [](const char* n) { return Median(g_ns[n]); };
  using quarn::bench::Figure;
  const double save = ms("FullSaveBatched"), base = ms("WriteRename");
  if (save > 0 && base > 0)
    quarn::bench::ReportGoal("full configuration save (one batch)", Figure(save, "ms"),
                             Figure(base, "ms, same bytes written and renamed"), save / base, "under 10 ms", save < 10);
  if (const double one = ms("FullSaveOneByOne"); one > 0 && base > 0)
    quarn::bench::ReportGoal("same keys written one by one", Figure(one, "ms"), Figure(base, "ms"), one / base,
                             "(for comparison)", true);
  const double read = ms("ReadUnchanged"), st = ms("StatOnly");
  if (read > 0 && st > 0)
    quarn::bench::ReportGoal("read one key, 6 MB settings file unchanged", Figure(read, "ns"),
                             Figure(st, "ns, one stat"), read / st, "at most 2 x stat", read / st <= 2);
  if (const double first = ms("ReadAfterChange"); first > 0)
    quarn::bench::ReportGoal("first read after the file changed", Figure(first, "ms"), "-", 0,
                             "(parsed once per change)", true);
  return 0;
}
