// The jog pad's configuration dialog (142) on its own; its close box and
// hot-key capture with the pad are in vari_jog_display_test.cpp.
#include "widgets/jog_options_dlg.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QRadioButton>
#include <QtTest/QTest>

#include "platform/ui/control_id.h"
#include "platform/ui/prompt.h"
#include "tests/support/modal_script.h"

namespace quarn::test {
namespace {

using widgets::JogOptionsDlg;

TEST(JogOptionsDlg, ShowsItsAxesAndReadsThemBackOnlyWithOK) {
  ModalScript prompts;
  JogOptionsDlg dlg;
  EXPECT_EQ(dlg.windowTitle(), "Vari-Jog Control Configuration");
  dlg.SetAxes(2, 5);
  prompts.onModal = [](QDialog& d) {
    // One group per direction: checking a vertical axis leaves the horizontal one.
    EXPECT_TRUE(ui::FindControl<QRadioButton>(&d, JogOptionsDlg::kHorizontalIds[2])->isChecked());
    EXPECT_TRUE(ui::FindControl<QRadioButton>(&d, JogOptionsDlg::kVerticalIds[5])->isChecked());
    ui::FindControl<QAbstractButton>(&d, JogOptionsDlg::kVerticalIds[0])->click();
    EXPECT_TRUE(ui::FindControl<QRadioButton>(&d, JogOptionsDlg::kHorizontalIds[2])->isChecked());
    ui::FindControl<QAbstractButton>(&d, JogOptionsDlg::kIdDelete)->click();
    ui::FindControl<QAbstractButton>(&d, JogOptionsDlg::kIdOk)->click();
  };
  EXPECT_EQ(ui::RunModal(dlg), ui::IDOK);
  EXPECT_EQ(dlg.HorizontalAxis(), 2);
  EXPECT_EQ(dlg.VerticalAxis(), 0);
  EXPECT_EQ(dlg.DeleteFlag(), 1);
  EXPECT_EQ(dlg.LockFlag(), 0);

  // An axis outside the groups checks nothing; the close box hands it back.
  JogOptionsDlg other;
  other.SetAxes(9, -1);
  prompts.onModal = [](QDialog& d) {
    for (int id : JogOptionsDlg::kHorizontalIds) EXPECT_FALSE(ui::FindControl<QRadioButton>(&d, id)->isChecked());
  };
  ui::RunModal(other);
  EXPECT_EQ(other.HorizontalAxis(), 9);
  EXPECT_EQ(other.VerticalAxis(), -1);
}

}  // namespace
}  // namespace quarn::test
