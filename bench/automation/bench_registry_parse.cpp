// The class registry parse at growing sizes, against a plain scan of the
// same text's lines and a bare hash map insert of its section names at each
// size, sizes and rounds interleaved. The goal is a linear parse: its time
// per section may grow by 1.5 from 10,000 to 100,000 sections (what caches
// explain), where a quadratic parse gives 10. No per-user registry comes
// near the larger size. The map's row shows what the caches cost the index
// alone.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/support/goal_table.h"
#include "platform/automation/registry_file.h"

using namespace quarn::automation;

namespace {

const int kSizes[] = {1000, 10000, 30000, 100000};
constexpr int kRounds = 5;

// `n` sections as registrations leave them, kept under the size limit.
const std::string& Text(int n) {
  static std::map<int, std::string> texts;
  std::string& t = texts[n];
  if (t.empty()) {
    for (int i = 0; i < n; ++i) {
      t += "[S" + std::to_string(i) + "]\n";
      if (i % 100 == 0) t += "CLSID={F7348F3D-007D-40F1-9DB4-56627C0C991C}\n";
    }
  }
  return t;
}

void Parse(benchmark::State& state) {
  const std::string& text = Text(int(state.range(0)));
  for (auto _ : state) {
    auto doc = ParseRegistry(text);
    if (!doc) return state.SkipWithError("refused");
    benchmark::DoNotOptimize(doc->sections.data());
  }
  state.SetComplexityN(state.range(0));
}

void ScanLines(benchmark::State& state) {
  const std::string& text = Text(int(state.range(0)));
  for (auto _ : state) {
    size_t lines = 0;
    const char* const end = text.data() + text.size();
    for (const char* p = text.data(); p < end; ++p) {
      p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
      if (!p) break;
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
}

void MapInsert(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<std::string> names;
  names.reserve(size_t(n));
  for (int i = 0; i < n; ++i) names.push_back("S" + std::to_string(i));
  for (auto _ : state) {
    std::unordered_map<std::string_view, size_t> at;
    at.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) at.try_emplace(names[i], i);
    benchmark::DoNotOptimize(at.size());
  }
}

// Nanoseconds per section, by benchmark and size.
std::map<std::string, std::map<int, std::vector<double>>> g_perSection;

class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      const std::string name = r.run_name.function_name;
      const int n = std::stoi(r.run_name.args.substr(r.run_name.args.find(':') + 1));
      g_perSection[name][n].push_back(r.GetAdjustedRealTime() * 1e6 / n);  // ms -> ns per section
    }
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The heap keeps what a round freed, at every size: otherwise the large
  // sizes alone give their pages back and fault them in anew each round.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  for (int r = 0; r < kRounds; ++r)
    for (int n : kSizes) {
      benchmark::RegisterBenchmark("Parse", Parse)
          ->ArgName("sections")
          ->Arg(n)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark("ScanLines", ScanLines)
          ->ArgName("sections")
          ->Arg(n)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark("MapInsert", MapInsert)
          ->ArgName("sections")
          ->Arg(n)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  Collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n%-34s", "ns per section at");
  for (int n : kSizes) std::printf(" %10d", n);
  std::printf(" %12s\n", "max/min");
  double growth = 0;
  for (const char* name : {"Parse", "ScanLines", "MapInsert"}) {
    std::printf("%-34s", name);
    double lo = 1e300, hi = 0;
    for (int n : kSizes) {
      const double v = Median(g_perSection[name][n]);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      std::printf(" %10.1f", v);
    }
    std::printf(" %12.2f\n", hi / lo);
    if (std::string(name) == "Parse") growth = Median(g_perSection[name][100000]) / Median(g_perSection[name][10000]);
  }
  quarn::bench::ReportGoal("registry parse per section, 100,000 vs 10,000 sections",
                           quarn::bench::Figure(Median(g_perSection["Parse"][100000]), "ns"),
                           quarn::bench::Figure(Median(g_perSection["Parse"][10000]), "ns"), growth,
                           "at most 1.5 (linear)", growth <= 1.5);
  // How much of that growth the parse adds to what a bare reserved map of
  // the same names shows on this machine's caches.
  const double mapGrowth = Median(g_perSection["MapInsert"][100000]) / Median(g_perSection["MapInsert"][10000]);
  quarn::bench::ReportGoal("registry parse growth 100,000 vs 10,000 sections vs a bare hash map's",
                           quarn::bench::Figure(growth, "x"), quarn::bench::Figure(mapGrowth, "x for a bare hash map"),
                           mapGrowth > 0 ? growth / mapGrowth : 0, "(figure)", true);
  return 0;
}
