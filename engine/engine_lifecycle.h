#pragma once
// Opening, configuring, starting and stopping the engine: the bodies of the
// control's engine methods, as plain functions over the control's members so
// they run against a real driver process in tests without a control.
//
// Everything runs on the host's user-interface thread. Requests are
// synchronous; the record's event is never waited on.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "engine/driver_link.h"
#include "engine/engine_block.h"
#include "platform/device/device.h"
#include "platform/sysinfo/processor_clock.h"
#include "settings/settings_reader.h"

namespace quarn::engine {

// The control's members the engine methods work on.
struct EngineLink {
  device::Overlapped& record;
  std::unique_ptr<device::Event>& event;
  EngineBlock block;
  uint8_t* fill;        // kTimeFillSize bytes
  int64_t& cpuClockHz;  // 64 bits: a 32-bit count of Hz overflows from 2148 MHz on
  int32_t& units;
  double (&encoderCal)[3];
};

// What the engine methods need from around them.
struct EngineServices {
  settings::Settings& settings;
  // Shows the configuration sheet modally; the pages save themselves.
  std::function<void()> showConfigSheet;
  // A message box with the default caption and an OK button.
  std::function<void(std::string_view text)> message;
  sysinfo::ClockSources clock;
};

inline constexpr char kErrorStartingTimer[] = "Error Starting Timer";
inline constexpr char kErrorStartingAfterPrep[] = "Error Starting after prep";
inline constexpr char kErrorStoppingTimer[] = "Error Stopping Timer. ";

bool InitEngine(EngineLink& link, EngineServices& services);
void ConfigEngine(EngineLink& link, EngineServices& services);
bool StartEngine(EngineLink& link, EngineServices& services);
bool StopEngine(EngineLink& link, EngineServices& services);
// Inline: the control's method reaches the request with no frame of ours
// between them (see InvokeWith).
inline void StartTimeFill(EngineLink& link) {
  if (link.block.Byte(block::kTimeFillBusy) != 0) return;
  Store<uint32_t>(link.fill, kTimeFillStatus, 0);
  if (!SendTimeFill(&link.record).ok) Store<uint32_t>(link.fill, kTimeFillStatus, 1);
}

// Re-reads the three encoder calibrations (counts per unit).
void LoadEncoderCalibrations(const settings::SettingsReader& settings, double (&cal)[3]);

}  // namespace quarn::engine
