// "Machine I/O" over settings in memory and a block in the test: its controls
// by id, the lamps and counts following the block, the toggles and their
// refusal, what closing puts back, and the dialog without an engine.
#include "settings/dialogs/machine_io_dlg.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <array>
#include <memory>

#include "engine/engine_block.h"
#include "settings/memory_settings.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/settings/dialogs/dialog_test_support.h"

namespace quarn::settings {
namespace {

namespace eb = engine;
using D = MachineIoDlg;
using test::Du;
using test::Press;

// Lets each test play the engine: settings in memory describe the wired signals, and a zeroed
// block stands for the engine's memory. Open builds the dialog on both; after that a test writes
// input levels, counts or the emergency byte into the block and calls Refresh to bring them to the
// controls. Presses travel the other way, from a toggle into the output states and the doorbell,
// and are read back from the block. What the dialog leaves there on closing depends on the states
// at its opening and on the emergency byte.
class MachineIo : public ::testing::Test {
 protected:
  // The array has no initializer, so its bytes are indeterminate until this fill; the tests count
  // on levels, states and doorbell starting at 0.
  MachineIo() {
    block.fill(0);
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, int>>{{"LimitXMinus", 1},
                                                                                       {"LimitXMinusPin", 11},
                                                                                       {"LimitXMinusPort", 1},
                                                                                       {"Enable1", 1},
                                                                                       {"Enable1Pin", 17},
                                                                                       {"Enable1Port", 1},
                                                                                       {"Enable2", 1},
                                                                                       {"Enable2Pin", 16},
                                                                                       {"Enable2Port", 1},
                                                                                       {"Encoder2", 1}})
      settings.WriteInt(key, value);
  }
  // The block and the running flag are handed over before show, so the first display already
  // reflects them. A failed ASSERT in here leaves only Open, not the test that called it.
  void Open(bool running = true) {
    dialog = std::make_unique<D>(settings);
    dialog->SetEngineBlock(block.data());
    dialog->SetEngineRunning(running);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  }
  // A fresh view over the same bytes each time, so what one temporary writes the next one reads.
  eb::EngineBlock Block() { return eb::EngineBlock(block.data()); }
  template <class T>
  T* Control(int id) {
    // Gives null for an id the dialog did not create. Lamp and RowText use the result unchecked,
    // so call them only for entries that have a row.
    return ui::FindControl<T>(dialog.get(), id);
  }
  bool Lamp(int entry) { return Control<QCheckBox>(D::kIdLampBase + entry)->isChecked(); }
  QString RowText(int entry) { return Control<QLabel>(D::kIdRowTextBase + entry)->text(); }
  uint8_t State(int n) { return Block().Byte(eb::OutputField(n, eb::output::kState)); }

  MemorySettings settings;
  alignas(8) std::array<uint8_t, eb::kEngineBlockSize> block;
  // Declared last and so destroyed first: the dialog holds a pointer into the block, which must
  // still exist while it is torn down.
  std::unique_ptr<D> dialog;
};

TEST_F(MachineIo, HasARowPerConfiguredSignalAndTheReservedIds) {
  Open();
  EXPECT_EQ(dialog->windowTitle(), "Machine I/O");
  EXPECT_TRUE(dialog->isModal());
  EXPECT_EQ(dialog->size(), Du(0, 0, 440, 336).size());
  for (int entry = 0; entry < eb::input::kCount; ++entry) {
    // Entry 1 comes from the LimitXMinus keys. The emergency entry is expected although the
    // fixture stores no key for it.
    const bool listed = entry == 1 || entry == eb::input::kEmergencyEntry;
    EXPECT_EQ(Control<QCheckBox>(D::kIdLampBase + entry) != nullptr, listed) << entry;
    EXPECT_EQ(Control<QLabel>(D::kIdRowTextBase + entry) != nullptr, listed) << entry;
  }
  for (int n = 0; n < eb::output::kCount; ++n)
    EXPECT_EQ(Control<QCheckBox>(D::kIdToggleBase + n) != nullptr, n == 1 || n == 2) << n;
  // Encoder keys count from 1 but fields from 0, so "Encoder2" is index 1; the outputs above
  // differ, with "Enable1" at index 1.
  for (int e = 0; e < eb::encoder::kCount; ++e) EXPECT_EQ(Control<QLabel>(D::kIdCountBase + e) != nullptr, e == 1) << e;
  EXPECT_EQ(RowText(1), "Limit X --  port 1  pin 11");
  EXPECT_EQ(Control<QCheckBox>(D::kIdToggleBase + 1)->text(), "Enable line 1  port 1  pin 17");
  // Every control inside the dialog; the axis test greyed with no jog gate to move through.
  for (QWidget* w : dialog->findChildren<QWidget*>())
    if (ui::ControlId(w) != 0) {
      // geometry() is relative to the parent widget, so this comparison with the dialog's own
      // rectangle suits its direct children.
      EXPECT_TRUE(dialog->rect().contains(w->geometry())) << ui::ControlId(w);
    }
  for (int id :
       {D::kIdAxisList, D::kIdDistance, D::kIdSpeed, D::kIdMovePlus, D::kIdMoveMinus, D::kIdStop, D::kIdStepsMoved}) {
    QWidget* w = ui::FindControlWidget(dialog.get(), id);
    ASSERT_NE(w, nullptr) << id;
    EXPECT_FALSE(w->isEnabled()) << id;
  }
  for (int id : {D::kIdCheckWiring, D::kIdSkip, D::kIdPrompt, D::kIdSummary, D::kIdClose})
    EXPECT_NE(ui::FindControlWidget(dialog.get(), id), nullptr) << id;
  EXPECT_FALSE(Control<QLabel>(D::kIdNoEngine)->isVisible());
}

TEST_F(MachineIo, LampsAndCountsFollowTheBlock) {
  Open();
  EXPECT_FALSE(Lamp(1));
  Block().SetByte(eb::InputField(1, eb::input::kDriver8), 1);
  Block().SetI32(eb::EncoderField(1, eb::encoder::kAbs), -42);
  dialog->Refresh();
  EXPECT_TRUE(Lamp(1));
  // The mark needs an earlier reading to differ from: the level was 0 at opening and is 1 at this
  // Refresh.
  EXPECT_EQ(RowText(1), "Limit X --  port 1  pin 11  changed");
  EXPECT_EQ(Control<QLabel>(D::kIdCountBase + 1)->text(), "Encoder #2: -42");
  // The lamp shows only: a press changes nothing.
  Control<QCheckBox>(D::kIdLampBase + 1)->click();
  // A click would flip an ordinary check box, so both the lamp and the byte behind it are checked.
  EXPECT_TRUE(Lamp(1));
  EXPECT_EQ(Block().Byte(eb::InputField(1, eb::input::kDriver8)), 1);
}

TEST_F(MachineIo, TogglesWriteTheStatesAreRefusedWhileLatchedAndClosingPutsThemBack) {
  // Set before Open so that the states found at opening differ: output 1 off, output 2 on. The end
  // of the test expects exactly these back.
  Block().SetOutputState(2, true);
  Open();
  EXPECT_TRUE(Control<QCheckBox>(D::kIdToggleBase + 2)->isChecked());
  Press(*dialog, D::kIdToggleBase + 1);
  Press(*dialog, D::kIdToggleBase + 2);
  EXPECT_EQ(State(1), 1);
  EXPECT_EQ(State(2), 0);
  // The zeroed doorbell stands at 2 after two presses, one step for each.
  EXPECT_EQ(Block().U32(eb::ext::kDoorbell), 2u) << "the engine is told at once";

  // Latched: the outputs went off and the toggles are greyed; a click that
  // gets through is refused all the same.
  Block().SetByte(eb::block::kEmergency, 1);
  // The test switches the output off itself, in the engine's place, before the dialog looks again.
  Block().SetOutputState(1, false);
  dialog->Refresh();
  QCheckBox* toggle = Control<QCheckBox>(D::kIdToggleBase + 1);
  EXPECT_FALSE(toggle->isEnabled());
  EXPECT_FALSE(toggle->isChecked());
  // QCheckBox ignores click() while disabled, so the toggle is enabled by force to reach the
  // refusal behind it. The refusal must keep the state at 0, undo the tick and grey the toggle
  // again.
  toggle->setEnabled(true);
  toggle->click();
  EXPECT_EQ(State(1), 0);
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_FALSE(toggle->isEnabled());

  // Released again; the toggled outputs go back as they were at the opening.
  Block().SetByte(eb::block::kEmergency, 0);
  Block().SetOutputState(3, true);  // not the dialog's: stays
  dialog->Refresh();
  Press(*dialog, D::kIdToggleBase + 1);
  EXPECT_EQ(State(1), 1);
  Press(*dialog, D::kIdClose);
  EXPECT_FALSE(dialog->isVisible());
  // Output 1 goes from 1 back to 0, and output 2, off since its press, back to 1. The values come
  // from the opening, not from the moment of the latch.
  EXPECT_EQ(State(1), 0);
  EXPECT_EQ(State(2), 1);
  EXPECT_EQ(State(3), 1);
}

TEST_F(MachineIo, ClosingWhileLatchedLeavesTheOutputsOff) {
  Open();
  Press(*dialog, D::kIdToggleBase + 1);
  Block().SetByte(eb::block::kEmergency, 1);
  Block().SetOutputState(1, false);
  Block().SetOutputState(2, false);
  // The way Escape takes out of a QDialog, so closing is exercised here without the Close button.
  dialog->reject();
  EXPECT_EQ(State(1), 0);
  EXPECT_EQ(State(2), 0);
}

TEST_F(MachineIo, WithoutAnEngineSaysSoAndGreysTheTogglesAndTheCheck) {
  // Written before opening, so the block holds an active level that the dialog must not present as
  // live.
  Block().SetByte(eb::InputField(1, eb::input::kDriver8), 1);
  // The block is still attached; only the running flag tells the dialog that there is no engine.
  Open(false);
  EXPECT_TRUE(Control<QLabel>(D::kIdNoEngine)->isVisible());
  EXPECT_EQ(Control<QLabel>(D::kIdNoEngine)->text(), "No engine: the levels are not live");
  EXPECT_FALSE(Lamp(1)) << "a stale level is not shown";
  EXPECT_FALSE(Control<QCheckBox>(D::kIdToggleBase + 1)->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(D::kIdCheckWiring)->isEnabled());
  Control<QCheckBox>(D::kIdToggleBase + 1)->click();
  EXPECT_EQ(State(1), 0);
}

TEST_F(MachineIo, TheWiringCheckPromptsMarksAndSums) {
  Open();
  Press(*dialog, D::kIdCheckWiring);
  EXPECT_EQ(Control<QLabel>(D::kIdPrompt)->text(), "Press Limit X --");
  EXPECT_FALSE(Control<QPushButton>(D::kIdCheckWiring)->isEnabled());
  Block().SetByte(eb::InputField(1, eb::input::kDriver8), 1);
  // Each Refresh hands the walk one reading. Press and release need one each; a level raised and
  // lowered between two calls would go unnoticed.
  dialog->Refresh();
  EXPECT_EQ(Control<QLabel>(D::kIdPrompt)->text(), "Release Limit X --");
  Block().SetByte(eb::InputField(1, eb::input::kDriver8), 0);
  dialog->Refresh();
  // Only the ending is compared, because "changed" may stand before "passed" in the same row.
  EXPECT_TRUE(RowText(1).endsWith("  passed")) << RowText(1).toStdString();
  EXPECT_EQ(Control<QLabel>(D::kIdPrompt)->text(), "Press Emergency Stop");
  Press(*dialog, D::kIdSkip);
  EXPECT_EQ(Control<QLabel>(D::kIdPrompt)->text(), "");
  EXPECT_FALSE(Control<QPushButton>(D::kIdSkip)->isEnabled());
  // Emergency Stop was skipped without ever reading active, so it counts as never seen rather than
  // skipped.
  EXPECT_EQ(Control<QLabel>(D::kIdSummary)->text(), "Passed: Limit X --\nNever seen: Emergency Stop");
}

}  // namespace
}  // namespace quarn::settings
