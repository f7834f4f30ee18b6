// The about box, the property page and the string table.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "control/about_dlg.h"
#include "control/quarnocx_icon.h"
#include "control/quarnocx_ids.h"
#include "control/quarnocx_prop_page.h"
#include "control/resources.h"
#include "platform/ui/control_id.h"
#include "platform/ui/dialog_units.h"
#include "test_support.h"

namespace quarn::control {
namespace {

using namespace automation;
using testing::NewControl;
using testing::ScriptedPrompt;

// Checks the string table, the about box and the property page against fixed texts and a layout
// given in dialog units, which this helper turns into pixels so that the expectations follow the
// current unit size. The about box is examined from inside a callback that receives the live
// dialog while the control's AboutBox call is still running. The property page is built directly
// under a plain frame widget, and its class id is asked through COM interfaces.
QRect Du(int x, int y, int w, int h) { return ui::DuRect(x, y, w, h, ui::DialogUnits()); }

TEST(StringTable, HoldsTheThreeStrings) {
  EXPECT_EQ(LoadResString(1), "Quarnocx Control");
  EXPECT_EQ(LoadResString(2), "Quarnocx Property Page");
  EXPECT_EQ(LoadResString(200), "General");
  // An id without an entry gives an empty string, whether it lies just past a used one or is
  // negative.
  EXPECT_EQ(LoadResString(3), "");
  EXPECT_EQ(LoadResString(-1), "");
}

TEST(AboutBox, WorksBeforeInitEngineAndOkClosesIt) {
  ScriptedPrompt prompt;
  bool checked = false;
  // Captures checked and prompt by reference, so both must stay alive until AboutBox returns.
  prompt.onModal = [&](QDialog& dialog) {
    EXPECT_EQ(dialog.parentWidget(), nullptr);
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.size(), Du(0, 0, 260, 55).size());
    EXPECT_EQ(dialog.pos(), Du(34, 22, 0, 0).topLeft());

    auto* ok = ui::FindControl<QPushButton>(&dialog, 1);
    EXPECT_NE(ok, nullptr);
    // The ASSERT macros return void and cannot be used in a lambda that returns int, so a missing
    // button leaves by hand before it is dereferenced.
    if (!ok) return int(ui::IDCANCEL);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->geometry(), Du(221, 7, 32, 14));

    auto& about = static_cast<AboutDlg&>(dialog);
    EXPECT_EQ(about.TitleLabel()->text(), "Quarnocx Control, Version 1.0");
    EXPECT_EQ(about.TitleLabel()->geometry(), Du(40, 10, 170, 8));
    EXPECT_FALSE(about.SecondLine()->text().isEmpty());
    EXPECT_EQ(about.SecondLine()->geometry(), Du(40, 25, 170, 8));
    EXPECT_EQ(about.IconLabel()->geometry(), Du(10, 10, 20, 20));
    EXPECT_FALSE(about.IconLabel()->pixmap().isNull());
    checked = true;

    // Really modal: the OK button ends the dialog's own loop.
    QTimer::singleShot(0, ok, &QPushButton::click);
    // The click queued above runs once this loop is turning. If OK did not close the dialog, the
    // test would hang here.
    return dialog.exec();
  };
  auto ctrl = NewControl();
  ctrl->AboutBox();
  // Without this, a callback that was never called would let its expectations pass unnoticed.
  EXPECT_TRUE(checked);
  ASSERT_EQ(prompt.modalTitles.size(), 1u);
  EXPECT_EQ(prompt.modalTitles[0], "About Quarnocx Control");
}

TEST(AboutBox, IconIsDrawnAtTheAskedSize) {
  const QImage icon = QuarnocxIcon(20);
  ASSERT_EQ(icon.size(), QSize(20, 20));
  int opaque = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) opaque += qAlpha(icon.pixel(x, y)) > 0;
  // The image has 400 pixels, so more than a quarter must be at least partly visible; a blank icon
  // counts 0.
  EXPECT_GT(opaque, 100);
  EXPECT_TRUE(QuarnocxIcon(0).isNull());
  EXPECT_TRUE(QuarnocxIcon(-4).isNull());
}

TEST(PropertyPage, IsAChildPageWithItsNote) {
  testing::App();
  QWidget frame;
  QWidget* page = CQuarnocxPropPage::CreatePage(&frame);
  EXPECT_EQ(page->parentWidget(), &frame);
  EXPECT_EQ(page->size(), Du(0, 0, 250, 62).size());
  const auto labels = page->findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0]->geometry(), Du(7, 25, 229, 16));
  EXPECT_TRUE(labels[0]->text().contains("belong on this dialog"));
  EXPECT_EQ(CQuarnocxPropPage::Caption(), "General");
}

TEST(PropertyPage, AnswersItsClassId) {
  ComPtr<CQuarnocxPropPage> page(new CQuarnocxPropPage, false);
  auto persist = page.As<IPersist>();
  ASSERT_TRUE(persist);
  CLSID clsid;
  EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, MakeGuid("{CCD44AE4-17F0-49D8-B0A3-FECE3224E2BF}"));
  void* p = nullptr;
  // The page offers IPersist but not IDispatch.
  EXPECT_EQ(page->QueryInterface(IDispatch::kIID, &p), E_NOINTERFACE);
  EXPECT_EQ(persist->GetClassID(nullptr), E_POINTER);
}

}  // namespace
}  // namespace quarn::control
