// The key catalogue against the published list: every name, every reader's
// default, the irregular spellings, and the rules the names follow.
#include "settings/settings_keys.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace quarn::settings {
namespace {

// Rows as the catalogue publishes them: selection, pin, port, polarity keys
// and the page defaults (selection, pin, port, polarity).
struct SignalRow {
  const char* select;
  const char* pin;
  const char* port;
  const char* neg;
  SignalDefaults pages;
};

TEST(SettingsKeys, InputSignals) {
  const SignalRow rows[26] = {
      {"LimitXPlus", "LimitXPlusPin", "LimitXPlusPort", "LimitXPlusNeg", {0, 0, 1, 0}},
      {"LimitXMinus", "LimitXMinusPin", "LimitXMinusPort", "LimitXMinusNeg", {1, 11, 1, 1}},
      {"HomeX", "HomeXPin", "HomeXPort", "HomeXNeg", {0, 10, 1, 0}},
      {"LimitYPlus", "LimitYPlusPin", "LimitYPlusPort", "LimitYPlusNeg", {0, 0, 1, 0}},
      {"LimitYMinus", "LimitYMinusPin", "LimitYMinusPort", "LimitYMinusNeg", {1, 12, 1, 1}},
      {"HomeY", "HomeYPin", "HomeYPort", "HomeYNeg", {0, 10, 1, 0}},
      {"LimitZPlus", "LimitZPlusPin", "LimitZPlusPort", "LimitZPlusNeg", {1, 13, 1, 1}},
      {"LimitZMinus", "LimitZMinusPin", "LimitZMinusPort", "LimitZMinusNeg", {0, 0, 1, 0}},
      {"HomeZ", "HomeZPin", "HomeZPort", "HomeZNeg", {0, 10, 1, 0}},
      {"LimitAPlus", "LimitAPlusPin", "LimitAPlusPort", "LimitAPlusNeg", {0, 0, 1, 0}},
      {"LimitAMinus", "LimitAMinusPin", "LimitAMinusPort", "LimitAMinusNeg", {0, 0, 1, 0}},
      {"HomeA", "HomeAPin", "HomeAPort", "HomeANeg", {0, 10, 1, 0}},
      {"LimitBPlus", "LimitBPlusPin", "LimitBPlusPort", "LimitBPlusNeg", {0, 0, 1, 0}},
      {"LimitBMinus", "LimitBMinusPin", "LimitBMinusPort", "LimitBMinusNeg", {0, 0, 1, 0}},
      {"HomeB", "HomeBPin", "HomeBPort", "HomeBNeg", {0, 10, 1, 0}},
      {"LimitCPlus", "LimitCPlusPin", "LimitCPlusPort", "LimitCPlusNeg", {0, 0, 1, 0}},
      {"LimitCMinus", "LimitCMinusPin", "LimitCMinusPort", "LimitCMinusNeg", {0, 0, 1, 0}},
      {"HomeC", "HomeCPin", "HomeCPort", "HomeCNeg", {0, 10, 1, 0}},
      {"Activate1In", "Active1Pin", "Active1Port", "Activate1Neg", {0, 10, 1, 0}},
      {"Activate2In", "Active2Pin", "Active2Port", "Activate2Neg", {0, 10, 1, 0}},
      {"Activate3In", "Active3Pin", "Active3Port", "Activate3Neg", {0, 10, 1, 0}},
      {"Activate4In", "Active4Pin", "Active4Port", "Activate4Neg", {0, 10, 1, 0}},
      {"DigitizeIn", "DigitizePin", "DigitizePort", "DigitizeNeg", {0, 10, 1, 0}},
      {"IndexPulse", "IndexPin", "IndexPort", "IndexNeg", {0, 10, 1, 0}},
      {"LimitOverRide", "LimitsOvPin", "LimitsOvPort", "LimitOverRideNeg", {0, 10, 1, 0}},
      {nullptr, "EmergencyPin", "EmergencyPort", "EmergencyNeg", {0, 10, 1, 1}},
  };
  for (size_t n = 0; n < 26; ++n) {
    SCOPED_TRACE("input row " + std::to_string(n));
    const InputSignal& k = kInputSignals[n];
    const SignalRow& r = rows[n];
    if (r.select) {
      EXPECT_STREQ(k.select, r.select);
    } else {
      EXPECT_EQ(k.select, nullptr);
    }
    EXPECT_STREQ(k.pin, r.pin);
    EXPECT_STREQ(k.port, r.port);
    EXPECT_STREQ(k.neg, r.neg);
    if (r.select) {
      EXPECT_EQ(k.pages.select, r.pages.select);
    }
    EXPECT_EQ(k.pages.pin, r.pages.pin);
    EXPECT_EQ(k.pages.port, r.pages.port);
    EXPECT_EQ(k.pages.neg, r.pages.neg);
    // The loader reads every input key with 0.
    EXPECT_EQ(k.loader.select, 0);
    EXPECT_EQ(k.loader.pin, 0);
    EXPECT_EQ(k.loader.port, 0);
    EXPECT_EQ(k.loader.neg, 0);
  }
  EXPECT_EQ(kInputSignals[kEmergencyInput].select, nullptr);
}

TEST(SettingsKeys, OutputSignals) {
  struct Row {
    SignalRow keys;  // pages = the output pins page's defaults
    int32_t signalsPageSelect;
  };
  const Row rows[10] = {
      {{"TrigDigitize", "TrigDigPin", "TrigDigPort", "TrigDigitizeNeg", {0, 0, 0, 0}}, 0},
      {{"Enable1", "Enable1Pin", "Enable1Port", "Enable1Neg", {1, 17, 1, 0}}, 1},
      {{"Enable2", "Enable2Pin", "Enable2Port", "Enable2Neg", {0, 0, 0, 0}}, 0},
      {{"Enable3", "Enable3Pin", "Enable3Port", "Enable3Neg", {0, 0, 0, 0}}, 0},
      {{"Enable4", "Enable4Pin", "Enable4Port", "Enable4Neg", {0, 0, 0, 0}}, 0},
      {{"Enable5", "Enable5Pin", "Enable5Port", "Enable5Neg", {0, 0, 0, 0}}, 0},
      {{"Enable6", "Enable6Pin", "Enable6Port", "Enable6Neg", {0, 0, 0, 0}}, 0},
      {{"OutActive1", "Extern1Pin", "Extern1Port", "Extern1Neg", {0, 1, 1, 0}}, 1},
      {{"OutActive2", "Extern2Pin", "Extern2Port", "Extern2Neg", {0, 14, 1, 0}}, 1},
      {{"OutActive3", "Extern3Pin", "Extern3Port", "Extern3Neg", {0, 16, 1, 0}}, 1},
  };
  for (size_t n = 0; n < 10; ++n) {
    SCOPED_TRACE("output row " + std::to_string(n));
    const OutputSignal& k = kOutputSignals[n];
    const Row& r = rows[n];
    EXPECT_STREQ(k.select, r.keys.select);
    EXPECT_STREQ(k.pin, r.keys.pin);
    EXPECT_STREQ(k.port, r.keys.port);
    EXPECT_STREQ(k.neg, r.keys.neg);
    EXPECT_EQ(k.signalsPageSelect, r.signalsPageSelect);
    EXPECT_EQ(k.pinsPage.select, r.keys.pages.select);
    EXPECT_EQ(k.pinsPage.pin, r.keys.pages.pin);
    EXPECT_EQ(k.pinsPage.port, r.keys.pages.port);
    EXPECT_EQ(k.pinsPage.neg, r.keys.pages.neg);
    EXPECT_EQ(k.loader.select, 0);
    EXPECT_EQ(k.loader.pin, 0);
    EXPECT_EQ(k.loader.port, 0);
    EXPECT_EQ(k.loader.neg, 0);
  }
}

TEST(SettingsKeys, AxesAndSpindle) {
  struct Row {
    const char* on;
    const char* prefix;  // of the pin, port and polarity keys
    int32_t pageOn, stepPin, dirPin, port;
  };
  const Row rows[7] = {
      {"XAxisOn", "X", 1, 3, 2, 1},        {"YAxisOn", "Y", 1, 5, 4, 1}, {"ZAxisOn", "Z", 1, 7, 6, 1},
      {"AAxisOn", "A", 0, 9, 8, 1},        {"BAxisOn", "B", 0, 0, 0, 0}, {"CAxisOn", "C", 0, 0, 0, 0},
      {"SpindleControl", "SP", 0, 0, 0, 0},
  };
  for (size_t a = 0; a < 7; ++a) {
    SCOPED_TRACE(rows[a].on);
    const AxisSignals& k = kAxisSignals[a];
    const std::string p = rows[a].prefix;
    EXPECT_STREQ(k.on, rows[a].on);
    EXPECT_EQ(k.stepPin, p + "StepPin");
    EXPECT_EQ(k.stepPort, p + "StepPort");
    EXPECT_EQ(k.stepNeg, p + "StepNeg");
    EXPECT_EQ(k.dirPin, p + "DirPin");
    EXPECT_EQ(k.dirPort, p + "DirPort");
    EXPECT_EQ(k.dirNeg, p + "DirNeg");
    EXPECT_EQ(k.pages.on, rows[a].pageOn);
    EXPECT_EQ(k.pages.stepPin, rows[a].stepPin);
    EXPECT_EQ(k.pages.dirPin, rows[a].dirPin);
    EXPECT_EQ(k.pages.stepPort, rows[a].port);
    EXPECT_EQ(k.pages.dirPort, rows[a].port);
    EXPECT_EQ(k.pages.stepNeg, 0);
    EXPECT_EQ(k.pages.dirNeg, 0);
    const AxisDefaults& l = k.loader;
    EXPECT_EQ(l.on | l.stepPin | l.stepPort | l.stepNeg | l.dirPin | l.dirPort | l.dirNeg, 0);
  }
  EXPECT_STREQ(kAxisSignals[kSpindleRow].on, "SpindleControl");
}

TEST(SettingsKeys, PortsEncodersAndTheRest) {
  EXPECT_STREQ(kPorts[0].on, "Port1On");
  EXPECT_STREQ(kPorts[0].address, "Port1Address");
  EXPECT_STREQ(kPorts[1].on, "Port2On");
  EXPECT_STREQ(kPorts[1].address, "Port2Address");
  EXPECT_EQ(kPorts[0].pageOn, 1);
  EXPECT_EQ(kPorts[1].pageOn, 0);
  EXPECT_EQ(kPorts[0].loaderOn, 0);
  EXPECT_EQ(kPorts[1].loaderOn, 0);
  EXPECT_EQ(kPorts[0].address0, 0);
  EXPECT_EQ(kPorts[1].address0, 1);

  const struct {
    int32_t index;
    std::optional<uint16_t> address;
  } addresses[] = {{0, 0x378}, {1, 0x278}, {2, 0x3BC}, {-1, std::nullopt}, {3, std::nullopt},
                   {INT32_MIN, std::nullopt}, {INT32_MAX, std::nullopt}};
  for (const auto& c : addresses) EXPECT_EQ(PortAddress(c.index), c.address) << c.index;

  for (int e = 0; e < 3; ++e) {
    const std::string n = std::to_string(e + 1);
    const EncoderKeys& k = kEncoders[static_cast<size_t>(e)];
    EXPECT_EQ(k.select, "Encoder" + n);
    EXPECT_EQ(k.pinA, "Encoder" + n + "PinA");
    EXPECT_EQ(k.portA, "Encoder" + n + "PortA");
    EXPECT_EQ(k.pinB, "Encoder" + n + "PinB");
    EXPECT_EQ(k.portB, "Encoder" + n + "PortB");
    // Calibration keys count from 0.
    EXPECT_EQ(k.calibration.name, "Enc" + std::to_string(e) + "Cal");
    EXPECT_EQ(k.calibration.digits, 8);
  }
  EXPECT_EQ(kEncoderDefault, 0);
  EXPECT_STREQ(kCalibrationDialogDefault, "1.0");
  EXPECT_STREQ(kCalibrationDefault, "1000.5");

  EXPECT_EQ(StepsKey(0), "Steps[0]");
  EXPECT_EQ(VelKey(3), "Vel[3]");
  EXPECT_EQ(AccKey(5), "Acc[5]");
  EXPECT_EQ(kStepsDigits, 10);
  EXPECT_EQ(kVelDigits, 4);
  EXPECT_EQ(kAccDigits, 8);
  const char* steps[6] = {"1000.0", "781.0", "1782.4", "282.0", "442.0", "682.0"};
  for (size_t a = 0; a < 6; ++a) EXPECT_STREQ(kTuningStepsDefaults[a], steps[a]);
  EXPECT_STREQ(kDroStepsDefault, "1000.0");
  EXPECT_STREQ(kTuningVelDefault, "2.0");
  EXPECT_STREQ(kTuningAccDefault, "4.0");

  const struct {
    IntKey key;
    const char* name;
    int32_t fallback;
  } ints[] = {{kPulseWidth, "PulseWidth", 1000}, {kDirPulse, "DirPulse", 500}, {kUnits, "Units", 0},
              {kConfigured, "Configured", 0}};
  for (const auto& c : ints) {
    EXPECT_STREQ(c.key.name, c.name);
    EXPECT_EQ(c.key.fallback, c.fallback);
  }
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Every name once, and each kind of key named by its ending.
TEST(SettingsKeys, NamesAreUniqueAndFollowTheirPattern) {
  std::vector<std::string> all;
  auto add = [&](const char* name) {
    if (name) all.emplace_back(name);
  };
  for (const auto& k : kInputSignals) {
    add(k.select), add(k.pin), add(k.port), add(k.neg);
    EXPECT_TRUE(EndsWith(k.pin, "Pin")) << k.pin;
    EXPECT_TRUE(EndsWith(k.port, "Port")) << k.port;
    EXPECT_TRUE(EndsWith(k.neg, "Neg")) << k.neg;
  }
  for (const auto& k : kOutputSignals) {
    add(k.select), add(k.pin), add(k.port), add(k.neg);
    EXPECT_TRUE(EndsWith(k.pin, "Pin") && EndsWith(k.port, "Port") && EndsWith(k.neg, "Neg")) << k.select;
  }
  for (const auto& k : kAxisSignals) {
    add(k.on), add(k.stepPin), add(k.stepPort), add(k.stepNeg), add(k.dirPin), add(k.dirPort), add(k.dirNeg);
  }
  for (const auto& k : kEncoders) {
    add(k.select), add(k.pinA), add(k.portA), add(k.pinB), add(k.portB), add(k.calibration.name);
  }
  for (const auto& k : kPorts) add(k.on), add(k.address);
  for (const IntKey& k : {kPulseWidth, kDirPulse, kUnits, kConfigured}) add(k.name);
  for (int a = 0; a < 6; ++a) {
    all.push_back(StepsKey(a));
    all.push_back(VelKey(a));
    all.push_back(AccKey(a));
  }
  // 25 + 26 * 3 inputs, 40 outputs, 49 axis keys, 18 encoder keys, 4 port
  // keys, 4 integers and 18 per-axis reals.
  EXPECT_EQ(all.size(), 25u + 78u + 40u + 49u + 18u + 4u + 4u + 18u);
  const std::set<std::string> unique(all.begin(), all.end());
  EXPECT_EQ(unique.size(), all.size());
}

}  // namespace
}  // namespace quarn::settings
