#pragma once
// The per-iteration real times of benchmarks, gathered by name prefix as
// they are reported, and their medians: for goals that are the ratio of two
// benchmarks of the same run (a machine busy with other work upsets single
// runs, so medians are compared).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quarn::bench {

// 0 for none.
inline double MedianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

class RoundTimes : public benchmark::ConsoleReporter {
 public:
  explicit RoundTimes(std::vector<std::string> prefixes) : prefixes_(std::move(prefixes)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      for (const auto& p : prefixes_)
        if (r.run_name.function_name.rfind(p, 0) == 0) times_[p].push_back(r.GetAdjustedRealTime());
    }
  }

  // 0 when none of that prefix ran.
  double Median(const std::string& prefix) const {
    const auto it = times_.find(prefix);
    return it == times_.end() ? 0 : MedianOf(it->second);
  }

 private:
  std::vector<std::string> prefixes_;
  std::map<std::string, std::vector<double>> times_;
};

}  // namespace quarn::bench
