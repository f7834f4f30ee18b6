// "Motors Setup Velocity/Acceleration" over settings in memory and a block
// of our own: what it shows, what its edits, sliders and buttons change in
// the members, the block and the settings, and the arrow-key test move.
#include "settings/dialogs/motor_setup_dlg.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QtTest/QTest>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_block.h"
#include "engine/jog_owners.h"
#include "platform/ui/control_id.h"
#include "settings/dialogs/profile_graph.h"
#include "settings/memory_settings.h"
#include "settings/profile_geometry.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/settings/dialogs/dialog_test_support.h"

namespace quarn::settings {
namespace {

namespace eb = engine;
using test::Du;
using test::ScriptedPrompts;
using test::TextOf;
using test::Type;

using Dlg = MotorSetupDlg;
constexpr int64_t kClock = 1500000000;

size_t X(size_t field) { return eb::AxisField(0, field); }

class MotorSetup : public ::testing::Test {
 protected:
  MotorSetup() { block.fill(0); }

  // The dialog as the opener makes it, shown and painted once, so that the
  // sliders' first redraws have run.
  Dlg& Open() {
    dialog.emplace(settings);
    dialog->SetClock(kClock);
    dialog->SetEngineBlock(block.data());
    dialog->SetJogGate(&jogs);
    dialog->show();
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&*dialog));
    Settle();
    settings.ClearWriteLog();
    return *dialog;
  }
  // Delivers what showing the members left to repaint.
  static void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }

  eb::EngineBlock Block() { return eb::EngineBlock(block.data()); }
  template <class T>
  T* Control(int id) {
    return ui::FindControl<T>(&*dialog, id);
  }
  QSlider* Slider(int id) { return Control<QSlider>(id); }
  bool SaveEnabled() { return Control<QPushButton>(Dlg::kIdSaveAxis)->isEnabled(); }
  // What an operator's drag ends with: the slider redrawn at its new
  // position, then the mouse released.
  void Slide(int id, int position) {
    QSlider* s = Slider(id);
    s->setSliderPosition(position);
    s->repaint();
    QTest::mouseRelease(s, Qt::LeftButton);
    Settle();
  }
  // Puts a whole text into an edit at once, as a paste does.
  void Paste(int id, const QString& text) {
    Control<QLineEdit>(id)->setText(text);
    Settle();
  }
  // The operator clicks into an edit, selects all of it and types.
  QLineEdit* TypeInto(int id, const QString& keys) {
    QLineEdit* edit = Control<QLineEdit>(id);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, keys);
    Settle();
    return edit;
  }
  // The focus moves on to a button.
  void Leave() {
    Control<QPushButton>(Dlg::kIdCancel)->setFocus(Qt::TabFocusReason);
    Settle();
  }
  void Key(QWidget* target, Qt::Key key, bool press, bool repeat = false) {
    QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(target, &e);
  }

  ScriptedPrompts prompts;
  MemorySettings settings;
  alignas(8) std::array<uint8_t, eb::kEngineBlockSize> block;
  eb::JogOwners jogs{block.data(), {}};
  std::optional<Dlg> dialog;
};

TEST_F(MotorSetup, HasTheTemplatesControls) {
  Dlg& d = Open();
  EXPECT_EQ(d.windowTitle(), "Motors Setup Velocity/Acceleration");
  EXPECT_EQ(ui::ControlId(&d), 138);
  EXPECT_EQ(d.parentWidget(), nullptr);
  EXPECT_TRUE(d.isModal());
  EXPECT_EQ(d.size(), Du(0, 0, 287, 257).size());

  const struct {
    int id;
    const char* text;
  } buttons[] = {{1, "OK"},        {2, "Cancel"},    {1220, "X-Axis"}, {1221, "Y-Axis"},   {1222, "Z-Axis"},
                 {1224, "A-Axis"}, {1225, "B-Axis"}, {1223, "C-Axis"}, {1235, "Save Axis"}};
  for (const auto& b : buttons) {
    auto* button = Control<QPushButton>(b.id);
    ASSERT_NE(button, nullptr) << b.id;
    EXPECT_EQ(button->text(), b.text);
    EXPECT_EQ(button->isEnabled(), b.id != 1235) << b.text;
    EXPECT_TRUE(d.rect().contains(button->geometry())) << b.text;
  }
  EXPECT_TRUE(Control<QPushButton>(1)->isDefault());
  // Upper row X, Y, Z; lower row A, B, C from left to right.
  EXPECT_LT(Control<QPushButton>(1220)->y(), Control<QPushButton>(1224)->y());
  EXPECT_LT(Control<QPushButton>(1224)->x(), Control<QPushButton>(1225)->x());
  EXPECT_LT(Control<QPushButton>(1225)->x(), Control<QPushButton>(1223)->x());

  EXPECT_EQ(Slider(1226)->orientation(), Qt::Vertical);
  EXPECT_EQ(Slider(1227)->orientation(), Qt::Horizontal);
  for (int id : {1226, 1227}) {
    EXPECT_EQ(Slider(id)->minimum(), 1) << id;
    EXPECT_EQ(Slider(id)->maximum(), 1000) << id;
    EXPECT_EQ(Slider(id)->tickPosition(), QSlider::NoTicks) << id;
  }
  for (int id : {1228, 1229, 1230, 1236, 1237}) {
    auto* edit = Control<QLineEdit>(id);
    ASSERT_NE(edit, nullptr) << id;
    EXPECT_TRUE(d.rect().contains(edit->geometry())) << id;
  }
  auto* graph = Control<ProfileGraph>(1034);
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->size(), Du(0, 0, 137, 104).size());

  QStringList labels;
  for (auto* label : d.findChildren<QLabel*>()) {
    labels << label->text();
    EXPECT_LE(label->sizeHint().width(), label->width()) << "clipped: " << label->text().toStdString();
    EXPECT_TRUE(d.rect().contains(label->geometry())) << label->text().toStdString();
  }
  EXPECT_EQ(labels,
            (QStringList{"Velocity", "Acceleration", "Vel", "Accel", "Use UP and DOWN Arrows to move selected Axis. ",
                         "Tweak for optimum Maximum speed performance", "Steps per Unit", "MM's", "Current Axis = X ",
                         "Minimum Pulse Width", "Direction PreChange", "uSec", "uSec", "(Danger of Lockup)",
                         "(if set too high)"}));
}

TEST_F(MotorSetup, OpensOnXWithTheDefaults) {
  Dlg& d = Open();
  EXPECT_EQ(d.Axis(), 0);
  EXPECT_EQ(d.Velocity(), 2.0);
  EXPECT_EQ(d.Acceleration(), 4.0);
  EXPECT_EQ(d.StepsPerUnit(), 1000.0);
  EXPECT_DOUBLE_EQ(d.VelocityStep(), 0.025);
  EXPECT_DOUBLE_EQ(d.AccelerationStep(), 0.125);
  EXPECT_EQ(d.VelocityPosition(), 80);
  EXPECT_EQ(d.AccelerationPosition(), 32);
  EXPECT_EQ(d.JogSpeed(), 512000);
  EXPECT_EQ(d.JogAcceleration(), 40);
  EXPECT_EQ(TextOf(d, 1228), "2");
  EXPECT_EQ(TextOf(d, 1229), "4");
  EXPECT_EQ(TextOf(d, 1230), "1000");
  EXPECT_EQ(Slider(1226)->value(), 80);
  EXPECT_EQ(Slider(1227)->value(), 32);
  EXPECT_FALSE(SaveEnabled());
  // The velocity slider's redraw put the jog speed into X's record.
  EXPECT_EQ(Block().I32(X(eb::axis::kJogSpeed)), 512000);
  EXPECT_EQ(Block().I32(X(eb::axis::kJogTarget)), 0) << "only an arrow key writes the target";
  EXPECT_TRUE(settings.WriteLog().empty());
  // The graph drawn for these values at its own size.
  auto* graph = Control<ProfileGraph>(1034);
  EXPECT_EQ(graph->Profile(), ClampProfile(ProfileFor(graph->height(), graph->width(), 1000, 2, 4)));
}

TEST_F(MotorSetup, StoredTimingAndUnitsAtOpening) {
  const struct {
    const char* label;
    std::optional<int32_t> pulse, dir, units;
    const char* pulseShown;
    const char* dirShown;
    int32_t pulseTicks, dirTicks;
    const char* unitsLabel;
  } cases[] = {
      {"nothing stored: 1000 ticks are below 1 us, raised to it", {}, {}, {}, "1", "0", 1500, 500, "MM's"},
      {"just below 1 us is raised too", 1499, 1500, 0, "1", "1", 1500, 1500, "MM's"},
      {"1 us and a little more stays", 1501, 1500, 0, "1", "1", 1501, 1500, "MM's"},
      {"14 us", 21000, 7500, 1, "14", "5", 21000, 7500, "Inches"},
      {"above 14 us shows 14; the direction is not limited", 22500, 15000, 7, "14", "10", 22500, 15000, "Inches"},
      {"no pulse width and a negative direction reach neither edit nor block", 0, -3000, 0, "1", "0", 1500, 0, "MM's"},
      {"a negative pulse width", -5, 0, 0, "1", "0", 1500, 0, "MM's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    settings = MemorySettings();
    if (c.pulse) settings.WriteInt("PulseWidth", *c.pulse);
    if (c.dir) settings.WriteInt("DirPulse", *c.dir);
    if (c.units) settings.WriteInt("Units", *c.units);
    block.fill(0xEE);
    Dlg& d = Open();
    EXPECT_EQ(TextOf(d, 1236), c.pulseShown);
    EXPECT_EQ(TextOf(d, 1237), c.dirShown);
    EXPECT_EQ(Block().I32(32776), c.pulseTicks);
    EXPECT_EQ(Block().I32(32780), c.dirTicks);
    EXPECT_EQ(d.PulseTicks(), c.pulseTicks);
    EXPECT_EQ(d.DirectionTicks(), c.dirTicks);
    EXPECT_EQ(Control<QLabel>(1233)->text(), c.unitsLabel);
    EXPECT_TRUE(settings.WriteLog().empty());
    dialog.reset();
  }
}

TEST_F(MotorSetup, SelectingAnAxisShowsItsStoredValues) {
  settings.WriteString("Steps[4]", "2000.");
  settings.WriteString("Vel[4]", "3.");
  settings.WriteString("Acc[4]", "8.");
  settings.WriteString("Vel[2]", "900.");  // above 25000 / 1782.4
  const struct {
    int button;
    int axis;
    const char* label;
    double steps, velocity, acceleration;
    int32_t velocityPosition;
  } cases[] = {
      {1221, 1, "Current Axis = Y ", 781, 2, 4, 62}, {1222, 2, "Current Axis = Z ", 1782.4, 25000 / 1782.4, 4, 1000},
      {1224, 3, "Current Axis = A ", 282, 2, 4, 22}, {1225, 4, "Current Axis = B ", 2000, 3, 8, 240},
      {1223, 5, "Current Axis = C ", 682, 2, 4, 54}, {1220, 0, "Current Axis = X ", 1000, 2, 4, 80},
  };
  Dlg& d = Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test::Press(d, c.button);
    EXPECT_EQ(Control<QLabel>(1234)->text(), c.label);
    EXPECT_EQ(d.Axis(), c.axis);
    EXPECT_DOUBLE_EQ(d.StepsPerUnit(), c.steps);
    EXPECT_DOUBLE_EQ(d.Velocity(), c.velocity);
    EXPECT_DOUBLE_EQ(d.Acceleration(), c.acceleration);
    EXPECT_EQ(d.VelocityPosition(), c.velocityPosition);
    EXPECT_EQ(Slider(1226)->value(), c.velocityPosition);
    // Redrawn at their new positions, the sliders set whole multiples of
    // their steps (as read back from the edits' 15 digits).
    Settle();
    EXPECT_NEAR(d.Velocity(), d.VelocityPosition() * d.VelocityStep(), 1e-12);
    EXPECT_NEAR(d.Acceleration(), d.AccelerationPosition() * d.AccelerationStep(), 1e-12);
    EXPECT_EQ(d.VelocityPosition(), c.velocityPosition);
    // Showing the values ran no edit's change handler.
    EXPECT_FALSE(SaveEnabled());
  }
  EXPECT_TRUE(settings.WriteLog().empty()) << "selecting saves nothing";
}

TEST_F(MotorSetup, EditsRecalculateAndEnableSave) {
  Dlg& d = Open();
  Type(d, 1228, "3");
  Settle();
  EXPECT_EQ(d.Velocity(), 3.0);
  EXPECT_EQ(d.VelocityPosition(), 120);
  EXPECT_EQ(d.JogSpeed(), 768000);
  EXPECT_EQ(Slider(1226)->value(), 120);
  EXPECT_EQ(Block().I32(X(eb::axis::kJogSpeed)), 768000) << "the moved slider's redraw";
  EXPECT_TRUE(SaveEnabled());

  // A decimal typed key by key arrives as typed.
  Type(d, 1228, "1.5");
  Settle();
  EXPECT_EQ(TextOf(d, 1228), "1.5");
  EXPECT_EQ(d.Velocity(), 1.5);

  // Above the limit: lowered at once, its slider at the end; the edit shows
  // the limit once the operator leaves it.
  Type(d, 1228, "40");
  Settle();
  EXPECT_EQ(d.Velocity(), 25.0);
  EXPECT_EQ(TextOf(d, 1228), "40");
  EXPECT_EQ(Slider(1226)->value(), 1000);
  Leave();
  EXPECT_EQ(TextOf(d, 1228), "25");

  // Steps change both steps and the limit.
  Type(d, 1230, "2000");
  Settle();
  EXPECT_EQ(d.StepsPerUnit(), 2000.0);
  EXPECT_DOUBLE_EQ(d.VelocityStep(), 0.0125);
  EXPECT_EQ(d.Velocity(), 12.5);

  Type(d, 1229, "16");
  Settle();
  EXPECT_EQ(d.Acceleration(), 16.0);
  EXPECT_EQ(d.JogAcceleration(), 327);  // 2000 x 16 x 256 / 25000 = 327.68
  EXPECT_EQ(d.AccelerationPosition(), 256);
}

TEST_F(MotorSetup, ATypedValueBecomesAMultipleOfItsStepAtTheSlidersRedraw) {
  Dlg& d = Open();
  // The slider moves from 80 to 120 and is redrawn there.
  Paste(1228, "3.01");
  EXPECT_EQ(d.Velocity(), 3.0);
  EXPECT_EQ(TextOf(d, 1228), "3");
  // Still 120: nothing redraws it, so the value stays as typed until something does.
  Paste(1228, "3.02");
  EXPECT_EQ(d.Velocity(), 3.02);
  Slider(1226)->repaint();
  EXPECT_EQ(d.Velocity(), 3.0);
  EXPECT_EQ(TextOf(d, 1228), "3");

  Paste(1229, "4.2");
  EXPECT_EQ(d.Acceleration(), 4.125);  // 33 x 0.125
  EXPECT_EQ(TextOf(d, 1229), "4.125");
}

TEST_F(MotorSetup, SlidersSetTheirValueAndEnableSave) {
  Dlg& d = Open();
  Slide(1226, 200);
  EXPECT_EQ(d.Velocity(), 5.0);
  EXPECT_EQ(TextOf(d, 1228), "5");
  EXPECT_EQ(d.JogSpeed(), 1280000);
  EXPECT_TRUE(SaveEnabled());

  Slide(1227, 64);
  EXPECT_EQ(d.Acceleration(), 8.0);
  EXPECT_EQ(TextOf(d, 1229), "8");
  EXPECT_EQ(d.JogAcceleration(), 81);
  auto* graph = Control<ProfileGraph>(1034);
  EXPECT_EQ(graph->Profile(), ClampProfile(ProfileFor(graph->height(), graph->width(), 1000, 5, 8)));
}

TEST_F(MotorSetup, StepsAndAccelerationThatAreNotPositiveAreRefused) {
  const struct {
    int id;
    const char* text;
    const char* shown;
  } cases[] = {{1230, "0", "1000"}, {1230, "-5", "1000"}, {1230, "0.0", "1000"},
               {1229, "0", "4"},    {1229, "-2.5", "4"},  {1229, "0e5", "4"}};
  Dlg& d = Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Paste(c.id, c.text);
    EXPECT_EQ(TextOf(d, c.id), c.shown);
    EXPECT_EQ(d.StepsPerUnit(), 1000.0);
    EXPECT_EQ(d.Acceleration(), 4.0);
    EXPECT_EQ(d.JogSpeed(), 512000);
    EXPECT_EQ(d.JogAcceleration(), 40);
    EXPECT_TRUE(prompts.messages.empty());
  }
  // The last valid value, not the stored one, is what stays.
  Paste(1230, "500");
  Paste(1230, "0");
  EXPECT_EQ(d.StepsPerUnit(), 500.0);
  EXPECT_EQ(TextOf(d, 1230), "500");

  test::Press(d, Dlg::kIdSaveAxis);
  EXPECT_EQ(settings.Raw("Steps[0]"), "500.");
  EXPECT_EQ(settings.Raw("Acc[0]"), "4.");
}

TEST_F(MotorSetup, TextThatIsNotANumberIsReported) {
  Dlg& d = Open();
  Paste(1228, "fast");
  ASSERT_FALSE(prompts.messages.empty());
  EXPECT_EQ(prompts.messages.front().text, "Please enter a number.");
  EXPECT_EQ(d.Velocity(), 2.0) << "the reading stopped at the field";
  prompts.messages.clear();
  Paste(1236, "x");
  ASSERT_FALSE(prompts.messages.empty());
  EXPECT_EQ(prompts.messages.front().text, "Please enter an integer.");
}

TEST_F(MotorSetup, PulseTimingEditsWriteBothTicksAtEveryChange) {
  const struct {
    int id;
    const char* text;
    const char* shown;
    int32_t pulseTicks, dirTicks;
  } cases[] = {
      {1236, "20", "14", 21000, 500},  // typed key by key: 2, then 20
      {1236, "7", "7", 10500, 500},   {1236, "0", "1", 1500, 500},  {1236, "-3", "1", 1500, 500},
      {1237, "9", "5", 1500, 7500},   {1237, "3", "3", 1500, 4500}, {1237, "-1", "0", 1500, 0},
  };
  Dlg& d = Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
    // Another writer's values: both fields are written at each change.
    Block().SetI32(32776, -77);
    Block().SetI32(32780, -77);
    if (c.text[0] == '-')
      Paste(c.id, c.text);
    else
      Type(d, c.id, c.text);
    Leave();
    EXPECT_EQ(TextOf(d, c.id), c.shown);
    EXPECT_EQ(Block().I32(32776), c.pulseTicks);
    EXPECT_EQ(Block().I32(32780), c.dirTicks);
  }
  EXPECT_TRUE(settings.WriteLog().empty()) << "only OK stores the timing";
  EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(MotorSetup, OkStoresTheTimingCancelLeavesItInTheBlockOnly) {
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    settings = MemorySettings();
    block.fill(0);
    Dlg d(settings);
    d.SetClock(kClock);
    d.SetEngineBlock(block.data());
    prompts.onModal = [&](QDialog& shown) {
      settings.ClearWriteLog();
      Type(shown, 1236, "4");
      Type(shown, 1237, "2");
      test::Press(shown, ok ? 1 : 2);
    };
    EXPECT_EQ(ui::RunModal(d), ok ? int(ui::IDOK) : int(QDialog::Rejected));
    EXPECT_EQ(Block().I32(32776), 6000);
    EXPECT_EQ(Block().I32(32780), 3000);
    if (ok) {
      EXPECT_EQ(settings.WriteLog(), (std::vector<std::string>{"PulseWidth", "DirPulse"}));
      EXPECT_EQ(settings.GetInt("PulseWidth", -1), 6000);
      EXPECT_EQ(settings.GetInt("DirPulse", -1), 3000);
    } else {
      EXPECT_TRUE(settings.WriteLog().empty());
    }
  }
}

// What was typed is what Save Axis stores: the recalculation of each key
// never rewrites the edit the next key goes into.
TEST_F(MotorSetup, TheEditTypedInKeepsItsTextAndSaveAxisStoresIt) {
  const struct {
    int id;
    const char* keys;
    const char* key;
    const char* stored;
  } cases[] = {
      {1229, "0.5", "Acc[0]", "0.5"},  // "0" alone is refused: it once showed "4" and the rest went after it
      {1229, "0.05", "Acc[0]", "5.e-002"},
      {1230, "0.5", "Steps[0]", "0.5"},
      {1228, "25", "Vel[0]", "25."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.keys);
    settings = MemorySettings();
    Dlg& d = Open();
    QLineEdit* edit = TypeInto(c.id, c.keys);
    EXPECT_EQ(edit->text(), c.keys);
    test::Press(d, Dlg::kIdSaveAxis);
    EXPECT_EQ(settings.Raw(c.key), c.stored);
    EXPECT_EQ(edit->text(), c.keys);
    EXPECT_TRUE(prompts.messages.empty());
    dialog.reset();
  }
}

TEST_F(MotorSetup, LeavingAnEditShowsWhatWasTakenOfIt) {
  Dlg& d = Open();
  // Cleared while typing, with nothing reported for the empty text.
  QLineEdit* acceleration = TypeInto(1229, "");
  QTest::keyClick(acceleration, Qt::Key_Backspace);
  EXPECT_EQ(acceleration->text(), "");
  EXPECT_TRUE(prompts.messages.empty());
  QTest::keyClicks(acceleration, "8");
  EXPECT_EQ(acceleration->text(), "8");
  EXPECT_EQ(d.Acceleration(), 8.0);

  // Not positive: kept as typed while there, refused when left.
  TypeInto(1229, "0");
  EXPECT_EQ(acceleration->text(), "0");
  EXPECT_EQ(d.Acceleration(), 8.0);
  Leave();
  EXPECT_EQ(acceleration->text(), "8");

  // Above the limit: the others follow at once, the edit on leaving.
  QLineEdit* velocity = TypeInto(1228, "40");
  EXPECT_EQ(velocity->text(), "40");
  EXPECT_EQ(d.Velocity(), 25.0);
  EXPECT_EQ(Slider(1226)->value(), 1000);
  Leave();
  EXPECT_EQ(velocity->text(), "25");

  // The pulse width: "0" on the way to "5" is not made "1" under the next key.
  QLineEdit* pulse = TypeInto(1236, "05");
  EXPECT_EQ(pulse->text(), "05");
  EXPECT_EQ(Block().I32(32776), 7500);
  Leave();
  EXPECT_EQ(pulse->text(), "5");

  // A slider taken hold of ends the typing: its value is the one shown.
  TypeInto(1228, "3");
  QTest::mousePress(Slider(1226), Qt::LeftButton);
  Slide(1226, 200);
  EXPECT_EQ(d.Velocity(), 5.0);
  EXPECT_EQ(velocity->text(), "5");

  // A text that is not a number is reported when the edit is left.
  // Once, with the text kept to mend, and Save Axis stores nothing past it.
  TypeInto(1228, "-");
  EXPECT_TRUE(prompts.messages.empty());
  Leave();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages.front().text, "Please enter a number.");
  EXPECT_EQ(velocity->text(), "-");
  EXPECT_EQ(d.focusWidget(), velocity) << "back to mend it";
  settings.ClearWriteLog();
  Control<QPushButton>(Dlg::kIdSaveAxis)->click();  // as a key presses it, the focus left where it is
  EXPECT_EQ(prompts.messages.size(), 2u) << "reported again, once";
  EXPECT_TRUE(settings.WriteLog().empty());
}

TEST_F(MotorSetup, SaveAxisStoresTheSelectedAxisAndDisablesItself) {
  Dlg& d = Open();
  test::Press(d, 1221);
  // Steps of 0.02 and 0.1: the values stay as typed through the redraws.
  Type(d, 1230, "1250");
  Type(d, 1228, "3");
  Type(d, 1229, "4.5");
  Settle();
  ASSERT_TRUE(SaveEnabled());
  test::Press(d, Dlg::kIdSaveAxis);
  EXPECT_EQ(settings.WriteLog(), (std::vector<std::string>{"Vel[1]", "Acc[1]", "Steps[1]"}));
  EXPECT_EQ(settings.Raw("Vel[1]"), "3.");
  EXPECT_EQ(settings.Raw("Acc[1]"), "4.5");
  EXPECT_EQ(settings.Raw("Steps[1]"), "1250.");
  EXPECT_FALSE(SaveEnabled());
  EXPECT_EQ(QApplication::focusWidget(), Control<ProfileGraph>(1034));

  // Focus on an edit enables it again; the steps edit selects its text.
  Control<QLineEdit>(1229)->setFocus();
  EXPECT_TRUE(SaveEnabled());
  test::Press(d, Dlg::kIdSaveAxis);
  Control<QLineEdit>(1230)->setFocus();
  EXPECT_TRUE(SaveEnabled());
  EXPECT_EQ(Control<QLineEdit>(1230)->selectedText(), TextOf(d, 1230));
}

TEST_F(MotorSetup, ArrowKeysJogTheSelectedAxis) {
  const struct {
    const char* label;
    Qt::Key key;
    uint8_t on, active;
    bool starts;
    int32_t dir;
  } cases[] = {
      {"Up on an axis that is on", Qt::Key_Up, 1, 0, true, 0},
      {"Down on an axis that is on", Qt::Key_Down, 1, 0, true, 1},
      {"Up on an axis that is off", Qt::Key_Up, 0, 0, false, 0},
      {"Down on an axis already jogging", Qt::Key_Down, 1, 1, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    block.fill(0);
    Block().SetByte(X(eb::axis::kOn), c.on);
    Block().SetByte(X(eb::axis::kJogActive), c.active);
    Block().SetByte(X(eb::axis::kJogStop), 1);
    Dlg& d = Open();
    const std::array<uint8_t, eb::kEngineBlockSize> before = block;
    Key(Control<QLineEdit>(1230), c.key, true);
    if (!c.starts) {
      EXPECT_EQ(std::memcmp(before.data(), block.data(), block.size()), 0) << "nothing written";
    } else {
      EXPECT_EQ(Block().I32(X(eb::axis::kJogDir)), c.dir);
      EXPECT_EQ(Block().I32(X(eb::axis::kJogSpeed)), 512000);
      EXPECT_EQ(Block().I32(X(eb::axis::kJogTarget)), 512000);
      EXPECT_EQ(Block().I32(X(eb::axis::kJogAccel)), 40);
      EXPECT_EQ(Block().Byte(X(eb::axis::kJogStop)), 0);
      EXPECT_EQ(Block().Byte(X(eb::axis::kJogActive)), 1);
    }
    Key(Control<QLineEdit>(1230), c.key, false);
    EXPECT_EQ(Block().Byte(X(eb::axis::kJogStop)), 1) << "the release asks for the stop";
    EXPECT_EQ(TextOf(d, 1230), "1000");
    dialog.reset();
  }
}

TEST_F(MotorSetup, HeldKeysAndKeysOnOtherControls) {
  Block().SetByte(X(eb::axis::kOn), 1);
  Block().SetByte(eb::AxisField(3, eb::axis::kOn), 1);
  Dlg& d = Open();
  QSlider* velocity = Slider(1226);
  velocity->setFocus();
  Key(velocity, Qt::Key_Up, true);
  EXPECT_EQ(velocity->value(), 80) << "the slider never sees the key";
  EXPECT_EQ(Block().Byte(X(eb::axis::kJogActive)), 1);

  // The repetitions of a held key start nothing, not even once the jog has
  // ended; the platform's repeated releases do not stop the jog.
  Block().SetI32(X(eb::axis::kJogSpeed), 99);
  Key(velocity, Qt::Key_Up, true, true);
  Key(velocity, Qt::Key_Up, false, true);
  EXPECT_EQ(Block().I32(X(eb::axis::kJogSpeed)), 99);
  EXPECT_EQ(Block().Byte(X(eb::axis::kJogStop)), 0);
  Block().SetByte(X(eb::axis::kJogActive), 0);
  Key(velocity, Qt::Key_Up, true, true);
  EXPECT_EQ(Block().Byte(X(eb::axis::kJogActive)), 0);
  Key(velocity, Qt::Key_Up, true);
  ASSERT_EQ(Block().Byte(X(eb::axis::kJogActive)), 1);

  // Another axis selected during the move: the old axis stops at once, and
  // the later release stops the one selected.
  test::Press(d, 1224);
  EXPECT_EQ(Block().Byte(X(eb::axis::kJogStop)), 1);
  Key(&d, Qt::Key_Up, false);
  EXPECT_EQ(Block().Byte(eb::AxisField(3, eb::axis::kJogStop)), 1);

  // Keys other than the arrows still work the controls.
  Type(d, 1229, "5");
  EXPECT_EQ(d.Acceleration(), 5.0);
}

// However the dialog goes while an arrow is held, the test jog's stop is
// written before it has gone: the key's release goes nowhere after that.
TEST_F(MotorSetup, EveryWayTheDialogClosesEndsTheTestJog) {
  enum class Close { Ok, Cancel, Escape, CloseBox, Hidden, Deactivated, Destroyed };
  const struct {
    const char* label;
    Close close;
  } rows[] = {
      {"OK", Close::Ok},
      {"Cancel", Close::Cancel},
      {"Escape", Close::Escape},
      {"the close box", Close::CloseBox},
      {"hidden", Close::Hidden},
      {"deactivated", Close::Deactivated},
      {"destroyed", Close::Destroyed},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    block.fill(0);
    Block().SetByte(X(eb::axis::kOn), 1);
    Dlg& d = Open();
    Key(Control<QLineEdit>(1230), Qt::Key_Down, true);
    ASSERT_EQ(Block().Byte(X(eb::axis::kJogActive)), 1);
    ASSERT_EQ(jogs.OwnerOf(0), &d);
    switch (r.close) {
      case Close::Ok: test::Press(d, Dlg::kIdOk); break;
      case Close::Cancel: test::Press(d, Dlg::kIdCancel); break;
      case Close::Escape: QTest::keyClick(&d, Qt::Key_Escape); break;
      case Close::CloseBox: d.close(); break;
      case Close::Hidden: d.hide(); break;
      case Close::Deactivated: QApplication::setActiveWindow(nullptr); break;
      case Close::Destroyed: dialog.reset(); break;
    }
    EXPECT_EQ(Block().Byte(X(eb::axis::kJogStop)), 1);
    EXPECT_EQ(jogs.OwnerOf(0), nullptr);
    dialog.reset();
    jogs.Tick();
  }
}

}  // namespace
}  // namespace quarn::settings
