// SetupMotor: the motor setup dialog run on the control's clock and block,
// and every DRO re-reading its steps per unit when it closes.
#include <gtest/gtest.h>

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <filesystem>
#include <fstream>

#include "control/module_settings.h"
#include "engine/engine_block.h"
#include "platform/ui/control_id.h"
#include "settings/dialogs/motor_setup_dlg.h"
#include "tests/control/test_support.h"
#include "tests/support/sandbox.h"
#include "widgets/led_display.h"
#include "widgets/segment_display.h"

namespace quarn::control {
namespace {

using namespace automation;
using settings::MotorSetupDlg;
using testing::DummyWidget;
using testing::FakeSite;
using testing::NewControl;
using testing::ScriptedPrompt;

using testing::Click;

// Members are built in the order declared and destroyed in reverse. The application comes first
// because Qt needs it before any QWidget exists, and the control is released before the site and
// host window it refers to.
class MotorControl : public ::testing::Test {
 protected:
  void SetUp() override {
    host.resize(400, 300);
    host.show();
    ASSERT_EQ(ctrl->SetClientSite(&site), S_OK);
  }
  // Appending hands the display to the control's list, so the tests never delete it. It reads the
  // control's own block, which is how a position written by SetX reaches it.
  widgets::LedDisplay* AddDro(int32_t mode) {
    auto* dro = new widgets::LedDisplay(ModuleSettings());
    dro->SetEngineBlock(ctrl->EngineBlockData());
    EXPECT_TRUE(dro->Create(ctrl->HostWindow(), QRect(10, 10, 200, 40), 1024));
    dro->SetSource(0);
    dro->SetDisplayMode(mode);
    dro->SelectSource();
    ctrl->AppendWidget(dro);
    return dro;
  }
  // Refreshes first, because the digits hold only what the last refresh put there.
  static std::string Shown(widgets::LedDisplay* dro) {
    dro->Refresh();
    return dro->Digits()->Text();
  }
  void SetX(int32_t steps) { ctrl->Block().SetI32(engine::AxisField(0, engine::axis::kPosition), steps); }

  QApplication& app = testing::App();
  QWidget host;
  FakeSite site{&host, /*inPlace=*/false};
  ComPtr<CQuarnocxCtrl> ctrl = NewControl();
  ScriptedPrompt prompt;
  settings::SettingsStore& store = ModuleSettings();
};

TEST_F(MotorControl, RunsTheDialogOnTheControlsBlockAndClock) {
  const engine::EngineBlock b = ctrl->Block();
  b.SetByte(engine::AxisField(0, engine::axis::kOn), 1);
  // Starts at 0, so the 1 read at the end can only come from the key press sent to the dialog.
  b.SetByte(engine::AxisField(0, engine::axis::kJogActive), 0);
  store.WriteInt("PulseWidth", 3000);
  bool ran = false;
  // Stands in for the user while the dialog is modal. Its return value is the dialog result that
  // SetupMotor gets.
  prompt.onModal = [&](QDialog& dialog) {
    ran = true;
    EXPECT_EQ(dialog.windowTitle(), "Motors Setup Velocity/Acceleration");
    EXPECT_EQ(dialog.parentWidget(), nullptr);
    auto& motor = dynamic_cast<MotorSetupDlg&>(dialog);
    EXPECT_EQ(motor.Clock(), ctrl->CpuClock());
    EXPECT_EQ(motor.EngineBlockStart(), ctrl->EngineBlockData());
    dialog.show();
    EXPECT_EQ(b.I32(engine::block::kPulseWidth), 3000) << "the stored timing went into the control's block";
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &up);
    dialog.reject();
    return int(ui::IDCANCEL);
  };
  ctrl->SetupMotor();
  // The expectations inside the hook count for nothing if it was never called, so this has to hold
  // first.
  ASSERT_TRUE(ran);
  EXPECT_EQ(b.Byte(engine::AxisField(0, engine::axis::kJogActive)), 1);
  EXPECT_EQ(b.I32(engine::AxisField(0, engine::axis::kJogSpeed)), 512000);
}

// No InitEngine: the control has its clock from its creation, and the
// default 1000 ticks (0.41 us at 2445 MHz) neither reach the block nor are
// stored under a field that says 1 us.
TEST_F(MotorControl, TimingBeforeAnyInitEngineCountsInTheProcessorClock) {
  EXPECT_GT(ctrl->CpuClock(), 0) << "no clock at creation";
  const std::string box = quarn::test::BoxOrTemp().string();
  const std::string dir = box + "/cpufreq-2445";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/base_frequency") << "2445000\n";
  ctrl->SetClockSources({dir, box + "/no-cpuinfo"});
  const engine::EngineBlock b = ctrl->Block();
  prompt.onModal = [&](QDialog& dialog) {
    dialog.show();
    EXPECT_EQ(ui::FindControl<QLineEdit>(&dialog, MotorSetupDlg::kIdPulse)->text(), "1");
    EXPECT_EQ(ui::FindControl<QLineEdit>(&dialog, MotorSetupDlg::kIdDirection)->text(), "0");
    EXPECT_EQ(b.I32(engine::block::kPulseWidth), 2445);
    Click(dialog, MotorSetupDlg::kIdOk);
    return int(ui::IDOK);
  };
  ctrl->SetupMotor();
  EXPECT_EQ(store.GetInt("PulseWidth", -1), 2445);
  EXPECT_EQ(store.GetInt("DirPulse", -1), 500);
}

TEST_F(MotorControl, EveryDroRereadsItsStepsWhenTheDialogCloses) {
  store.WriteInt("Units", 0);
  store.WriteString("Steps[0]", "1000.");
  // Reports the Dro kind without being a LedDisplay, so the pass over the displays may not cast on
  // the kind alone.
  ctrl->AppendWidget(new DummyWidget(widgets::PanelWidget::Kind::Dro, "not a LedDisplay", nullptr));
  widgets::LedDisplay* mm = AddDro(widgets::kDroMillimetres);
  widgets::LedDisplay* inches = AddDro(widgets::kDroInches);
  // At 1000 steps per millimetre, 25400 steps are 25.4 mm, which is exactly 1 inch.
  SetX(25400);
  EXPECT_EQ(Shown(mm), "  25.4000");
  EXPECT_EQ(Shown(inches), "   1.0000");

  for (int closeWith : {1, 2}) {
    SCOPED_TRACE(closeWith == 1 ? "OK" : "Cancel");
    const char* steps = closeWith == 1 ? "500" : "250";
    prompt.onModal = [&](QDialog& dialog) {
      dialog.show();
      ui::FindControl<QLineEdit>(&dialog, MotorSetupDlg::kIdSteps)->setText(steps);
      // The save button writes the steps to the store before the dialog closes, so the Cancel pass
      // also finds a new value.
      Click(dialog, MotorSetupDlg::kIdSaveAxis);
      Click(dialog, closeWith);
      return dialog.result();
    };
    ctrl->SetupMotor();
    // A saved axis stays saved whichever way the dialog closed.
    EXPECT_EQ(store.GetString("Steps[0]", ""), std::string(steps) + ".");
    // The new scale shows from the next change of the position on.
    SetX(closeWith == 1 ? 12700 : 25400);
    // First pass: 12700 / 500 = 25.4 mm, where the old 1000 would give 12.7. Second pass: 25400 /
    // 250 = 101.6 mm or 4 inches, where the 500 left by the first pass would give 50.8 mm.
    EXPECT_EQ(Shown(mm), closeWith == 1 ? "  25.4000" : " 101.6000");
    EXPECT_EQ(Shown(inches), closeWith == 1 ? "   1.0000" : "   4.0000");
  }
  EXPECT_EQ(prompt.modalTitles.size(), 2u);
}

}  // namespace
}  // namespace quarn::control
