// The homing and travel dialog: its template, what it shows from the
// readers, what OK stores, and every refusal, which stores nothing.
#include "settings/dialogs/homing_dlg.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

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
using test::TextOf;
using test::Type;

TEST(HomingDlg, HasTheTemplatesControls) {
  MemorySettings settings;
  HomingDlg dialog(settings);
  EXPECT_EQ(dialog.windowTitle(), "Homing and travel");
  EXPECT_EQ(ui::ControlId(&dialog), 241);
  EXPECT_EQ(dialog.parentWidget(), nullptr);
  EXPECT_TRUE(dialog.isModal());
  EXPECT_EQ(dialog.size(), Du(0, 0, 328, 176).size());
  for (auto* label : dialog.findChildren<QLabel*>())
    EXPECT_LE(label->sizeHint().width(), label->width()) << "clipped: " << label->text().toStdString();
  // The offset set box and five boxes for each of six axes make 31 edits, each of which must exist
  // and lie wholly inside the dialog.
  std::vector<int> edits = {HomingDlg::kIdOffsetSet};
  for (size_t a = 0; a < 6; ++a) {
    auto* dir = ui::FindControl<QCheckBox>(&dialog, HomingDlg::kIdHomeDir[a]);
    ASSERT_NE(dir, nullptr) << a;
    EXPECT_TRUE(dialog.rect().contains(dir->geometry())) << a;
    for (int id : {HomingDlg::kIdSearchVel[a], HomingDlg::kIdLatchVel[a], HomingDlg::kIdHomePos[a],
                   HomingDlg::kIdTravelMin[a], HomingDlg::kIdTravelMax[a]})
      edits.push_back(id);
  }
  for (int id : edits) {
    auto* edit = ui::FindControl<QLineEdit>(&dialog, id);
    ASSERT_NE(edit, nullptr) << id;
    EXPECT_TRUE(dialog.rect().contains(edit->geometry())) << id;
  }
  for (int id : {1, 2}) {
    auto* button = ui::FindControl<QPushButton>(&dialog, id);
    ASSERT_NE(button, nullptr) << id;
    EXPECT_TRUE(dialog.rect().contains(button->geometry())) << id;
  }
}

// Keys count axes from 0 while the last digit of a control id counts from 1, so TravelMax[2]
// appears in box 1353 and HomeDir[2] in tick box 1303. The tens digit picks the column: 131x
// search speed, 132x latch speed, 133x home, 134x and 135x the travel ends.
TEST(HomingDlg, ShowsTheReadersValuesAndOkStoresThem) {
  MemorySettings settings;
  // No homing speeds are stored, so the dialog derives them from this limit: 8 / 4 = 2 for search
  // and 8 / 20 = 0.4 for latch.
  settings.WriteString("Vel[0]", "8.");
  settings.WriteString("TravelMax[2]", "150.");
  settings.WriteInt("HomeDir[2]", 1);
  settings.WriteInt("OffsetSet", 9);
  settings.ClearWriteLog();
  ScriptedPrompts prompts;
  prompts.onModal = [&](QDialog& dialog) {
    EXPECT_EQ(TextOf(dialog, 1311), "2");    // a quarter of X's 8
    EXPECT_EQ(TextOf(dialog, 1321), "0.4");  // a twentieth
    EXPECT_EQ(TextOf(dialog, 1312), "0.5");  // Y's default limit is 2
    EXPECT_EQ(TextOf(dialog, 1353), "150");
    EXPECT_TRUE(ui::FindControl<QCheckBox>(&dialog, 1303)->isChecked());
    // The stored 9 is outside the 1 to 6 that the box accepts, and 1 is shown in its place.
    EXPECT_EQ(TextOf(dialog, HomingDlg::kIdOffsetSet), "1");
    // Home is typed before the travel that has to contain it. That draws no message, because the
    // fields are checked together at OK, when -500 lies between -1000 and 20000.
    Type(dialog, 1331, "-500");
    Type(dialog, 1341, "-1000");
    Type(dialog, 1351, "20000");
    // 6 passes only because X's limit was stored as 8; the default limit of 2 would refuse it.
    Type(dialog, 1311, "6");
    Type(dialog, HomingDlg::kIdOffsetSet, "3");
    ui::FindControl<QCheckBox>(&dialog, 1301)->setChecked(true);
    EXPECT_TRUE(settings.WriteLog().empty()) << "nothing is written before OK";
    Press(dialog, HomingDlg::kIdOk);
  };
  HomingDlg dialog(settings);
  EXPECT_EQ(ui::RunModal(dialog), ui::IDOK);
  EXPECT_TRUE(prompts.messages.empty());
  // The result is read back through the reader and not as raw text, so this holds the values and
  // leaves their stored format open.
  const HomingSettings x = ReadHomingSettings(settings, 0);
  EXPECT_EQ(x.dir, 1);
  EXPECT_DOUBLE_EQ(x.searchVel, 6);
  EXPECT_DOUBLE_EQ(x.homePos, -500);
  EXPECT_DOUBLE_EQ(x.travelMin, -1000);
  EXPECT_DOUBLE_EQ(x.travelMax, 20000);
  // An axis the operator did not touch keeps its value through OK.
  EXPECT_DOUBLE_EQ(ReadHomingSettings(settings, 2).travelMax, 150);
  EXPECT_EQ(ReadOffsetSet(settings), 3);
}

// Each refusal names the field, leaves the dialog open on it, and stores
// nothing at all, not even the axes that were right.
TEST(HomingDlg, RefusalsStoreNothing) {
  // `id` is the box typed into and `focused` the box that is reported. They differ in one row: a
  // minimum of 200 is not below the maximum of 150, and the focus goes to the maximum, 1353. The
  // speed rows rest on the default limit of 2, so 2.5 is too fast, and 0 fails because the range
  // is open at the bottom.
  const struct {
    const char* label;
    int id;
    const char* typed;
    int focused;
    const char* message;
  } cases[] = {
      {"search speed 0", 1312, "0", 1312, "Please enter a number above 0 and at most 2."},
      {"latch speed negative", 1324, "-1", 1324, "Please enter a number above 0 and at most 2."},
      {"search above the limit", 1311, "2.5", 1311, "Please enter a number above 0 and at most 2."},
      {"travel minimum not below maximum", 1343, "200", 1353, HomingDlg::kMsgTravel},
      {"home outside the travel", 1333, "151", 1333, "Please enter a number between 0 and 150."},
      {"speed not a number", 1315, "fast", 1315, "Please enter a number."},
      {"offset set 7", HomingDlg::kIdOffsetSet, "7", HomingDlg::kIdOffsetSet,
       "Please enter an integer between 1 and 6."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MemorySettings settings;
    // This gives the third axis a travel of 0 to 150, which the rows for 1343 and 1333 need: 200
    // and 151 both lie beyond it.
    settings.WriteString("TravelMax[2]", "150.");
    settings.ClearWriteLog();
    ScriptedPrompts prompts;
    bool stayedOpen = false;
    int focusedId = 0;
    prompts.onModal = [&](QDialog& dialog) {
      // No row types into 1331 again, so this change is still pending when OK is refused.
      Type(dialog, 1331, "-5");  // a right change on X, not stored either
      Type(dialog, c.id, QString::fromLatin1(c.typed));
      Press(dialog, HomingDlg::kIdOk);
      // Both are read before the script returns, because Modal then closes the dialog itself.
      stayedOpen = dialog.isVisible();
      focusedId = ui::ControlId(dialog.focusWidget());
    };
    HomingDlg dialog(settings);
    EXPECT_EQ(ui::RunModal(dialog), QDialog::Rejected);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(focusedId, c.focused);
    EXPECT_TRUE(settings.WriteLog().empty());
    // Exactly one message is expected, so the check stops at the first bad field and the -5 on X
    // draws none.
    EXPECT_EQ(prompts.Texts(), std::vector<QString>{QString::fromLatin1(c.message)});
  }
}

// The typed -5 is a value that gets past the checks in the refusal test, so here it is Cancel
// alone that keeps it out of the store.
TEST(HomingDlg, CancelStoresNothing) {
  MemorySettings settings;
  ScriptedPrompts prompts;
  prompts.onModal = [&](QDialog& dialog) {
    Type(dialog, 1331, "-5");
    Press(dialog, HomingDlg::kIdCancel);
  };
  HomingDlg dialog(settings);
  EXPECT_EQ(ui::RunModal(dialog), QDialog::Rejected);
  EXPECT_TRUE(settings.WriteLog().empty());
}

}  // namespace
}  // namespace quarn::settings
