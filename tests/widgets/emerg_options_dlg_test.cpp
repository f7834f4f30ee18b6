/*
 * Exercises the options dialog of an emergency button in two ways: built directly to check its
 * controls, and opened by a right click on a button in a host window. In the second way onModal
 * has to be set before the click, because the dialog runs while the click is still being delivered
 * and the handler works the boxes from inside it. Locked and DeleteRequested are read back from
 * the button afterwards, and the emergency byte in the block tells whether a click toggled.
 */
#include "widgets/emerg_options_dlg.h"

#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest/QTest>

#include "platform/ui/control_id.h"
#include "tests/widgets/emerg_fixture.h"

namespace quarn::widgets {
namespace {

using test::EmergFixture;

// A missing control is reported as a failure with its id, but the null is still returned, so a
// caller needs its own test or an earlier ASSERT before it dereferences the result.
QAbstractButton* Button(QDialog& d, int id) {
  QAbstractButton* b = ui::FindControl<QAbstractButton>(&d, id);
  EXPECT_NE(b, nullptr) << "control " << id;
  return b;
}
void Click(QDialog& d, int id) {
  if (QAbstractButton* b = Button(d, id)) b->click();
}

TEST(EmergOptionsDlgTest, ControlsTextsAndTabOrder) {
  EmergOptionsDlg dlg;
  EXPECT_EQ(dlg.windowTitle(), "Emergency Button Settings");
  EXPECT_EQ(ui::ControlId(&dlg), 144);
  EXPECT_EQ(dlg.parent(), nullptr);
  EXPECT_TRUE(dlg.isModal());
  EXPECT_EQ(dlg.DeleteFlag(), 0);
  EXPECT_EQ(dlg.LockFlag(), 0);

  struct Row {
    int id;
    const char* text;
  };
  const std::vector<Row> rows = {{1, "OK"}, {1272, "Lock this Control"}, {1271, "Delete this control"}};
  for (const Row& r : rows) {
    QAbstractButton* b = Button(dlg, r.id);
    ASSERT_NE(b, nullptr) << r.text;
    EXPECT_EQ(b->text(), r.text);
  }
  EXPECT_TRUE(qobject_cast<QPushButton*>(Button(dlg, 1))->isDefault());
  EXPECT_NE(qobject_cast<QCheckBox*>(Button(dlg, 1272)), nullptr);
  EXPECT_NE(qobject_cast<QCheckBox*>(Button(dlg, 1271)), nullptr);

  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  EXPECT_FALSE(Button(dlg, 1272)->isChecked()) << "both boxes start unchecked";
  EXPECT_FALSE(Button(dlg, 1271)->isChecked());
  std::vector<int> order;
  QWidget* w = Button(dlg, 1);
  // The focus chain is a ring, so the walk needs no end test. It starts at OK and steps over
  // widgets that take no focus, which would otherwise appear in the order.
  for (size_t n = 0; n < rows.size(); ++n, w = w->nextInFocusChain()) {
    while (w->focusPolicy() == Qt::NoFocus) w = w->nextInFocusChain();
    order.push_back(ui::ControlId(w));
  }
  EXPECT_EQ(order, (std::vector<int>{1, 1272, 1271}));
  for (const Row& r : rows) EXPECT_TRUE(dlg.rect().contains(Button(dlg, r.id)->geometry())) << r.text;
}

// Options run from a right click on the button, as the operator does it.
class EmergOptionsTest : public EmergFixture {
 protected:
  // Client (67, 19) is the middle of the 134 x 38 area, well away from the margin, where a left
  // click would toggle.
  void RightClick(EmergButton* b) { QTest::mouseClick(b, Qt::RightButton, {}, AtClient(67, 19)); }
  test::ModalScript script_;
};

TEST_F(EmergOptionsTest, OkTransfersTheBoxes) {
  struct Row {
    const char* label;
    std::vector<int> clicks;  // before OK
    uint8_t locked, deleteRequested;
  };
  const Row rows[] = {
      {"nothing checked", {}, 0, 0},
      {"lock", {1272}, 1, 0},
      {"delete", {1271}, 0, 1},
      {"both", {1272, 1271}, 1, 1},
      {"lock checked and unchecked", {1272, 1272}, 0, 0},
  };
  // A box clicked twice ends unchecked, so the last row shows that the final state is transferred
  // and not the fact of a click.
  for (const Row& r : rows) {
    EmergButton* b = MakeButton();
    int result = 0;
    // Runs inside RightClick, so the references to r and result are still valid. result starts at
    // 0 for each row, so a dialog that never opened would fail the IDOK check.
    script_.onModal = [&](QDialog& d) {
      EXPECT_EQ(d.parent(), nullptr) << r.label;
      EXPECT_EQ(d.windowTitle(), "Emergency Button Settings");
      for (int id : r.clicks) Click(d, id);
      Click(d, 1);
      EXPECT_FALSE(d.isVisible()) << r.label;
      result = d.result();
    };
    RightClick(b);
    EXPECT_EQ(result, ui::IDOK) << r.label;
    EXPECT_EQ(b->Locked(), r.locked) << r.label;
    EXPECT_EQ(b->DeleteRequested(), r.deleteRequested) << r.label;
    EXPECT_EQ(Flag(), 0) << r.label << ": a right click never toggles";
    // Destroys this row's button, so the next one starts unlocked at the same place; b dangles
    // from here on.
    buttons_.clear();
  }
  EXPECT_EQ(script_.modalRuns, 5);
}

TEST_F(EmergOptionsTest, ClosingOtherThanWithOkTransfersNothing) {
  EmergButton* b = MakeButton();
  script_.onModal = [](QDialog& d) {
    Click(d, 1272);
    Click(d, 1271);
    d.close();  // the close box
  };
  RightClick(b);
  EXPECT_EQ(b->Locked(), 0);
  EXPECT_EQ(b->DeleteRequested(), 0);

  // The same button serves for the second way out, which works only because the first round left
  // it unlocked: a locked one opens no dialog and modalRuns would stay at 1.
  script_.onModal = [](QDialog& d) {
    Click(d, 1272);
    QTest::keyClick(&d, Qt::Key_Escape);
  };
  RightClick(b);
  EXPECT_EQ(script_.modalRuns, 2);
  EXPECT_EQ(b->Locked(), 0);
}

TEST_F(EmergOptionsTest, ALockedButtonIgnoresRightClicksAndTurnsBlue) {
  EmergButton* b = MakeButton();
  script_.onModal = [](QDialog& d) {
    Click(d, 1272);
    Click(d, 1);
  };
  RightClick(b);
  ASSERT_EQ(b->Locked(), 1);
  // The OR below forces the alpha byte to 0xFF, so only red, green and blue are compared.
  const QImage shot = b->grab().toImage();
  EXPECT_EQ(shot.pixel(b->ClientRect().topLeft()) | 0xFF000000u, qRgb(0, 0, 255));

  RightClick(b);
  EXPECT_EQ(script_.modalRuns, 1) << "no dialog for a locked button";

  // Client (1, 1) lies in the 3-pixel margin. On an unlocked button this click brings up the sizer
  // instead of toggling, as the next test relies on.
  QTest::mouseClick(b, Qt::LeftButton, {}, AtClient(1, 1));
  EXPECT_EQ(Flag(), 1) << "locked: a margin click toggles";
  EXPECT_EQ(b->Sizer(), nullptr);
}

// The sizer must be up before the lock is set, to prove that locking takes it away. The margin
// click and the right click leave the flag alone, so the 1 comes from the last click.
TEST_F(EmergOptionsTest, LockingRemovesAShownSizerSoTheNextClickToggles) {
  EmergButton* b = MakeButton();
  QTest::mouseClick(b, Qt::LeftButton, {}, AtClient(1, 1));
  ASSERT_NE(b->Sizer(), nullptr);
  script_.onModal = [](QDialog& d) {
    Click(d, 1272);
    Click(d, 1);
  };
  RightClick(b);
  EXPECT_EQ(b->Sizer(), nullptr);
  QTest::mouseClick(b, Qt::LeftButton, {}, AtClient(67, 19));
  EXPECT_EQ(Flag(), 1);
}

// buttons_ owns the button, so clearing it deletes the very widget whose press opened the dialog.
// OK is then clicked with a deletion requested and nobody left to receive it. b is not touched
// after sendEvent.
TEST_F(EmergOptionsTest, TheButtonMayGoWhileTheDialogRuns) {
  EmergButton* b = MakeButton();
  script_.onModal = [this](QDialog& d) {
    Click(d, 1271);
    buttons_.clear();  // the host removed every widget meanwhile
    Click(d, 1);
  };
  // The press alone: there is no widget left for a release to go to.
  const QPointF at = AtClient(67, 19);
  QMouseEvent press(QEvent::MouseButtonPress, at, b->mapToGlobal(at), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(b, &press);
  EXPECT_EQ(script_.modalRuns, 1);
}

}  // namespace
}  // namespace quarn::widgets
