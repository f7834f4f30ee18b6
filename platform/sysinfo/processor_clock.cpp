/*
 * Finds a processor clock rate, rounded to whole megahertz, and gives it in hertz. The sources are
 * tried in order, two cpufreq files and then the cpuinfo text, and the first usable number wins;
 * an unreadable file and a text that does not parse are both passed over. Nothing is cached, so
 * each call reads the files again.
 */
#include "platform/sysinfo/processor_clock.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/files/whole_file.h"

namespace quarn::sysinfo {

namespace {

constexpr int64_t kHzPerMHz = 1'000'000;
// The largest MHz value whose product with kHzPerMHz still fits in int64_t; both parsers refuse
// more, so the caller can multiply unchecked.
constexpr int64_t kMaxMHz = std::numeric_limits<int64_t>::max() / kHzPerMHz;

std::string_view Trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Files of /proc and /sys: small, whatever size they claim.
std::optional<std::string> ReadFile(const std::string& path) {
  files::FileText text = files::ReadFile(path, 1 << 22);
  if (text.status != files::ReadStatus::Ok) return std::nullopt;
  return std::move(text.bytes);
}

}  // namespace

std::optional<int64_t> MHzFromCpufreq(std::string_view khzText) {
  const std::string_view t = Trim(khzText);
  int64_t khz = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), khz);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || khz <= 0) return std::nullopt;
  // Rounds half up without adding to khz, which could overflow: 2899999 gives 2899 + 1 = 2900,
  // while 499 gives 0 and is refused below.
  const int64_t mhz = khz / 1000 + (khz % 1000 >= 500 ? 1 : 0);
  if (mhz <= 0 || mhz > kMaxMHz) return std::nullopt;
  return mhz;
}

std::optional<int64_t> MHzFromCpuinfo(std::string_view text) {
  // Blocks of "key : value" lines, one per processor, separated by blank
  // lines; we want the block whose "processor" is 0.
  bool inProcessor0 = false;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // A last line without '\n' must empty the text here: npos + 1 wraps to 0 and the loop would
    // never end.
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      if (Trim(line).empty()) inProcessor0 = false;
      continue;
    }
    const std::string_view key = Trim(line.substr(0, colon));
    const std::string_view value = Trim(line.substr(colon + 1));
    if (key == "processor") {
      inProcessor0 = value == "0";
    } else if (inProcessor0 && key == "cpu MHz") {
      double mhz = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), mhz);
      // from_chars also accepts "inf" and "nan", hence the isfinite test.
      if (ec != std::errc() || end != value.data() + value.size() || !std::isfinite(mhz)) return std::nullopt;
      const double rounded = std::round(mhz);
      // Checked before the cast, since converting an out-of-range double to an integer is
      // undefined.
      if (rounded < 1 || rounded > static_cast<double>(kMaxMHz)) return std::nullopt;
      return static_cast<int64_t>(rounded);
    }
  }
  return std::nullopt;
}

int64_t ProcessorClockHz(const ClockSources& sources) {
  for (const char* name : {"base_frequency", "cpuinfo_max_freq"}) {
    if (const auto text = ReadFile(sources.cpufreqDir + "/" + name))
      if (const auto mhz = MHzFromCpufreq(*text)) return *mhz * kHzPerMHz;
  }
  if (const auto text = ReadFile(sources.cpuinfo))
    if (const auto mhz = MHzFromCpuinfo(*text)) return *mhz * kHzPerMHz;
  return kFallbackMHz * kHzPerMHz;
}

}  // namespace quarn::sysinfo
