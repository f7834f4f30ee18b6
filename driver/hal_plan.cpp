/*
 * Reads the machine's pin settings into a HalPlan and lists what forbids wiring it. ReadHalPlan
 * uses the engine loader's own read functions through a NumberCheck, which collects unreadable
 * numbers in the plan as a side effect. CheckHalPlan starts from those lines, tests the pins in
 * use one by one, then compares the ones that landed on the same connector pin. It changes nothing
 * in the plan, and an empty result means that the plan is accepted.
 */
#include "driver/hal_plan.h"

#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/config_loader.h"
#include "settings/settings_keys.h"

namespace quarn::driver {

namespace {

using settings::SettingsReader;

// Passes reads through and notes each key whose text is there but is not an
// integer, so the plan sees every key the loader reads and no list is kept
// twice.
class NumberCheck final : public SettingsReader {
 public:
  // Keeps a reference and a pointer, so the inner reader and the list must outlive it. ReadHalPlan
  // passes the list inside the plan it is filling.
  NumberCheck(const SettingsReader& inner, std::vector<std::string>* lines) : inner_(inner), lines_(lines) {}

  int32_t GetInt(std::string_view key, int32_t fallback) const override {
    // With a fallback of 5 the second read uses 4: a stored 7 gives 7 both times, while text that
    // is no number gives 5 and then 4. A stored 5 also agrees with itself, so it is not mistaken
    // for the default.
    const int32_t value = inner_.GetInt(key, fallback);
    // Two defaults that disagree: the text is absent or not a number.
    if (inner_.GetInt(key, fallback ^ 1) != value) {
      // A marker that comes back unchanged means the key is absent, which is no fault; other text
      // is reported.
      static constexpr char kAbsent[] = "\x01";
      const std::string text = inner_.GetString(key, kAbsent);
      if (text != kAbsent) lines_->push_back(std::string(key) + ": \"" + text + "\" is not a number");
    }
    return value;
  }
  std::string GetString(std::string_view key, std::string_view fallback) const override {
    return inner_.GetString(key, fallback);
  }

 private:
  const SettingsReader& inner_;
  std::vector<std::string>* lines_;
};

// Encoder pins pass withPolarity as false and are never negated. For the others a neg of 2 counts
// as not negated, like 0.
PlannedPin Planned(std::string signal, PinRole role, const engine::SignalSetting& s, bool withPolarity) {
  // Polarity counts as the loader counts it: exactly 1.
  return {std::move(signal), role, s.port, s.pin, withPolarity && s.neg == 1};
}

constexpr int32_t kLastSignalPin = 17;  // 18 to 25 are ground

std::string Where(const PlannedPin& p) { return "port " + std::to_string(p.port) + " pin " + std::to_string(p.pin); }

// The faults of one pin on its own; true when the pin can be wired.
bool CheckPin(const HalPlan& plan, const PlannedPin& p, std::vector<std::string>* lines) {
  if (p.port != 1 && p.port != 2) {
    lines->push_back(p.signal + ": port " + std::to_string(p.port) + " does not exist (1 or 2)");
    return false;
  }
  // The port must be known to be 1 or 2 by now, since it is used as an index: port 0 would reach
  // outside the array.
  if (!plan.ports[size_t(p.port - 1)].on) {
    lines->push_back(p.signal + ": port " + std::to_string(p.port) + " is not enabled");
    return false;
  }
  // Tested before the roles: pin 18 is neither input nor output, so the tests below would refuse
  // it with a misleading reason.
  if (p.pin < 1 || p.pin > kLastSignalPin) {
    lines->push_back(p.signal + ": pin " + std::to_string(p.pin) + " does not exist on a port (1 to 17)");
    return false;
  }
  if (p.role == PinRole::Output && !IsOutputPin(p.pin)) {
    lines->push_back(Where(p) + ": " + p.signal + " is an output on an input pin (10 to 13, 15)");
    return false;
  }
  // Encoder phases are read like inputs and need the same pins.
  if (p.role != PinRole::Output && !IsInputPin(p.pin)) {
    lines->push_back(Where(p) + ": " + p.signal + " is an input on an output pin (1 to 9, 14, 16, 17)");
    return false;
  }
  return true;
}

// The pointers lead into the plan, which must stay alive and unchanged while they are used. The
// order here also decides which of two signals is named first in a conflict.
std::vector<const PlannedPin*> UsedPins(const HalPlan& plan) {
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

// The two sets do not overlap and together cover pins 1 to 17. CheckHalPlan relies on this: an
// output and an input that passed CheckPin cannot meet on one pin.
bool IsInputPin(int32_t pin) { return (pin >= 10 && pin <= 13) || pin == 15; }
bool IsOutputPin(int32_t pin) { return (pin >= 1 && pin <= 9) || pin == 14 || pin == 16 || pin == 17; }

HalPlan ReadHalPlan(const SettingsReader& raw) {
  HalPlan plan;
  // Later reads must go through s, not raw, or a bad number would silently become its default.
  const NumberCheck s(raw, &plan.unreadable);
  const engine::PortSettings ports = engine::ReadPortSettings(s);
  for (size_t p = 0; p < plan.ports.size(); ++p) plan.ports[p] = {ports.ports[p].on == 1, ports.ports[p].address};
  for (size_t a = 0; a < plan.axes.size(); ++a) {
    const engine::AxisSetting axis = engine::ReadAxisSetting(s, int(a));
    const std::string name = settings::kAxisSignals[a].name;
    // X to C are on for any value but 0, as in the block; the spindle only for 1.
    plan.axes[a].on = a == size_t(settings::kSpindleRow) ? axis.on == 1 : axis.on != 0;
    plan.axes[a].step = Planned(name + " step", PinRole::Output, axis.step, true);
    plan.axes[a].dir = Planned(name + " direction", PinRole::Output, axis.dir, true);
  }
  for (size_t n = 0; n < plan.inputs.size(); ++n) {
    const engine::SignalSetting in = engine::ReadInputSetting(s, int(n));
    plan.inputs[n] = {in.select == 1, Planned(settings::kInputSignals[n].name, PinRole::Input, in, true)};
  }
  for (size_t n = 0; n < plan.outputs.size(); ++n) {
    const engine::SignalSetting out = engine::ReadOutputSetting(s, int(n));
    plan.outputs[n] = {out.select == 1, Planned(settings::kOutputSignals[n].name, PinRole::Output, out, true)};
  }
  for (size_t e = 0; e < plan.encoders.size(); ++e) {
    const engine::EncoderSetting enc = engine::ReadEncoderSetting(s, int(e));
    const std::string name = "encoder " + std::to_string(e + 1);
    plan.encoders[e].used = enc.select == 1;
    plan.encoders[e].a = Planned(name + " A", PinRole::Encoder, {1, enc.pinA, enc.portA, 0}, false);
    plan.encoders[e].b = Planned(name + " B", PinRole::Encoder, {1, enc.pinB, enc.portB, 0}, false);
  }
  plan.pulseWidth = s.GetInt(settings::kPulseWidth.name, settings::kPulseWidth.fallback);
  plan.dirPulse = s.GetInt(settings::kDirPulse.name, settings::kDirPulse.fallback);
  return plan;
}

std::vector<std::string> CheckHalPlan(const HalPlan& plan) {
  // Text that is not a number is enough to refuse the plan, even when its default would be a
  // usable pin.
  std::vector<std::string> lines = plan.unreadable;
  if (!plan.ports[0].on && !plan.ports[1].on) {
    // Every pin would be on a port that is off: one line says it.
    lines.push_back("no port is enabled (Port1On, Port2On)");
    return lines;
  }
  for (size_t p = 0; p < plan.ports.size(); ++p) {
    // The address of a port that is off is not checked, because no pin can be wired to it.
    if (plan.ports[p].on && !settings::PortAddress(plan.ports[p].address))
      lines.push_back(std::string(settings::kPorts[p].address) + ": " + std::to_string(plan.ports[p].address) +
                      " names no port address (0 to 2)");
  }
  bool anyAxis = false;
  for (const auto& a : plan.axes) anyAxis = anyAxis || a.on;
  if (!anyAxis) lines.push_back("no axis is switched on (XAxisOn to CAxisOn, SpindleControl)");

  // Each pin on its own, then the pins that meet on one connector pin.
  std::map<std::pair<int32_t, int32_t>, std::vector<const PlannedPin*>> byPin;
  // A pin with a fault of its own stays out of the map, so it is not reported again as a conflict.
  for (const PlannedPin* p : UsedPins(plan))
    if (CheckPin(plan, *p, &lines)) byPin[{p->port, p->pin}].push_back(p);
  for (const auto& [where, users] : byPin) {
    for (size_t i = 0; i < users.size(); ++i) {
      // Each pair is compared once: three signals on one pin give the pairs 0-1, 0-2 and 1-2.
      for (size_t j = i + 1; j < users.size(); ++j) {
        const PlannedPin& first = *users[i];
        const PlannedPin& second = *users[j];
        if (first.role == PinRole::Output && second.role == PinRole::Output)
          lines.push_back(Where(first) + ": " + first.signal + " and " + second.signal + " are both outputs");
        else if (first.role == PinRole::Encoder || second.role == PinRole::Encoder)
          lines.push_back(Where(first) + ": " + (second.role == PinRole::Encoder ? second.signal : first.signal) +
                          " is shared with " + (second.role == PinRole::Encoder ? first.signal : second.signal));
      }
    }
  }
  return lines;
}

}  // namespace quarn::driver
