#pragma once
// One row per speed goal for ./quarn bench's table: what was measured, the
// baseline measured beside it in the same run, their ratio, the goal and
// whether it was met. Rows go to the file QUARN_BENCH_TABLE names (one
// tab-separated line each), and to standard output.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace quarn::bench {

// `figure` and `baseline` as printed (with their units); `ratio` figure over
// baseline; `goal` as the goal is stated; `met` whether it holds.
inline void ReportGoal(const std::string& what, const std::string& figure, const std::string& baseline, double ratio,
                       const std::string& goal, bool met) {
  char ratioText[32];
  std::snprintf(ratioText, sizeof ratioText, "%.3g", ratio);
  const std::string line =
      what + "\t" + figure + "\t" + baseline + "\t" + ratioText + "\t" + goal + "\t" + (met ? "yes" : "NO") + "\n";
  std::fputs(line.c_str(), stdout);
  if (const char* path = std::getenv("QUARN_BENCH_TABLE"); path && *path) {
    if (std::FILE* f = std::fopen(path, "a")) {
      std::fputs(line.c_str(), f);
      std::fclose(f);
    }
  }
}

// A count or time with its unit, for the table.
inline std::string Figure(double value, const char* unit) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3g %s", value, unit);
  return text;
}

}  // namespace quarn::bench
