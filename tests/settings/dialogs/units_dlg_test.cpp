// "Set Default Units for Setup": what it shows for the stored "Units", what
// OK writes, and that every other way out writes nothing.
#include "settings/dialogs/units_dlg.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <optional>
#include <string>
#include <vector>

#include "settings/memory_settings.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/settings/dialogs/dialog_test_support.h"

namespace quarn::settings {
namespace {

using test::Du;
using test::Press;
using test::ScriptedPrompts;

// Opens UnitsDlg on an in-memory settings store, drives it as an operator would and compares the
// store's write log and value afterwards. RunModal blocks, so each test first puts its clicks and
// mid-dialog checks in the onModal hook of ScriptedPrompts, and checks the result once the call
// returns. The log is cleared after seeding, so what it holds at the end came from the dialog.
constexpr int kMm = UnitsDlg::kIdMillimetres;
constexpr int kInches = UnitsDlg::kIdInches;

bool Checked(QDialog& dialog, int id) {
  // A control that is missing reads as unchecked, so only an expectation of true also proves that
  // the button exists. The table below expects true of each button in some case.
  auto* b = ui::FindControl<QRadioButton>(&dialog, id);
  return b && b->isChecked();
}

TEST(UnitsDlg, HasTheTemplatesControls) {
  MemorySettings settings;
  UnitsDlg dialog(settings);
  EXPECT_EQ(dialog.windowTitle(), "Set Default Units for Setup");
  EXPECT_EQ(ui::ControlId(&dialog), 139);
  EXPECT_EQ(dialog.parentWidget(), nullptr);
  EXPECT_TRUE(dialog.isModal());
  EXPECT_EQ(dialog.size(), Du(0, 0, 127, 90).size());

  // Ids are literals here, while the other tests use the UnitsDlg constants and would follow a
  // renumbering without failing.
  auto* ok = ui::FindControl<QPushButton>(&dialog, 1);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_TRUE(ok->isDefault());
  auto* mm = ui::FindControl<QRadioButton>(&dialog, 1231);
  auto* inches = ui::FindControl<QRadioButton>(&dialog, 1232);
  ASSERT_TRUE(mm && inches);
  EXPECT_EQ(mm->text(), "MM's");
  EXPECT_EQ(inches->text(), "Inches");
  for (QRadioButton* b : {mm, inches}) EXPECT_LE(b->sizeHint().width(), b->width()) << b->text().toStdString();
  QStringList labels;
  for (auto* label : dialog.findChildren<QLabel*>()) {
    labels << label->text();
    EXPECT_LE(label->sizeHint().width(), label->width()) << "clipped: " << label->text().toStdString();
  }
  EXPECT_EQ(labels, QStringList{"Units for Motor Setup Dialog"});
  // geometry() is relative to the parent widget, so comparing it with the dialog's rect suits
  // direct children of the dialog.
  for (QWidget* w : std::vector<QWidget*>{ok, mm, inches})
    EXPECT_TRUE(dialog.rect().contains(w->geometry())) << ui::ControlId(w);
}

struct UnitsCase {
  const char* label;
  std::optional<int32_t> stored;  // nullopt: no "Units" key
  bool showsMm;
  int click;  // radio clicked before OK, 0 for none
  int32_t written;
};

TEST(UnitsDlg, ShowsTheStoredUnitsAndOkWritesTheChoice) {
  const UnitsCase cases[] = {
      {"no key shows MM's", std::nullopt, true, 0, 0},
      {"0 shows MM's", 0, true, 0, 0},
      {"1 shows Inches", 1, false, 0, 1},
      {"5 shows Inches and confirms as 1", 5, false, 0, 1},
      {"-1 shows Inches", -1, false, 0, 1},
      {"MM's to Inches", 0, true, kInches, 1},
      {"Inches to MM's", 1, false, kMm, 0},
      {"5, then MM's", 5, false, kMm, 0},
  };
  for (const UnitsCase& c : cases) {
    SCOPED_TRACE(c.label);
    MemorySettings settings;
    if (c.stored) settings.WriteInt("Units", *c.stored);
    settings.ClearWriteLog();
    ScriptedPrompts prompts;
    prompts.onModal = [&](QDialog& dialog) {
      EXPECT_EQ(Checked(dialog, kMm), c.showsMm);
      EXPECT_EQ(Checked(dialog, kInches), !c.showsMm);
      // Units() still returns the raw number at this point: a stored 5 reads 5 although Inches is
      // checked, and becomes 1 only through OK.
      EXPECT_EQ(static_cast<UnitsDlg&>(dialog).Units(), c.stored.value_or(0));
      EXPECT_TRUE(settings.WriteLog().empty()) << "nothing is written before OK";
      if (c.click) {
        Press(dialog, c.click);
        // One group: the other button clears.
        EXPECT_TRUE(Checked(dialog, c.click));
        EXPECT_FALSE(Checked(dialog, c.click == kMm ? kInches : kMm));
      }
      Press(dialog, UnitsDlg::kIdOk);
    };
    UnitsDlg dialog(settings);
    EXPECT_EQ(ui::RunModal(dialog), ui::IDOK);
    // One entry means one write, and OK writes even when nothing was clicked.
    EXPECT_EQ(settings.WriteLog(), std::vector<std::string>{"Units"});
    // The fallback -99 matches no expected value, so an absent key cannot pass for a written 0.
    EXPECT_EQ(settings.GetInt("Units", -99), c.written);
    EXPECT_TRUE(prompts.messages.empty());
  }
}

TEST(UnitsDlg, EscapeAndTheCloseBoxWriteNothing) {
  for (bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "close box");
    MemorySettings settings;
    // OK can only write 0 or 1, so a 5 that survives shows that neither choice was stored.
    settings.WriteInt("Units", 5);
    settings.ClearWriteLog();
    ScriptedPrompts prompts;
    prompts.onModal = [&](QDialog& dialog) {
      // Changes the selection first, so that there is a pending choice to throw away.
      Press(dialog, kMm);
      if (escape)
        QTest::keyClick(&dialog, Qt::Key_Escape);
      else
        dialog.close();
      EXPECT_FALSE(dialog.isVisible());
    };
    UnitsDlg dialog(settings);
    EXPECT_EQ(ui::RunModal(dialog), QDialog::Rejected);
    EXPECT_TRUE(settings.WriteLog().empty());
    EXPECT_EQ(settings.Raw("Units"), "5");
  }
}

}  // namespace
}  // namespace quarn::settings
