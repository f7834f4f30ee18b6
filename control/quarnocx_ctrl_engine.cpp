// Engine lifecycle: open the driver, load the configuration, start and stop.
#include "control/quarnocx_ctrl.h"

#include <QString>

#include "control/module_settings.h"
#include "engine/engine_lifecycle.h"
#include "platform/ui/prompt.h"
#include "settings/dialogs/my_conf_sheet.h"

namespace quarn::control {

// Runs one engine method with the control's members and the module's settings.
template <class Fn>
auto CQuarnocxCtrl::WithEngine(Fn&& fn) {
  settings::SettingsStore& store = ModuleSettings();
  engine::EngineLink link{request_, engineEvent_, Block(), timeFill_.data(), cpuClock_, units_, encoderCal_};
  engine::EngineServices services{
      store, [&store] { settings::ShowConfigSheet(store); },
      // The platform's default caption, as every message box of the control.
      [](std::string_view text) { ui::MessageBox(QString::fromUtf8(text.data(), qsizetype(text.size()))); },
      clockSources_};
  return fn(link, services);
}

bool CQuarnocxCtrl::InitEngine() {
  ForgetHoming();
  return WithEngine([](auto& link, auto& services) { return engine::InitEngine(link, services); });
}

void CQuarnocxCtrl::ConfigEngine() {
  // The load clears the jog fields under a running jog.
  EndAllJogs();
  ForgetHoming();
  WithEngine([](auto& link, auto& services) { engine::ConfigEngine(link, services); });
}

bool CQuarnocxCtrl::StartEngine() {
  const bool started = WithEngine([](auto& link, auto& services) { return engine::StartEngine(link, services); });
  if (started) {
    engineStarted_ = true;
    missedBeats_ = 0;
  }
  return started;
}

bool CQuarnocxCtrl::StopEngine() {
  EndAllJogs();
  // Whatever the stop answered, nothing is sure to run any more.
  engineStarted_ = false;
  return WithEngine([](auto& link, auto& services) { return engine::StopEngine(link, services); });
}

void CQuarnocxCtrl::StartTimeFill() {
  // The link alone: the services (the settings, the dialogs, the clock's
  // file paths) cost a heap allocation per call, on a host's hot path.
  engine::EngineLink link{request_, engineEvent_, Block(), timeFill_.data(), cpuClock_, units_, encoderCal_};
  engine::StartTimeFill(link);
}

}  // namespace quarn::control
