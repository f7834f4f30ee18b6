// The sheet with its six real pages: tabs, size, and what the operator can
// read on each page.
#include "settings/dialogs/my_conf_sheet.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QStackedWidget>
#include <QStyle>

#include "settings/dialogs/printer_ins.h"
#include "settings/dialogs/printer_pin_outs.h"
#include "settings/dialogs/prop_encoders.h"
#include "settings/dialogs/prop_inputs.h"
#include "settings/dialogs/prop_outputs.h"
#include "settings/settings_keys.h"
#include "settings/signal_names.h"
#include "tests/settings/dialogs/config_sheet_fixture.h"

namespace quarn::settings::test {
namespace {

// Where a grab of `w` differs from its background: the text's and the
// indicator's ink. Empty when nothing is drawn.
QRect InkBounds(QWidget* w) {
  const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QColor background = w->palette().color(w->backgroundRole());
  QRect ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = QColor::fromRgb(image.pixel(x, y));
      const int diff = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                       std::abs(c.blue() - background.blue());
      if (diff > 96) ink = ink.united(QRect(x, y, 1, 1));
    }
  }
  return ink;
}

TEST_F(ConfigSheetTest, EveryTextOnEveryPageIsDrawnWhole) {
  Show([&](ui::PropertySheet& sheet) {
    for (int page = 0; page < sheet.GetPageCount(); ++page) {
      Tab(sheet, page);
      ASSERT_EQ(sheet.GetActiveIndex(), page);
      QWidget* p = sheet.GetPage(page);
      int texts = 0;
      for (QWidget* w : p->findChildren<QWidget*>()) {
        QString text;
        if (auto* b = qobject_cast<QCheckBox*>(w))
          text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
          text = l->text();
        if (text.trimmed().isEmpty()) continue;
        ++texts;
        // Ink that reaches an edge of the control is text cut off there.
        const QRect ink = InkBounds(w);
        ASSERT_FALSE(ink.isEmpty()) << text.toStdString();
        EXPECT_LT(ink.right(), w->width() - 1)
            << "page " << page << ": \"" << text.toStdString() << "\" is cut on the right (" << ink.right() << " of "
            << w->width() << ", wants " << w->sizeHint().width() << ")";
        EXPECT_LT(ink.bottom(), w->height() - 1)
            << "page " << page << ": \"" << text.toStdString() << "\" is cut below";
        EXPECT_GT(ink.top(), 0) << "page " << page << ": \"" << text.toStdString() << "\" is cut above";
        // Only text that is not aligned left starts with a margin.
        if (auto* l = qobject_cast<QLabel*>(w); l && !(l->alignment() & Qt::AlignLeft)) {
          EXPECT_GT(ink.left(), 0) << "page " << page << ": \"" << text.toStdString() << "\" is cut on the left";
        }
        // Nothing sits outside the page, where the sheet would clip it.
        EXPECT_TRUE(p->rect().contains(w->geometry())) << text.toStdString();
      }
      EXPECT_GT(texts, 5) << page;
      for (auto* g : p->findChildren<QGroupBox*>()) {
        const int titleWidth = g->fontMetrics().horizontalAdvance(g->title());
        EXPECT_LT(titleWidth + 16, g->width()) << g->title().toStdString();
      }
    }
    Press(sheet, ui::IDCANCEL);
  });
}

// Three captions begin "Printer Port": elided, the tabs could not be told
// apart. They wrap into rows instead, and the pages keep the sheet's width.
TEST_F(ConfigSheetTest, SheetIsAsWideAsItsWidestPageAndShowsEveryTabCaptionWhole) {
  Show([&](ui::PropertySheet& sheet) {
    int widest = 0;
    for (int i = 0; i < sheet.GetPageCount(); ++i) widest = std::max(widest, sheet.GetPage(i)->minimumWidth());
    const int frame = sheet.width() - sheet.findChild<QStackedWidget*>()->contentsRect().width();
    EXPECT_GE(sheet.findChild<QStackedWidget*>()->contentsRect().width(), widest);
    EXPECT_LE(sheet.width(), widest + frame);
    EXPECT_LE(frame, 40) << "the sheet's margins and the page frame only";

    // Every tab lies inside the strip with its whole caption, none over
    // another, so a click reaches it and the operator can read it.
    ui::TabStrip* tabs = sheet.TabBar();
    EXPECT_GT(tabs->rowCount(), 1) << "the captions do not fit one row here";
    for (int i = 0; i < tabs->count(); ++i) {
      SCOPED_TRACE(tabs->tabText(i).toStdString());
      EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i)));
      EXPECT_GT(tabs->tabRect(i).width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)));
      EXPECT_EQ(tabs->tabToolTip(i), tabs->tabText(i));
      for (int j = 0; j < i; ++j) EXPECT_FALSE(tabs->tabRect(i).intersects(tabs->tabRect(j))) << j;
    }
    // The row of the tab clicked comes next to the page.
    for (int i : {5, 2, 4, 1, 3, 0}) {
      Tab(sheet, i);
      EXPECT_EQ(sheet.GetActiveIndex(), i);
      EXPECT_EQ(tabs->tabRect(i).bottom(), tabs->height() - 1);
    }
    Press(sheet, ui::IDCANCEL);
  });
}

// What pages 2 to 6 do across tab changes, Apply and OK. Each case starts
// from its own store, works the sheet, and names the messages it must
// raise and the values stored afterwards.
struct EdgeCase {
  const char* name;
  std::vector<std::pair<const char*, int32_t>> stored;
  std::function<void(ui::PropertySheet&)> operate;
  std::vector<QString> messages;
  std::vector<std::pair<const char*, int32_t>> after;  // -99: absent
};

// A save cut short never leaves a page half written: once the pin plan has
// passed, the sheet stores every page's keys in one batch, in page order.
TEST_F(ConfigSheetTest, EachPageSavesInOneGo) {
  Show([&](ui::PropertySheet& sheet) {
    for (int page = kPorts; page <= kEncoderPins; ++page) Tab(sheet, page);
    Press(sheet, ui::IDOK);
  });
  const std::vector<std::vector<std::string>>& saves = settings.Saves();
  ASSERT_EQ(saves.size(), 1u) << "one save for the whole sheet";
  const size_t keys = 11 + size_t(PropInputs::kStoredBoxes) + size_t(PropOutputs::kBoxes) +
                      3 * size_t(PrinterIns::kRows) + 3 * size_t(PrinterPinOuts::kRows) +
                      2 * size_t(PropEncoders::kChannels);
  EXPECT_EQ(saves[0].size(), keys);
  EXPECT_EQ(saves[0], settings.WriteLog());
}

TEST_F(ConfigSheetTest, EdgeCasesAcrossThePages) {
  const QString kPortRange = "Please enter an integer between 1 and 2.";
  const QString kInteger = "Please enter an integer.";
  const QString kAxisAUnwired =
      "A Axis Step: port 0 does not exist (1 or 2); set the A Axis Step port and pin on the output pins page\n"
      "A Axis Direction: port 0 does not exist (1 or 2); set the A Axis Direction port and pin on the output pins "
      "page";
  auto freePins = [](ui::PropertySheet& sheet, int page, int id) {
    Tab(sheet, page);
    return Text(sheet, page, id);
  };
  const std::pair<const char*, int32_t> everyAxis[] = {{"XAxisOn", 1},       {"YAxisOn", 1}, {"ZAxisOn", 1},
                                                       {"AAxisOn", 1},       {"BAxisOn", 1}, {"CAxisOn", 1},
                                                       {"SpindleControl", 1}};
  std::vector<std::pair<const char*, int32_t>> bothPortsEveryAxis(std::begin(everyAxis), std::end(everyAxis));
  bothPortsEveryAxis.insert(bothPortsEveryAxis.end(), {{"Port1On", 1}, {"Port2On", 1}});

  const EdgeCase cases[] = {
      {"free pins count what the ports page applied, not what it shows",
       {},
       [&](ui::PropertySheet& sheet) {
         EXPECT_EQ(freePins(sheet, kInputs, 1081), "0");
         EXPECT_EQ(freePins(sheet, kOutputs, 1095), "0");
         Tab(sheet, kPorts);
         Box(sheet, kPorts, 1045)->click();  // X off and on again: port 1, X, Y, Z
         Box(sheet, kPorts, 1045)->click();
         Press(sheet, ui::kIdApplyNow);
         EXPECT_EQ(freePins(sheet, kInputs, 1081), "5");
         EXPECT_EQ(freePins(sheet, kOutputs, 1095), "6");
         Press(sheet, ui::IDCANCEL);
       },
       {},
       {{"Port1On", 1}, {"XAxisOn", 1}}},
      {"both ports with every axis and the spindle leave ten output pins",
       bothPortsEveryAxis,
       [&](ui::PropertySheet& sheet) {
         EXPECT_EQ(freePins(sheet, kInputs, 1081), "10");
         EXPECT_EQ(freePins(sheet, kOutputs, 1095), "10");
         Press(sheet, ui::IDCANCEL);
       },
       {},
       {}},
      {"axes without a port leave a negative count",
       {{"XAxisOn", 1}, {"YAxisOn", 1}, {"ZAxisOn", 1}},
       [&](ui::PropertySheet& sheet) {
         EXPECT_EQ(freePins(sheet, kOutputs, 1095), "-6");
         Press(sheet, ui::IDCANCEL);
       },
       {},
       {}},
      {"a box ticked and left without Apply returns to its stored state",
       {},
       [&](ui::PropertySheet& sheet) {
         Tab(sheet, kInputs);
         Box(sheet, kInputs, 1073)->click();  // Encoder #1
         Box(sheet, kInputs, 1072)->click();  // the emergency stop, off
         Tab(sheet, kOutputs);
         Box(sheet, kOutputs, 1091)->click();  // Enable Line 6
         Tab(sheet, kInputs);
         EXPECT_FALSE(Box(sheet, kInputs, 1073)->isChecked());
         EXPECT_TRUE(Box(sheet, kInputs, 1072)->isChecked()) << "ticked again at every load";
         Press(sheet, ui::IDOK);
       },
       {},
       {{"Encoder1", 0}, {"Enable6", 0}, {"LimitXMinus", 1}}},
      {"Apply and OK with only the ports page visited write nothing of the others",
       {},
       [&](ui::PropertySheet& sheet) {
         Box(sheet, kPorts, 1084)->click();
         Press(sheet, ui::kIdApplyNow);
         EXPECT_EQ(PagesWritten(), std::vector<std::string>{});
         settings.ClearWriteLog();
         Press(sheet, ui::IDOK);
         EXPECT_EQ(PagesWritten(), std::vector<std::string>{});
       },
       // The A axis has no pins yet: the pin-plan check says so at Apply and at OK.
       {kAxisAUnwired, kAxisAUnwired},
       {{"AAxisOn", 1}, {"LimitXMinus", -99}, {"Enable1", -99}, {"Encoder1PinA", -99}}},
      {"port 3 on the input pins page keeps the page with the range message",
       {},
       [&](ui::PropertySheet& sheet) {
         Tab(sheet, kInputPins);
         Type(sheet, kInputPins, 1177, "3");  // the index input's port
         Tab(sheet, kEncoderPins);
         EXPECT_EQ(sheet.GetActiveIndex(), kInputPins);
         Press(sheet, ui::kIdApplyNow);
         EXPECT_EQ(sheet.GetActiveIndex(), kInputPins);
         Press(sheet, ui::IDOK);
         EXPECT_TRUE(sheet.isVisible());
         EXPECT_EQ(WrittenKeys(), std::vector<std::string>{});
         Type(sheet, kInputPins, 1177, "2");
         Press(sheet, ui::IDOK);
       },
       {kPortRange, kPortRange, kPortRange},
       {{"IndexPort", 2}}},
      {"letters in an output pin field keep the sheet open at OK",
       {},
       [&](ui::PropertySheet& sheet) {
         Tab(sheet, kOutputPins);
         Type(sheet, kOutputPins, 1165, "x1");  // enable line 1's pin
         Press(sheet, ui::IDOK);
         EXPECT_TRUE(sheet.isVisible());
         EXPECT_EQ(sheet.GetActiveIndex(), kOutputPins);
         EXPECT_EQ(WrittenKeys(), std::vector<std::string>{});
         Press(sheet, ui::IDCANCEL);
       },
       {kInteger},
       {{"Enable1Pin", 17}}},  // the stored pin, not rewritten
      {"values typed on the encoder page are lost on a tab change",
       {{"Encoder1PortA", 1}, {"Encoder1PinA", 13}},
       [&](ui::PropertySheet& sheet) {
         Tab(sheet, kEncoderPins);
         Type(sheet, kEncoderPins, 1163, "2");
         Type(sheet, kEncoderPins, 1165, "12");
         Tab(sheet, kInputs);
         Press(sheet, ui::IDOK);
       },
       {},
       {{"Encoder1PortA", 1}, {"Encoder1PinA", 13}}},
      {"a greyed row's stored polarity is written back unchanged",
       {{"LimitAPlusNeg", 1}, {"Enable2Neg", 1}, {"BDirNeg", 1}},
       [&](ui::PropertySheet& sheet) {
         Tab(sheet, kInputPins);
         EXPECT_FALSE(Box(sheet, kInputPins, 1102)->isEnabled());
         EXPECT_TRUE(Box(sheet, kInputPins, 1102)->isChecked());
         Tab(sheet, kOutputPins);
         EXPECT_FALSE(Box(sheet, kOutputPins, 1154)->isEnabled());
         EXPECT_TRUE(Box(sheet, kOutputPins, 1191)->isChecked());
         Press(sheet, ui::kIdApplyNow);
         Press(sheet, ui::IDCANCEL);
       },
       {},
       {{"LimitAPlusNeg", 1}, {"Enable2Neg", 1}, {"BDirNeg", 1}, {"LimitXPlusNeg", 0}}},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    settings = MemorySettings();
    StoreWiredDefaults(settings);
    prompts.messages.clear();
    Store(c.stored);
    Show(c.operate);
    EXPECT_EQ(prompts.Texts(), c.messages) << [&] {
      QStringList l;
      for (auto& t : prompts.Texts()) l << t;
      return l.join("|").toStdString();
    }();
    for (const auto& [key, value] : c.after) EXPECT_EQ(Stored(key), value) << key;
  }
}

// Apply and OK check the pin plan the pages would store: the operator sees
// the faults in one OK/Cancel message, OK keeps them, Cancel goes back to
// the sheet with nothing of that Apply or OK stored.
TEST_F(ConfigSheetTest, PinPlanThatCannotWorkIsShownBeforeItIsStored) {
  const QString kEmergencyOnOutput = "port 1 pin 9: Emergency Stop is an input on an output pin (1 to 9, 14, 16, 17)";
  const QString kFaults = kEmergencyOnOutput + "\nport 1 pin 3: X Axis Step and Y Axis Step are both outputs";
  // The e-stop already on an output pin; the operator puts Y step on X step's
  // pin (typed on the page in view: a tab change would reload it).
  Store({{"EmergencyPin", 9}});
  auto breakThePlan = [](ui::PropertySheet& sheet) {
    Tab(sheet, kOutputPins);
    Type(sheet, kOutputPins, 1199, "3");
  };

  prompts.answer = ui::IDCANCEL;
  Show([&](ui::PropertySheet& sheet) {
    breakThePlan(sheet);
    Press(sheet, ui::kIdApplyNow);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, kFaults);
    EXPECT_EQ(prompts.messages[0].buttons, ui::MB_OKCANCEL);
    EXPECT_TRUE(sheet.ApplyButton()->isEnabled()) << "nothing was applied";
    EXPECT_EQ(sheet.GetActiveIndex(), kOutputPins);
    EXPECT_EQ(Text(sheet, kOutputPins, 1199), "3") << "the page keeps what was typed";
    Press(sheet, ui::IDOK);
    EXPECT_TRUE(sheet.isVisible()) << "Cancel goes back to the sheet";
    EXPECT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(WrittenKeys(), std::vector<std::string>{});
    Press(sheet, ui::IDCANCEL);
  });
  EXPECT_EQ(Stored("YStepPin"), 5);

  prompts.messages.clear();
  prompts.answer = ui::IDOK;
  EXPECT_EQ(Show([&](ui::PropertySheet& sheet) {
              breakThePlan(sheet);
              Press(sheet, ui::IDOK);
            }),
            ui::IDOK);
  EXPECT_EQ(prompts.Texts(), std::vector<QString>{kFaults});
  EXPECT_EQ(Stored("YStepPin"), 3) << "OK keeps the settings";
  // In the pages' order, as without the check.
  const std::vector<std::string> log = WrittenKeys();
  const auto ports = std::find(log.begin(), log.end(), "Port1Address");
  const auto outputPins = std::find(log.begin(), log.end(), "YStepPin");
  EXPECT_TRUE(ports < outputPins && outputPins != log.end());

  // A plan that works is stored without a word.
  prompts.messages.clear();
  Show([&](ui::PropertySheet& sheet) {
    Tab(sheet, kOutputPins);
    Type(sheet, kOutputPins, 1199, "5");
    Press(sheet, ui::kIdApplyNow);
    EXPECT_EQ(prompts.Texts(), std::vector<QString>{kEmergencyOnOutput});
    Tab(sheet, kInputPins);
    Type(sheet, kInputPins, 1176, "10");
    Press(sheet, ui::IDOK);
  });
  EXPECT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(Stored("YStepPin"), 5);
  EXPECT_EQ(Stored("EmergencyPin"), 10);
}

// The check names signals as the signal selection page does.
TEST_F(ConfigSheetTest, InputNamesAreTheInputSignalsPageCaptions) {
  // Check box ids of the input signals page, by input row.
  constexpr int kIds[] = {1050, 1046, 1066, 1051, 1047, 1067, 1052, 1048, 1068, 1053, 1049, 1069, 1054,
                          1055, 1070, 1056, 1057, 1071, 1061, 1062, 1063, 1079, 1064, 1065, 1080};
  static_assert(std::size(kIds) == kInputNames.size() - 1);
  Show([&](ui::PropertySheet& sheet) {
    Tab(sheet, kInputs);
    for (size_t row = 0; row < std::size(kIds); ++row)
      EXPECT_EQ(Box(sheet, kInputs, kIds[row])->text(), kInputNames[row]) << row;
    EXPECT_EQ(Box(sheet, kInputs, 1072)->text(), QString(kInputNames[kEmergencyInput]) + " (Mandatory)");
    Press(sheet, ui::IDCANCEL);
  });
}

}  // namespace
}  // namespace quarn::settings::test
