#pragma once
// The configuration sheet shown as its client shows it, on in-memory
// settings, with an operator's tab clicks, ticks and typing, and the
// controls of one page found by their ids on that page (pages reuse ids).
#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "platform/ui/control_id.h"
#include "settings/dialogs/my_conf_sheet.h"
#include "settings/memory_settings.h"
#include "tests/platform/ui/ui_test_support.h"

namespace quarn::settings::test {

// Tab positions of the six pages, from 0.
enum PageIndex { kPorts = 0, kInputs, kOutputs, kInputPins, kOutputPins, kEncoderPins };

// The pins a fresh store shows on the pin pages, stored as if those pages
// had been applied: with the selections the other pages write at every OK
// on a fresh store, a plan the pin-plan check passes. The pages show the same
// values as on an empty store, so a test of a page meets the check's
// message only when it breaks the plan itself.
inline void StoreWiredDefaults(Settings& s) {
  const std::pair<const char*, int32_t> values[] = {{"XStepPin", 3},
                                                    {"XStepPort", 1},
                                                    {"XDirPin", 2},
                                                    {"XDirPort", 1},
                                                    {"YStepPin", 5},
                                                    {"YStepPort", 1},
                                                    {"YDirPin", 4},
                                                    {"YDirPort", 1},
                                                    {"ZStepPin", 7},
                                                    {"ZStepPort", 1},
                                                    {"ZDirPin", 6},
                                                    {"ZDirPort", 1},
                                                    {"EmergencyPin", 10},
                                                    {"EmergencyPort", 1},
                                                    {"EmergencyNeg", 1},
                                                    // The signals the signal pages select on a fresh store.
                                                    {"LimitXMinusPin", 11},
                                                    {"LimitXMinusPort", 1},
                                                    {"LimitYMinusPin", 12},
                                                    {"LimitYMinusPort", 1},
                                                    {"LimitZPlusPin", 13},
                                                    {"LimitZPlusPort", 1},
                                                    {"Enable1Pin", 17},
                                                    {"Enable1Port", 1},
                                                    {"Extern1Pin", 1},
                                                    {"Extern1Port", 1},
                                                    {"Extern2Pin", 14},
                                                    {"Extern2Port", 1},
                                                    {"Extern3Pin", 16},
                                                    {"Extern3Port", 1}};
  for (const auto& [key, value] : values) s.WriteInt(key, value);
}

class ConfigSheetTest : public ::testing::Test {
 protected:
  ConfigSheetTest() {
    StoreWiredDefaults(settings);
    settings.ClearWriteLog();
  }

  using Script = std::function<void(ui::PropertySheet&)>;

  // Shows the sheet with `script` acting on it; what ShowConfigSheet returns.
  int Show(const Script& script) {
    prompts.onModal = [&](QDialog& d) { script(static_cast<ui::PropertySheet&>(d)); };
    return ShowConfigSheet(settings);
  }

  // Stores values as another writer would, out of the write log.
  void Store(const std::vector<std::pair<const char*, int32_t>>& values) {
    for (const auto& [key, value] : values) settings.WriteInt(key, value);
    settings.ClearWriteLog();
  }

  // A click on the tab, as the operator selects a page.
  static void Tab(ui::PropertySheet& sheet, int index) {
    QTest::mouseClick(sheet.TabBar(), Qt::LeftButton, {}, sheet.TabBar()->tabRect(index).center());
  }
  static void Press(ui::PropertySheet& sheet, int id) {
    auto* b = ui::FindControl<QPushButton>(&sheet, id);
    ASSERT_NE(b, nullptr) << id;
    ASSERT_TRUE(b->isEnabled()) << id;
    b->click();
  }
  static QCheckBox* Box(ui::PropertySheet& sheet, int page, int id) {
    auto* box = ui::FindControl<QCheckBox>(sheet.GetPage(page), id);
    EXPECT_NE(box, nullptr) << "page " << page << " box " << id;
    return box;
  }
  static QLineEdit* Edit(ui::PropertySheet& sheet, int page, int id) {
    auto* edit = ui::FindControl<QLineEdit>(sheet.GetPage(page), id);
    EXPECT_NE(edit, nullptr) << "page " << page << " field " << id;
    return edit;
  }
  static QString Text(ui::PropertySheet& sheet, int page, int id) {
    QLineEdit* e = Edit(sheet, page, id);
    return e ? e->text() : QString();
  }
  // Replaces a field's text key by key, as the operator types it.
  static void Type(ui::PropertySheet& sheet, int page, int id, const QString& text) {
    QLineEdit* e = Edit(sheet, page, id);
    ASSERT_NE(e, nullptr);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
  }

  std::vector<std::string> WrittenKeys() const { return settings.WriteLog(); }
  // What pages 2 to 6 wrote: the log without the keys of the ports page,
  // which is always open and saves first.
  std::vector<std::string> PagesWritten() const {
    static const std::vector<std::string> ports = {"AAxisOn", "BAxisOn",      "CAxisOn",        "XAxisOn",
                                                   "YAxisOn", "ZAxisOn",      "SpindleControl", "Port2On",
                                                   "Port1On", "Port1Address", "Port2Address"};
    std::vector<std::string> log = settings.WriteLog();
    if (log.size() >= ports.size() && std::equal(ports.begin(), ports.end(), log.begin()))
      log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(ports.size()));
    return log;
  }
  int32_t Stored(const char* key) const { return settings.GetInt(key, -99); }

  quarn::test::ScriptedPrompts prompts;
  MemorySettings settings;
};

}  // namespace quarn::settings::test
