/*
 * Checks the options dialog first on its own and then as a right click on a DRO opens it, finding
 * controls by their numeric ids. Where a ModalScript is in place, the test's callback works the
 * open dialog and the modal call returns once it is closed, so results are read after that call. A
 * dialog the callback leaves open is rejected. Selections are indexes from 0 into the unit and
 * axis lists, and the axis index is the DRO's source number.
 */
#include "widgets/dro_options_dlg.h"

#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "platform/ui/control_id.h"
#include "tests/widgets/dro_fixture.h"

namespace quarn::widgets {
namespace {

using test::DroFixture;
using Dlg = DroOptionsDlg;

// A missing control fails the test here but does not stop it, so callers have to check for null.
QAbstractButton* Button(QDialog& d, int id) {
  QAbstractButton* b = ui::FindControl<QAbstractButton>(&d, id);
  EXPECT_NE(b, nullptr) << "control " << id;
  return b;
}
// A missing control reads as unchecked, but the lookup has then already recorded a failure.
bool Checked(QDialog& d, int id) { return Button(d, id) && Button(d, id)->isChecked(); }
void Click(QDialog& d, int id) {
  if (QAbstractButton* b = Button(d, id)) b->click();
}

TEST(DroOptionsDlgTest, ControlsTextsAndTabOrder) {
  Dlg dlg;
  EXPECT_EQ(dlg.windowTitle(), "DRO Display Options");
  EXPECT_EQ(ui::ControlId(&dlg), 140);
  EXPECT_EQ(dlg.parent(), nullptr);
  EXPECT_TRUE(dlg.isModal());

  struct Row {
    int id;
    const char* text;
  };
  std::vector<Row> buttons = {{1, "OK"}};
  const char* units[] = {"MM's", "Inches", "Degrees", "Counts", "Velocity"};
  for (int i = 0; i < 5; ++i) buttons.push_back({Dlg::kUnitIds[i], units[i]});
  const char* axes[] = {"X-Axis",
                        "Y-Axis",
                        "Z-Axis",
                        "A-Axis",
                        "B-Axis",
                        "C-Axis",
                        "Spindle",
                        "Encoder1",
                        "Encoder2",
                        "Encoder3",
                        "ToolPath Velocity (Blended)"};
  // The ids do not follow the axis order: X is 1270, Y starts at 1259 and 1267 is left out, so
  // index 8 is 1266 but index 9 is 1268.
  const int axisIds[] = {1270, 1259, 1260, 1261, 1262, 1263, 1264, 1265, 1266, 1268, 1269};
  for (int i = 0; i < 11; ++i) buttons.push_back({axisIds[i], axes[i]});
  buttons.push_back({1271, "Delete this DRO"});
  buttons.push_back({1272, "Lock this Control ( Forever!! )"});
  buttons.push_back({202, "Encoder display in Icremental"});

  for (const Row& r : buttons) {
    QAbstractButton* b = Button(dlg, r.id);
    ASSERT_NE(b, nullptr) << r.text;
    EXPECT_EQ(b->text(), r.text) << r.id;
  }
  EXPECT_NE(qobject_cast<QRadioButton*>(Button(dlg, 1231)), nullptr);
  EXPECT_NE(qobject_cast<QCheckBox*>(Button(dlg, 1272)), nullptr);
  EXPECT_TRUE(qobject_cast<QPushButton*>(Button(dlg, 1))->isDefault());
  auto* group = ui::FindControl<QGroupBox>(&dlg, 1254);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->title(), "Default Units");

  // Tab order is the order of the table above.
  dlg.show();
  std::vector<int> order;
  QWidget* w = Button(dlg, 1);
  // The focus chain is a ring that also holds widgets without a focus policy, so those are skipped
  // and the walk stops by count.
  for (size_t n = 0; n < buttons.size(); ++n, w = w->nextInFocusChain()) {
    while (w->focusPolicy() == Qt::NoFocus) w = w->nextInFocusChain();
    order.push_back(ui::ControlId(w));
  }
  std::vector<int> expected;
  expected.reserve(std::size(buttons));
  for (const Row& r : buttons) expected.push_back(r.id);
  EXPECT_EQ(order, expected);

  // Every control lies inside the dialog.
  for (const Row& r : buttons) EXPECT_TRUE(dlg.rect().contains(Button(dlg, r.id)->geometry())) << r.text;
}

TEST(DroOptionsDlgTest, RadioGroupsAreIndependentAndClicksReachThem) {
  test::ModalScript script;
  Dlg dlg;
  // 3 is Counts, id 1256, and 7 is Encoder1, id 1265.
  dlg.SetUnitsSelection(3);
  dlg.SetAxisSelection(7);
  script.onModal = [](QDialog& d) {
    EXPECT_TRUE(Checked(d, 1256));
    EXPECT_TRUE(Checked(d, 1265));
    // A click on a radio's indicator reaches it: no group box in front.
    QAbstractButton* z = Button(d, 1260);
    const QPoint at(5, z->height() / 2);
    // childAt gives the topmost visible child, so a group box stacked over the radio would be
    // returned instead.
    EXPECT_EQ(d.childAt(z->mapTo(&d, at)), z);
    QTest::mouseClick(z, Qt::LeftButton, {}, at);
    EXPECT_TRUE(Checked(d, 1260));
    EXPECT_FALSE(Checked(d, 1265));
    EXPECT_TRUE(Checked(d, 1256)) << "the units keep their choice";
    Click(d, 1);
  };
  EXPECT_EQ(ui::RunModal(dlg), ui::IDOK);
  EXPECT_EQ(dlg.AxisSelection(), 2);
  EXPECT_EQ(dlg.UnitsSelection(), 3);
}

// Through the default handler's real modal loop: OK hides the dialog before
// it ends, and the loop must still return OK.
TEST(DroOptionsDlgTest, OkEndsARealModalLoop) {
  Dlg dlg;
  dlg.SetAxisSelection(4);
  // Queued before RunModal because that call blocks; the timer fires once the loop is running.
  QTimer::singleShot(0, &dlg, [&dlg] {
    Click(dlg, 1263);
    Click(dlg, 1);
  });
  EXPECT_EQ(ui::RunModal(dlg), ui::IDOK);
  // 1263 is the C axis, index 5, so the 4 set at the start was really replaced.
  EXPECT_EQ(dlg.AxisSelection(), 5);
  EXPECT_FALSE(dlg.isVisible());
}

// Options run from a right click on the DRO, as the operator does it.
class DroOptionsTest : public DroFixture {
 protected:
  // sendEvent delivers the press directly, so a dialog it opens has also closed by the time this
  // returns. MakeDro has to come first, as dro_ is null before it.
  void RightClick() {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(1, 1), dro_->mapToGlobal(QPointF(1, 1)), Qt::RightButton,
                  Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(dro_.get(), &e);
  }
  // Destroyed before the fixture's members, so the handler is uninstalled while the DRO and its
  // host still exist.
  test::ModalScript script_;
};

TEST_F(DroOptionsTest, DialogShowsTheWidgetsSettings) {
  MakeDro();
  Select(8, kDroCounts, 1);
  // Nothing is clicked here, so ModalScript rejects the dialog itself.
  script_.onModal = [](QDialog& d) {
    EXPECT_EQ(d.parent(), nullptr);
    EXPECT_TRUE(Checked(d, 1256)) << "counts";
    EXPECT_TRUE(Checked(d, 1266)) << "Encoder2";
    EXPECT_TRUE(Checked(d, 202));
    EXPECT_FALSE(Checked(d, 1272)) << "the lock box starts unchecked";
  };
  RightClick();
  // Proves that the callback ran; its expectations would otherwise be skipped unnoticed.
  EXPECT_EQ(script_.modalRuns, 1);

  // Only exactly 1 counts as incremental.
  Select(8, kDroCounts, 2);
  script_.onModal = [](QDialog& d) { EXPECT_FALSE(Checked(d, 202)); };
  RightClick();
}

TEST_F(DroOptionsTest, OkTransfersAndReselects) {
  settings_.WriteString("Enc1Cal", "500");
  MakeDro();
  script_.onModal = [](QDialog& d) {
    Click(d, 1231);  // MM's
    Click(d, 1266);  // Encoder2
    Click(d, 202);   // incremental
    Click(d, 1);
  };
  RightClick();
  EXPECT_EQ(dro_->DisplayMode(), kDroMillimetres);
  EXPECT_EQ(dro_->Source(), 8);
  EXPECT_EQ(dro_->Incremental(), 1);
  EXPECT_EQ(dro_->Locked(), 0);
  EXPECT_EQ(dro_->DeleteRequested(), 0);
  // The DRO must now point at Encoder2's incremental field, 33796 in the block, not the absolute
  // one at 33792.
  EXPECT_EQ(dro_->Fields(), DroFieldsFor(8, 1));
  // Enc1Cal is Encoder2's setting. Its 500 arrives as the divisor unchanged, with no inch factor
  // applied.
  EXPECT_DOUBLE_EQ(dro_->Divisor(), 500.0);
}

TEST_F(DroOptionsTest, DeleteSetsTheFlagAndActsAsOk) {
  MakeDro();
  int result = 0;
  script_.onModal = [&result](QDialog& d) {
    Click(d, 1265);
    Click(d, 1271);
    EXPECT_FALSE(d.isVisible());
    // Read inside the callback, while the dialog is sure to exist.
    result = d.result();
  };
  RightClick();
  EXPECT_EQ(result, ui::IDOK);
  // Deleting only raises a flag: the DRO is still there and can be asked for its state.
  EXPECT_EQ(dro_->DeleteRequested(), 1);
  EXPECT_EQ(dro_->Source(), 7) << "the dialog's other changes count too";
}

TEST_F(DroOptionsTest, LockingClosesTheSizerAndTurnsTheFrameBlue) {
  MakeDro();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), dro_->mapToGlobal(QPointF(1, 1)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(dro_.get(), &press);
  // Without a sizer open beforehand, finding none after the lock would prove nothing.
  ASSERT_NE(dro_->Sizer(), nullptr);
  script_.onModal = [](QDialog& d) {
    Click(d, 1272);
    Click(d, 1);
  };
  RightClick();
  EXPECT_EQ(dro_->Locked(), 1);
  EXPECT_EQ(dro_->Sizer(), nullptr);
  const QImage image = dro_->grab().toImage();
  // Alpha is forced to opaque on the grabbed pixel, so only its colour is compared.
  EXPECT_EQ(image.pixel(3, 3) | 0xFF000000u, qRgb(0, 0, 255));
}

TEST_F(DroOptionsTest, CloseBoxAndEscapeChangeNothing) {
  struct Way {
    const char* label;
    std::function<void(QDialog&)> close;
  } ways[] = {
      {"close box", [](QDialog& d) { d.close(); }},
      {"Escape", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.label);
    // A new DRO for each way of closing, so one row's changes cannot carry into the next.
    MakeDro();
    Select(2, kDroMillimetres, 1);
    const DroFields fields = dro_->Fields();
    script_.onModal = [&way](QDialog& d) {
      // Both radio groups and both check boxes are changed before closing, so a value copied back
      // by mistake shows. Incremental starts at 1, so the click on 202 clears it.
      Click(d, 1257);
      Click(d, 1269);
      Click(d, 202);
      Click(d, 1272);
      way.close(d);
      // The way under test must close the dialog itself; ModalScript would reject one still open
      // and hide the difference.
      EXPECT_FALSE(d.isVisible());
    };
    RightClick();
    EXPECT_EQ(dro_->DisplayMode(), kDroMillimetres);
    EXPECT_EQ(dro_->Source(), 2);
    EXPECT_EQ(dro_->Incremental(), 1);
    EXPECT_EQ(dro_->Locked(), 0);
    EXPECT_EQ(dro_->DeleteRequested(), 0);
    EXPECT_EQ(dro_->Fields(), fields);
  }
}

}  // namespace
}  // namespace quarn::widgets
