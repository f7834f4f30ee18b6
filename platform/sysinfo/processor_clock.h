#pragma once
// The processor clock that pulse timing is counted in, in Hz. 64 bits: a
// 32-bit count of Hz overflows from 2148 MHz on.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarn::sysinfo {

// Where the first processor reports its clock, in order of preference.
struct ClockSources {
  // cpufreq of cpu0: "base_frequency" (the nominal clock, where the driver
  // reports it), else "cpuinfo_max_freq"; both in kHz.
  std::string cpufreqDir = "/sys/devices/system/cpu/cpu0/cpufreq";
  // "cpu MHz" of processor 0.
  std::string cpuinfo = "/proc/cpuinfo";
};

// The clock taken when no source can be read.
inline constexpr int64_t kFallbackMHz = 1500;

// Whole megahertz (rounded) times 1,000,000, from the first source that
// gives a positive clock; kFallbackMHz when none does.
int64_t ProcessorClockHz(const ClockSources& sources = {});

// Plain parsers for the two kinds of source, in whole megahertz; nothing
// when the text holds no positive clock that fits 64-bit Hz.
std::optional<int64_t> MHzFromCpufreq(std::string_view khzText);
std::optional<int64_t> MHzFromCpuinfo(std::string_view cpuinfoText);

}  // namespace quarn::sysinfo
