// The control's encoder and colour methods, and its units and calibration
// dialogs: what they leave in the control, the settings and the DROs.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <array>
#include <cstring>
#include <vector>

#include "control/module_settings.h"
#include "control/quarnocx_typelib.h"
#include "engine/engine_block.h"
#include "platform/ui/control_id.h"
#include "tests/control/test_support.h"
#include "tests/support/files.h"
#include "widgets/led_display.h"
#include "widgets/segment_display.h"

namespace quarn::control {
namespace {

using namespace automation;
using testing::DummyWidget;
using testing::FakeSite;
using testing::NewControl;
using testing::ScriptedPrompt;

// Shows the dialog, lets `act` work its controls, and ends the run as the
// dialog left it (Cancel when it is still open).
template <class Act>
auto Answer(Act act) {
  // The function returned here is what ScriptedPrompt calls from Modal, while the control's own
  // method waits for the answer. QDialog::Rejected is 0, so a rejected run is turned into
  // IDCANCEL, and any other result code goes back as the dialog set it.
  return [act](QDialog& dialog) {
    dialog.show();
    act(dialog);
    // This comes before result() is read. A dialog that `act` never closed is rejected first, so
    // the code returned belongs to a finished run.
    if (dialog.isVisible()) dialog.reject();
    return dialog.result() == QDialog::Rejected ? int(ui::IDCANCEL) : dialog.result();
  };
}

using testing::Click;

// Each test gets a new control and a new prompt handler, while the settings store is shared
// through ModuleSettings(). Member order matters: the application must exist before the host
// widget, and the site takes the host's address. Destruction runs backwards, so the prompt is
// unregistered first and the control goes before the site and the window it was given.
class EncoderControl : public ::testing::Test {
 protected:
  void SetUp() override {
    host.resize(400, 300);
    host.show();
    ASSERT_EQ(ctrl->SetClientSite(&site), S_OK);
    ASSERT_EQ(ctrl->HostWindow(), &host);
  }

  // A DRO as AddDRO places it, reading the module's settings.
  widgets::LedDisplay* AddDro(int32_t source, int32_t mode) {
    // The block is handed over before Create, and SelectSource comes after both the source and the
    // mode are set, so the field it picks belongs to those values. The widget then joins the
    // control's list, which is how SetupUnits and CalibrateEncoders reach it later.
    auto* dro = new widgets::LedDisplay(ModuleSettings());
    dro->SetEngineBlock(ctrl->EngineBlockData());
    EXPECT_TRUE(dro->Create(ctrl->HostWindow(), QRect(10, 10, 200, 40), 1024));
    dro->SetSource(source);
    dro->SetDisplayMode(mode);
    dro->SelectSource();
    ctrl->AppendWidget(dro);
    return dro;
  }
  static std::string Shown(widgets::LedDisplay* dro) {
    // The test refreshes by hand rather than waiting for a timer, so the text reflects the block
    // and the calibrations as they are at this call.
    dro->Refresh();
    return dro->Digits()->Text();
  }
  // The bytes are copied, so a snapshot stays as it was while the block changes. Comparing two
  // whole snapshots also catches a write that landed outside the field a test is about.
  std::vector<uint8_t> Snapshot() {
    const uint8_t* b = ctrl->EngineBlockData();
    return std::vector<uint8_t>(b, b + engine::kEngineBlockSize);
  }

  QApplication& app = testing::App();
  QWidget host;
  FakeSite site{&host, /*inPlace=*/false};
  ComPtr<CQuarnocxCtrl> ctrl = NewControl();
  ScriptedPrompt prompt;
  settings::SettingsStore& store = ModuleSettings();
};

TEST_F(EncoderControl, SetupUnitsRereadsTheUnitsAndEveryDroShowsTheNewScale) {
  store.WriteInt("Units", 0);
  store.WriteString("Steps[0]", "1000");
  // Of the DRO kind but no LedDisplay: passed over, not cast blindly.
  ctrl->AppendWidget(new DummyWidget(widgets::PanelWidget::Kind::Dro, "not a LedDisplay", nullptr));
  widgets::LedDisplay* mm = AddDro(0, widgets::kDroMillimetres);
  widgets::LedDisplay* inches = AddDro(0, widgets::kDroInches);
  // With 1000 steps per mm, 25400 steps are 25.4 mm, which is exactly 1 inch. The two DROs
  // therefore show one position in two scales.
  ctrl->Block().SetI32(engine::AxisField(0, engine::axis::kPosition), 25400);
  EXPECT_EQ(Shown(mm), "  25.4000");
  EXPECT_EQ(Shown(inches), "   1.0000");

  // This runs inside SetupUnits. Units is 0 in the store, so radio button 1231 must start out
  // checked; clicking 1232 picks the other unit and button 1 accepts the dialog.
  prompt.onModal = Answer([](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Set Default Units for Setup");
    EXPECT_EQ(dialog.parentWidget(), nullptr);
    EXPECT_TRUE(ui::FindControl<QRadioButton>(&dialog, 1231)->isChecked());
    Click(dialog, 1232);
    Click(dialog, 1);
  });
  ctrl->SetupUnits();
  ASSERT_EQ(prompt.modalTitles.size(), 1u);
  // The store and the control are checked apart: a control that kept its old value after the
  // dialog would still pass the first of these checks.
  EXPECT_EQ(store.GetInt("Units", -1), 1);
  EXPECT_EQ(ctrl->Units(), 1);
  EXPECT_EQ(ctrl->EncoderCalibration(0), 1000.5) << "calibrations reloaded with their default";

  // The steps now count per inch; the still value shows in the new scale.
  EXPECT_EQ(Shown(mm), " 645.1600");
  // The same 25400 steps at 1000 per inch are 25.4 inches, and 25.4 times 25.4 gives the 645.16 mm
  // on the other DRO.
  EXPECT_EQ(Shown(inches), "  25.4000");
  // A changed position must use the new scale too: 2540 steps are 2.54 inches, or 64.516 mm.
  ctrl->Block().SetI32(engine::AxisField(0, engine::axis::kPosition), 2540);
  EXPECT_EQ(Shown(mm), "  64.5160");
  EXPECT_EQ(Shown(inches), "   2.5400");
}

TEST_F(EncoderControl, CalibrateEncodersReloadsTheCalibrationsForTheDrosAndTheConversions) {
  store.WriteInt("Units", 0);
  widgets::LedDisplay* dro = AddDro(widgets::kDroFirstEncoder, widgets::kDroMillimetres);
  ctrl->EncoderSetABSCount(0, 2001);
  EXPECT_EQ(Shown(dro), "   2.0000") << "no Enc0Cal: 1000.5 counts per unit";

  prompt.onModal = Answer([](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Dialog");
    auto* edit = ui::FindControl<QLineEdit>(&dialog, 201);
    ASSERT_NE(edit, nullptr);
    // The dialog offers 1 for a missing key while the control itself works with 1000.5. Accepting
    // the dialog therefore changes an encoder whose field nobody touched, as Enc1Cal shows below.
    EXPECT_EQ(edit->text(), "1") << "the dialog's own default";
    edit->setText("100");
    // The store keeps this as 1234.5679, and the control reloads that shortened text, not the
    // number as typed.
    ui::FindControl<QLineEdit>(&dialog, 203)->setText("1234.56789012");
    Click(dialog, 1);
  });
  ctrl->CalibrateEncoders();
  EXPECT_EQ(store.GetString("Enc0Cal", ""), "100.");
  EXPECT_EQ(store.GetString("Enc1Cal", ""), "1.");
  EXPECT_EQ(store.GetString("Enc2Cal", ""), "1234.5679");
  EXPECT_EQ(ctrl->EncoderCalibration(0), 100.0);
  EXPECT_EQ(ctrl->EncoderCalibration(1), 1.0);
  EXPECT_DOUBLE_EQ(ctrl->EncoderCalibration(2), 1234.5679);

  // Units is 0, so the new calibration means 100 counts per mm: 5080 counts are 50.8 mm, or 2
  // inches.
  ctrl->EncoderSetABSCount(0, 5080);
  EXPECT_EQ(Shown(dro), "  50.8000");
  EXPECT_DOUBLE_EQ(ctrl->EncoderGetABSmms(0), 50.8);
  EXPECT_DOUBLE_EQ(ctrl->EncoderGetABSinches(0), 2.0);
}

TEST_F(EncoderControl, ACancelledDialogWritesNothingButTheControlStillRereads) {
  store.WriteInt("Units", 1);
  store.WriteString("Enc1Cal", "250");
  // Taken after the two writes above, so the comparison at the end covers the whole file and would
  // show an added key as well as a changed one.
  const std::string before = test::ReadFile(store.FilePath());
  // One handler serves both dialogs, so each control is looked up and skipped where the dialog
  // lacks it. Both edits differ from the stored values, 9 against 250 and the other unit against
  // 1, so a write despite the cancel would change the file.
  prompt.onModal = Answer([](QDialog& dialog) {
    if (auto* edit = ui::FindControl<QLineEdit>(&dialog, 202)) edit->setText("9");
    if (auto* mm = ui::FindControl<QRadioButton>(&dialog, 1231)) mm->click();
    dialog.reject();
  });
  ctrl->SetupUnits();
  ctrl->CalibrateEncoders();
  EXPECT_EQ(prompt.modalTitles, (std::vector<QString>{"Set Default Units for Setup", "Dialog"}));
  QFile f(QString::fromStdString(store.FilePath()));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().toStdString(), before);
  EXPECT_EQ(ctrl->Units(), 1);
  EXPECT_EQ(ctrl->EncoderCalibration(0), 1000.5);
  // The key was written after the control had been created, so 250 can only come from the reread
  // that follows a cancelled dialog. Encoder 0 has no key and keeps the default.
  EXPECT_EQ(ctrl->EncoderCalibration(1), 250.0);
}

TEST_F(EncoderControl, ConversionsUseTheStoredCalibrationsFromCreationOn) {
  // These keys are written before `fresh` is created, because the point is what creation itself
  // loads. The fixture's own control already existed by then and would prove nothing.
  store.WriteInt("Units", 1);
  store.WriteString("Enc0Cal", "1000");
  store.WriteString("Enc2Cal", "100");
  // No InitEngine (and no driver to find): the control has only been created.
  ComPtr<CQuarnocxCtrl> fresh = NewControl();
  fresh->EncoderSetABSCount(0, 1000);
  // Units is 1, so calibrations count per inch: 2540 counts at 100 per inch are 25.4 inches. With
  // encoder 0's 1000 the answer would be 2.54.
  fresh->EncoderSetINCCount(2, 2540);
  EXPECT_DOUBLE_EQ(fresh->EncoderGetABSinches(0), 1.0);
  EXPECT_DOUBLE_EQ(fresh->EncoderGetABSmms(0), 25.4);
  EXPECT_DOUBLE_EQ(fresh->EncoderGetINCinches(2), 25.4) << "encoder 2 with its own calibration";
  fresh->EncoderSetABSCount(1, 2001);
  EXPECT_DOUBLE_EQ(fresh->EncoderGetABSinches(1), 2.0) << "no Enc1Cal: its default, 1000.5";
}

TEST_F(EncoderControl, OutOfRangeNumbersLeaveTheBlockAloneAndReadZero) {
  // Values other than zero are put in place first, so that a bad number wrongly redirected to
  // encoder 0 would show in the snapshot or in a reading.
  ctrl->EncoderSetABSCount(0, 500);
  ctrl->EncoderSetMemory(0, 15, 7);
  const std::vector<uint8_t> before = Snapshot();
  // Encoders run from 0 to 2. The list takes the neighbours on both sides and the two ends of
  // int16_t; the loops below do the like for memories 0 to 15 and axes 0 to 6.
  for (int16_t e : {int16_t(-1), int16_t(3), int16_t(-32768), int16_t(32767)}) {
    ctrl->EncoderSetABSCount(e, 1);
    ctrl->EncoderSetINCCount(e, 1);
    ctrl->EncoderZeroABS(e);
    ctrl->EncoderZeroINC(e);
    ctrl->EncoderSetColor(e, 1);
    ctrl->EncoderSetMemory(e, 0, 1);
    ctrl->EncoderUseMemory(e, 0);
    EXPECT_EQ(ctrl->EncoderGetABS(e), 0) << e;
    EXPECT_EQ(ctrl->EncoderGetINC(e), 0) << e;
    EXPECT_EQ(ctrl->EncoderGetActiveMemory(e), 0) << e;
    EXPECT_EQ(ctrl->EncoderGetABSmms(e), 0.0) << e;
    EXPECT_EQ(ctrl->EncoderGetINCinches(e), 0.0) << e;
  }
  for (int16_t m : {int16_t(-1), int16_t(16), int16_t(32767)}) {
    ctrl->EncoderSetMemory(0, m, 1);
    ctrl->EncoderUseMemory(0, m);
  }
  for (int16_t a : {int16_t(-1), int16_t(7), int16_t(-32768)}) ctrl->AxisChangeColor(a, 0x123456);
  EXPECT_TRUE(Snapshot() == before);

  // An active number the driver or a host put beyond the memories subtracts nothing.
  ctrl->Block().SetI32(engine::EncoderField(0, engine::encoder::kActiveMemory), 16);
  EXPECT_EQ(ctrl->EncoderGetABS(0), 500);
  // Memory 15 is the highest valid one and still holds the 7 stored at the start, so the reading
  // becomes 500 - 7 = 493.
  ctrl->EncoderUseMemory(0, 15);
  EXPECT_EQ(ctrl->EncoderGetABS(0), 493);
}

TEST_F(EncoderControl, PresetAndReadByDispatchId) {
  // Arguments are listed in the order the method declares them, for example encoder, memory,
  // value. The id is printed with a failure because every call shares this one line.
  auto call = [&](DISPID id, std::vector<Variant> args) {
    DispParams params{std::move(args)};
    Variant result;
    EXPECT_EQ(ctrl->Invoke(id, DISPATCH_METHOD, params, &result, nullptr), S_OK) << id;
    return result;
  };
  call(dispidCalibrateEncoders, {});  // cancelled: loads the default calibrations
  call(dispidEncoderSetINCCount, {Variant::I2(1), Variant::I4(-1234)});
  call(dispidEncoderSetMemory, {Variant::I2(1), Variant::I2(2), Variant::I4(100)});
  call(dispidEncoderUseMemory, {Variant::I2(1), Variant::I2(2)});
  call(dispidAxisChangeColor, {Variant::I2(6), Variant::I4(0x00FF00FF)});

  const Variant count = call(dispidEncoderGetINC, {Variant::I2(1)});
  // The type is asserted before the value is taken out, because scripts see the returned type as
  // well as the number.
  ASSERT_EQ(count.Type(), VT_I4);
  EXPECT_EQ(count.AsI4(), -1334);
  const Variant active = call(dispidEncoderGetActiveMemory, {Variant::I2(1)});
  ASSERT_EQ(active.Type(), VT_I2);
  EXPECT_EQ(active.AsI2(), 2);
  const Variant mm = call(dispidEncoderGetINCmms, {Variant::I2(1)});
  ASSERT_EQ(mm.Type(), VT_R8);
  // The reading is the count less the active memory, -1234 - 100 = -1334, divided by the default
  // 1000.5 counts per unit.
  EXPECT_DOUBLE_EQ(mm.AsR8(), -1334 / 1000.5);
  // The subtraction happens on reading only; the stored count is still the -1234 that was set.
  EXPECT_EQ(ctrl->Block().I32(engine::EncoderField(1, engine::encoder::kInc)), -1234);
  EXPECT_EQ(ctrl->Block().U32(engine::AxisField(6, engine::axis::kColor)), 0x00FF00FFu);
}

// Every encoder and colour id reaches its own method with its own arguments:
// each writer changes exactly its field, each reader gives a value no other
// reader gives.
TEST_F(EncoderControl, EachDispatchIdReachesItsMethod) {
  // The three calibrations differ, so a conversion that used another encoder's value would give a
  // different number.
  store.WriteInt("Units", 0);
  store.WriteString("Enc0Cal", "1");
  store.WriteString("Enc1Cal", "2");
  store.WriteString("Enc2Cal", "4");
  ctrl->CalibrateEncoders();  // cancelled: loads the calibrations above
  const engine::EngineBlock b = ctrl->Block();
  auto invoke = [&](DISPID id, std::vector<Variant> args) {
    DispParams params{std::move(args)};
    Variant result;
    EXPECT_EQ(ctrl->Invoke(id, DISPATCH_METHOD, params, &result, nullptr), S_OK) << id;
    return result;
  };

  // `before` is written to the field first, which gives the two zeroing calls a 9 to clear.
  // `after` is the raw 32-bit pattern, so -5 appears as 0xFFFFFFFB.
  struct Writer {
    DISPID id;
    std::vector<Variant> args;
    size_t offset;
    uint32_t before, after;
  };
  const Writer writers[] = {
      {dispidAxisChangeColor,
       {Variant::I2(3), Variant::I4(0x112233)},
       engine::AxisField(3, engine::axis::kColor),
       0,
       0x112233},
      {dispidEncoderSetABSCount,
       {Variant::I2(2), Variant::I4(77)},
       engine::EncoderField(2, engine::encoder::kAbs),
       0,
       77},
      {dispidEncoderSetINCCount,
       {Variant::I2(2), Variant::I4(-5)},
       engine::EncoderField(2, engine::encoder::kInc),
       0,
       0xFFFFFFFB},
      {dispidEncoderSetColor,
       {Variant::I2(1), Variant::I4(0x445566)},
       engine::EncoderField(1, engine::encoder::kColor),
       0,
       0x445566},
      {dispidEncoderZeroABS, {Variant::I2(1)}, engine::EncoderField(1, engine::encoder::kAbs), 9, 0},
      {dispidEncoderZeroINC, {Variant::I2(1)}, engine::EncoderField(1, engine::encoder::kInc), 9, 0},
      {dispidEncoderSetMemory,
       {Variant::I2(2), Variant::I2(4), Variant::I4(1000)},
       engine::EncoderMemory(2, 4),
       0,
       1000},
      {dispidEncoderUseMemory,
       {Variant::I2(2), Variant::I2(4)},
       engine::EncoderField(2, engine::encoder::kActiveMemory),
       0,
       4},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.id);
    b.SetU32(w.offset, w.before);
    // The expectation is the whole block with just these four bytes replaced, so a method that
    // also touched a neighbouring field fails here.
    std::vector<uint8_t> expected = Snapshot();
    std::memcpy(expected.data() + w.offset, &w.after, 4);
    invoke(w.id, w.args);
    EXPECT_TRUE(Snapshot() == expected);
  }

  // Encoder 3: ABS 5000, INC -3000, memory 4 (1000) active, 4 counts per mm.
  b.SetI32(engine::EncoderField(2, engine::encoder::kAbs), 5000);
  // The readers depend on the loop above, whose last two rows left memory 4 of this encoder at
  // 1000 and active. The readings are thus 5000 - 1000 = 4000 and -3000 - 1000 = -4000.
  b.SetI32(engine::EncoderField(2, engine::encoder::kInc), -3000);
  struct Reader {
    DISPID id;
    uint16_t type;
    double value;
  };
  // At 4 counts per mm, 4000 counts are 1000 mm, and an inch is 4 * 25.4 = 101.6 counts. The
  // opposite signs of ABS and INC keep their readers apart.
  const Reader readers[] = {
      {dispidEncoderGetABS, VT_I4, 4000},
      {dispidEncoderGetINC, VT_I4, -4000},
      {dispidEncoderGetActiveMemory, VT_I2, 4},
      {dispidEncoderGetABSmms, VT_R8, 1000},
      {dispidEncoderGetINCmms, VT_R8, -1000},
      {dispidEncoderGetABSinches, VT_R8, 4000 / (4 * 25.4)},
      {dispidEncoderGetINCinches, VT_R8, -4000 / (4 * 25.4)},
  };
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.id);
    const Variant v = invoke(r.id, {Variant::I2(2)});
    ASSERT_EQ(v.Type(), r.type);
    if (r.type == VT_I4) {
      EXPECT_EQ(v.AsI4(), int32_t(r.value));
    }
    if (r.type == VT_I2) {
      EXPECT_EQ(v.AsI2(), int16_t(r.value));
    }
    if (r.type == VT_R8) {
      EXPECT_DOUBLE_EQ(v.AsR8(), r.value);
    }
  }
}

}  // namespace
}  // namespace quarn::control
