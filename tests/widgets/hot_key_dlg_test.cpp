// The hot-key dialog (143) on its own.
#include "widgets/hot_key_dlg.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QtTest/QTest>

#include "platform/ui/control_id.h"
#include "platform/ui/prompt.h"
#include "tests/support/modal_script.h"

namespace quarn::test {
namespace {

using widgets::HotKeyDlg;

// Escape and Enter are the hard cases, since a plain QDialog takes Escape as a reject and Enter as
// its default button. Here both must end the dialog with IDOK and hand over their own codes, 0x1B
// and 0x0D.
TEST(HotKeyDlg, TheFirstKeyEscapeAndEnterIncludedBecomesTheKey) {
  struct Row {
    Qt::Key key;
    bool toEdit;
    int32_t code;
  } rows[] = {{Qt::Key_Escape, true, 0x1B},
              {Qt::Key_Return, true, 0x0D},
              {Qt::Key_F1, false, 0x70},
              {Qt::Key_Q, true, 0x51}};
  for (const Row& r : rows) {
    ModalScript prompts;
    HotKeyDlg dlg;
    QLineEdit* edit = nullptr;
    prompts.onModal = [&](QDialog& d) {
      edit = ui::FindControl<QLineEdit>(&d, HotKeyDlg::kIdEdit);
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->text(), "Press any Key");
      // F1 goes to the dialog itself and the others to the edit box, so a key has to be caught
      // wherever the focus is.
      QTest::keyPress(r.toEdit ? static_cast<QWidget*>(edit) : &d, r.key);
      QTRY_VERIFY(!d.isVisible());
    };
    EXPECT_EQ(ui::RunModal(dlg), ui::IDOK) << r.code;
    EXPECT_EQ(dlg.Key(), r.code);
    EXPECT_EQ(edit->text(), "Press any Key") << "the edit box never gets the key";
  }
}

TEST(HotKeyDlg, AKeyWithoutACodeIsRefusedVisiblyAndTheNextOneTaken) {
  for (Qt::Key refused : {Qt::Key_Menu, Qt::Key_Meta}) {
    ModalScript prompts;
    HotKeyDlg dlg;
    prompts.onModal = [&](QDialog& d) {
      auto* edit = ui::FindControl<QLineEdit>(&d, HotKeyDlg::kIdEdit);
      ASSERT_NE(edit, nullptr);
      QTest::keyPress(edit, refused);
      // A close that was only posted would run here, before the dialog is checked to be still
      // open.
      QApplication::processEvents();
      EXPECT_TRUE(d.isVisible()) << "no key to take";
      EXPECT_EQ(edit->text(), "That key cannot be used");
      EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), edit->contentsRect().width() - 4)
          << "said in full";
      QTest::keyPress(edit, Qt::Key_Q);
      QTRY_VERIFY(!d.isVisible());
    };
    EXPECT_EQ(ui::RunModal(dlg), ui::IDOK) << refused;
    EXPECT_EQ(dlg.Key(), 0x51);
  }
}

TEST(HotKeyDlg, KeysHeldWithAltAreNotCaptured) {
  ModalScript prompts;
  HotKeyDlg dlg;
  // Alt+X must not end the dialog with IDOK or leave X's code behind; Key() stays 0, which stands
  // for no key.
  prompts.onModal = [](QDialog& d) { QTest::keyPress(&d, Qt::Key_X, Qt::AltModifier); };
  EXPECT_EQ(ui::RunModal(dlg), ui::IDCANCEL);
  EXPECT_EQ(dlg.Key(), 0);
}

}  // namespace
}  // namespace quarn::test
