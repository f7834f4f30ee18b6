#include "engine/pin_plan.h"

#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "engine/config_loader.h"
#include "settings/settings_keys.h"
#include "settings/signal_names.h"

namespace quarn::engine {

namespace {

using settings::SettingsReader;

// Passes reads through and notes each key whose text is there but is not an
// integer, so the plan sees every key the loader reads and no list is kept
// twice.
class NumberCheck final : public SettingsReader {
 public:
  NumberCheck(const SettingsReader& inner, std::vector<std::string>* lines) : inner_(inner), lines_(lines) {}

  int32_t GetInt(std::string_view key, int32_t fallback) const override {
    const int32_t value = inner_.GetInt(key, fallback);
    // Two defaults that disagree: the text is absent or not a number.
    if (inner_.GetInt(key, fallback ^ 1) != value) {
      static constexpr char kAbsent[] = "\x01";
      const std::string text = inner_.GetString(key, kAbsent);
      if (text != kAbsent && bad_.emplace(key).second)
        lines_->push_back(std::string(key) + ": \"" + text + "\" is not a number");
    }
    return value;
  }
  std::string GetString(std::string_view key, std::string_view fallback) const override {
    return inner_.GetString(key, fallback);
  }
  bool Unreadable(std::string_view key) const { return bad_.count(key) != 0; }

 private:
  const SettingsReader& inner_;
  std::vector<std::string>* lines_;
  mutable std::set<std::string, std::less<>> bad_;
};

PlannedPin Planned(std::string signal, PinRole role, const SignalSetting& s, bool withPolarity) {
  // Polarity counts as the loader counts it: exactly 1.
  return {std::move(signal), role, s.port, s.pin, withPolarity && s.neg == 1};
}

// The pin's keys, so a pin read from text that is no number says nothing more.
void Keys(PlannedPin* p, const NumberCheck& s, const char* pinKey, const char* portKey) {
  p->unreadable = s.Unreadable(pinKey) || s.Unreadable(portKey);
}

constexpr int32_t kLastSignalPin = 17;  // 18 to 25 are ground

std::string Where(const PlannedPin& p) { return "port " + std::to_string(p.port) + " pin " + std::to_string(p.pin); }

const char* PageOf(PinRole role) {
  switch (role) {
    case PinRole::Input: return "input pins";
    case PinRole::Encoder: return "encoder pins";
    case PinRole::Output: break;
  }
  return "output pins";
}

// Where the operator mends a pin that has no port or pin yet.
std::string Mend(const PlannedPin& p) {
  return "; set the " + p.signal + " port and pin on the " + PageOf(p.role) + " page";
}

// The faults of one pin on its own; true when the pin can be wired.
bool CheckPin(const PinPlan& plan, const PlannedPin& p, std::vector<std::string>* lines) {
  if (p.unreadable) return false;
  if (p.port != 1 && p.port != 2) {
    lines->push_back(p.signal + ": port " + std::to_string(p.port) + " does not exist (1 or 2)" + Mend(p));
    return false;
  }
  if (!plan.ports[size_t(p.port - 1)].on) {
    lines->push_back(p.signal + ": port " + std::to_string(p.port) + " is not enabled");
    return false;
  }
  if (p.pin < 1 || p.pin > kLastSignalPin) {
    lines->push_back(p.signal + ": pin " + std::to_string(p.pin) + " does not exist on a port (1 to 17)" + Mend(p));
    return false;
  }
  if (p.role == PinRole::Output && !IsOutputPin(p.pin)) {
    lines->push_back(Where(p) + ": " + p.signal + " is an output on an input pin (10 to 13, 15)");
    return false;
  }
  if (p.role != PinRole::Output && !IsInputPin(p.pin)) {
    lines->push_back(Where(p) + ": " + p.signal + " is an input on an output pin (1 to 9, 14, 16, 17)");
    return false;
  }
  return true;
}

std::vector<const PlannedPin*> UsedPins(const PinPlan& plan) {
  std::vector<const PlannedPin*> pins;
  for (const auto& a : plan.axes) {
    if (!a.on) continue;
    pins.push_back(&a.step);
    pins.push_back(&a.dir);
  }
  for (const auto& s : plan.outputs)
    if (s.used) pins.push_back(&s.pin);
  for (const auto& s : plan.inputs)
    if (s.used) pins.push_back(&s.pin);
  for (const auto& e : plan.encoders) {
    if (!e.used) continue;
    pins.push_back(&e.a);
    pins.push_back(&e.b);
  }
  return pins;
}

}  // namespace

bool IsInputPin(int32_t pin) { return (pin >= 10 && pin <= 13) || pin == 15; }
bool IsOutputPin(int32_t pin) { return (pin >= 1 && pin <= 9) || pin == 14 || pin == 16 || pin == 17; }

PinPlan ReadPinPlan(const SettingsReader& raw) {
  PinPlan plan;
  const NumberCheck s(raw, &plan.unreadable);
  const PortSettings ports = ReadPortSettings(s);
  for (size_t p = 0; p < plan.ports.size(); ++p) {
    plan.ports[p] = {ports.ports[p].on == 1, ports.ports[p].address, ports.ports[p].customAddress,
                     s.Unreadable(settings::kPorts[p].customAddress)};
    plan.portOnUnreadable = plan.portOnUnreadable || s.Unreadable(settings::kPorts[p].on);
  }
  for (size_t a = 0; a < plan.axes.size(); ++a) {
    const AxisSetting axis = ReadAxisSetting(s, int(a));
    const settings::AxisSignals& keys = settings::kAxisSignals[a];
    // X to C are on for any value but 0, as in the block; the spindle only for 1.
    plan.axes[a].on = a == size_t(settings::kSpindleRow) ? axis.on == 1 : axis.on != 0;
    plan.axisOnUnreadable = plan.axisOnUnreadable || s.Unreadable(keys.on);
    plan.axes[a].step = Planned(settings::kStepNames[a], PinRole::Output, axis.step, true);
    plan.axes[a].dir = Planned(settings::kDirNames[a], PinRole::Output, axis.dir, true);
    Keys(&plan.axes[a].step, s, keys.stepPin, keys.stepPort);
    Keys(&plan.axes[a].dir, s, keys.dirPin, keys.dirPort);
  }
  for (size_t n = 0; n < plan.inputs.size(); ++n) {
    const SignalSetting in = ReadInputSetting(s, int(n));
    plan.inputs[n] = {in.select == 1, Planned(settings::kInputNames[n], PinRole::Input, in, true)};
    Keys(&plan.inputs[n].pin, s, settings::kInputSignals[n].pin, settings::kInputSignals[n].port);
    // Entries 0 to 17 are plus, minus and home of X to C.
    if (n < 18 && n % 3 != 2) plan.inputs[n].pin.limitAxis = int32_t(n / 3);
  }
  for (size_t n = 0; n < plan.outputs.size(); ++n) {
    const SignalSetting out = ReadOutputSetting(s, int(n));
    plan.outputs[n] = {out.select == 1, Planned(settings::kOutputNames[n], PinRole::Output, out, true)};
    Keys(&plan.outputs[n].pin, s, settings::kOutputSignals[n].pin, settings::kOutputSignals[n].port);
  }
  for (size_t e = 0; e < plan.encoders.size(); ++e) {
    const EncoderSetting enc = ReadEncoderSetting(s, int(e));
    const settings::EncoderKeys& keys = settings::kEncoders[e];
    plan.encoders[e].used = enc.select == 1;
    plan.encoders[e].a =
        Planned(settings::EncoderChannelName(int(e), 1), PinRole::Encoder, {1, enc.pinA, enc.portA, 0}, false);
    plan.encoders[e].b =
        Planned(settings::EncoderChannelName(int(e), 2), PinRole::Encoder, {1, enc.pinB, enc.portB, 0}, false);
    Keys(&plan.encoders[e].a, s, keys.pinA, keys.portA);
    Keys(&plan.encoders[e].b, s, keys.pinB, keys.portB);
  }
  plan.pulseWidth = s.GetInt(settings::kPulseWidth.name, settings::kPulseWidth.fallback);
  plan.dirPulse = s.GetInt(settings::kDirPulse.name, settings::kDirPulse.fallback);
  return plan;
}

std::vector<std::string> CheckPinPlan(const PinPlan& plan) {
  std::vector<std::string> lines = plan.unreadable;
  if (!plan.ports[0].on && !plan.ports[1].on) {
    // Every pin would be on a port that is off: one line says it, unless a
    // port's key that is not a number said it already.
    if (!plan.portOnUnreadable)
      lines.push_back("no port is enabled (Port1On, Port2On); enable a port on the ports page");
    return lines;
  }
  for (size_t p = 0; p < plan.ports.size(); ++p) {
    const PinPlan::Port& port = plan.ports[p];
    if (!port.on || port.customUnreadable || settings::PortAddress(port.address, port.customAddress)) continue;
    if (port.address != settings::kOtherAddress)
      lines.push_back(std::string(settings::kPorts[p].address) + ": " + std::to_string(port.address) +
                      " names no port address (0 to 3)");
    else
      lines.push_back(std::string(settings::kPorts[p].customAddress) + ": " + std::to_string(port.customAddress) +
                      " is no port address (0x100 to 0xFFFF); type port " + std::to_string(p + 1) +
                      "'s address on the ports page");
  }
  bool anyAxis = false;
  for (const auto& a : plan.axes) anyAxis = anyAxis || a.on;
  if (!anyAxis && !plan.axisOnUnreadable)
    lines.push_back("no axis is switched on (XAxisOn to CAxisOn, SpindleControl)");

  // Each pin on its own, then the pins that meet on one connector pin.
  std::map<std::pair<int32_t, int32_t>, std::vector<const PlannedPin*>> byPin;
  for (const PlannedPin* p : UsedPins(plan))
    if (CheckPin(plan, *p, &lines)) byPin[{p->port, p->pin}].push_back(p);
  for (const auto& [where, users] : byPin) {
    for (size_t i = 0; i < users.size(); ++i) {
      for (size_t j = i + 1; j < users.size(); ++j) {
        const PlannedPin& first = *users[i];
        const PlannedPin& second = *users[j];
        if (first.role == PinRole::Output && second.role == PinRole::Output)
          lines.push_back(Where(first) + ": " + first.signal + " and " + second.signal + " are both outputs");
        else if (first.limitAxis >= 0 && second.limitAxis >= 0 && first.limitAxis != second.limitAxis)
          // One axis's two limits in series are one switch chain; two axes' are not.
          lines.push_back(Where(first) + ": " + first.signal + " and " + second.signal +
                          " are limits of two axes on one pin");
        else if (first.role == PinRole::Encoder || second.role == PinRole::Encoder)
          lines.push_back(Where(first) + ": " + (second.role == PinRole::Encoder ? second.signal : first.signal) +
                          " is shared with " + (second.role == PinRole::Encoder ? first.signal : second.signal));
      }
    }
  }
  return lines;
}

}  // namespace quarn::engine
