#include "engine/engine_lifecycle.h"

#include "engine/config_loader.h"
#include "engine/driver_link.h"
#include "engine/homing_fields.h"
#include "settings/settings_keys.h"

namespace quarn::engine {

namespace {

constexpr uint8_t kFillByte = 6;

// The driver may still map the buffer from an earlier hand-over, so every
// word is one relaxed store, like every other shared field.
void FillTimeBuffer(uint8_t* fill) {
  constexpr uint32_t word = kFillByte * 0x01010101u;
  for (size_t off = 0; off < kTimeFillSize; off += 4) Store<uint32_t>(fill, off, word);
}

// Every load zeroes the extension area; the homing fields go back before
// the load's caller gets the block again.
void LoadConfiguration(const settings::SettingsReader& settings, const EngineBlock& block, int64_t clockHz) {
  ConfigLoader(settings, block, clockHz);
  WriteHomingFields(settings, block);
}

}  // namespace

void LoadEncoderCalibrations(const settings::SettingsReader& settings, double (&cal)[3]) {
  for (size_t e = 0; e < settings::kEncoders.size(); ++e)
    cal[e] = settings.GetReal(settings::kEncoders[e].calibration.name, settings::kCalibrationDefault);
}

bool InitEngine(EngineLink& link, EngineServices& services) {
  link.block.SetByte(block::kConfigured, 0);

  link.event = std::make_unique<device::Event>(/*manualReset=*/false, /*initiallySignalled=*/false);
  link.record = device::Overlapped{};
  link.record.hEvent = link.event.get();

  DriverHandle() = OpenEngineDevice();
  if (!DriverHandle().Valid()) return false;

  link.cpuClockHz = sysinfo::ProcessorClockHz(services.clock);
  link.block.SetByte(block::kTimeFillBusy, 0);

  if (services.settings.GetInt(settings::kConfigured.name, settings::kConfigured.fallback) == 1)
    LoadConfiguration(services.settings, link.block, link.cpuClockHz);
  else
    ConfigEngine(link, services);

  link.units = services.settings.GetInt(settings::kUnits.name, settings::kUnits.fallback);
  LoadEncoderCalibrations(services.settings, link.encoderCal);
  return true;
}

void ConfigEngine(EngineLink& link, EngineServices& services) {
  // How the sheet was closed does not matter: its pages saved what they saved.
  if (services.showConfigSheet) services.showConfigSheet();
  services.settings.WriteInt(settings::kConfigured.name, 1);
  LoadConfiguration(services.settings, link.block, link.cpuClockHz);
}

bool StartEngine(EngineLink& link, EngineServices& services) {
  DriverCall call(&link.record);
  const DriverReply start = call.Start();
  if (!start.ok) {
    services.message(kErrorStartingTimer);
    return false;
  }
  // Refused (or a reply too short to say): nothing is handed over.
  if (!start.FirstWordZero()) return false;

  FillTimeBuffer(link.fill);
  call.BlockHandOver(link.block.data());
  call.FillHandOver(link.fill);

  const DriverReply run = call.Run();
  if (!run.ok) {
    services.message(kErrorStartingAfterPrep);
    return false;
  }
  return run.FirstWordZero();
}

bool StopEngine(EngineLink& link, EngineServices& services) {
  if (!SendStop(&link.record).ok) {
    services.message(kErrorStoppingTimer);
    return false;
  }
  return true;
}

}  // namespace quarn::engine
