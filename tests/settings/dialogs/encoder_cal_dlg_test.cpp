// The encoder calibration dialog: what it shows, what OK stores, the box
// that does not hold a number, and the ways out that store nothing.
#include "settings/dialogs/encoder_cal_dlg.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <optional>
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

// The order counts as well as the names: the write log is compared with this list as a whole, and
// index e pairs each key with the box kIdCounts[e].
const std::vector<std::string> kAllThree = {"Enc0Cal", "Enc1Cal", "Enc2Cal"};

TEST(EncoderCalDlg, HasTheTemplatesControls) {
  MemorySettings settings;
  EncoderCalDlg dialog(settings);
  EXPECT_EQ(dialog.windowTitle(), "Dialog");
  // The dialog and its first box share the id 201. The lookup below asks for a QLineEdit, so it
  // has to find the box and not the dialog.
  EXPECT_EQ(ui::ControlId(&dialog), 201);
  EXPECT_EQ(dialog.parentWidget(), nullptr);
  EXPECT_TRUE(dialog.isModal());
  EXPECT_EQ(dialog.size(), Du(0, 0, 186, 132).size());

  auto* ok = ui::FindControl<QPushButton>(&dialog, 1);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_TRUE(ok->isDefault());
  EXPECT_TRUE(dialog.rect().contains(ok->geometry()));
  QStringList labels;
  for (auto* label : dialog.findChildren<QLabel*>()) {
    labels << label->text();
    // sizeHint gives the width the text needs in the current font; a narrower label would cut it
    // off.
    EXPECT_LE(label->sizeHint().width(), label->width()) << "clipped: " << label->text().toStdString();
  }
  // The comparison covers the order in which the labels are found, and the space after each colon.
  EXPECT_EQ(labels,
            QStringList({"Encoder 1 Counts per Unit: ", "Encoder 2 Counts per Unit: ", "Encoder 3 Counts per Unit: "}));
  for (int id : {201, 202, 203}) {
    auto* edit = ui::FindControl<QLineEdit>(&dialog, id);
    ASSERT_NE(edit, nullptr) << id;
    EXPECT_TRUE(dialog.rect().contains(edit->geometry())) << id;
  }
}

// One run of opening the dialog, typing and pressing OK, with each array indexed by encoder. Where
// nothing is typed, `written` still comes from the box: a stored "1e-3" is shown as 0.001 and goes
// back as "1.e-003".
struct CalCase {
  const char* label;
  std::array<std::optional<std::string>, 3> stored;  // nullopt: key absent
  std::array<QString, 3> shown;
  std::array<QString, 3> typed;  // empty: left as shown
  std::array<std::string, 3> written;
};

TEST(EncoderCalDlg, ShowsTheStoredCountsAndOkStoresEightDigits) {
  // Stored text is read as far as it is a number, so "12x" shows 12 and OK replaces it with "12.".
  // Written text keeps its decimal point and has three exponent digits: 1234.56789012 becomes
  // 1234.5679, and 123456789012 becomes 1.2345679e+011. Spaces around a typed number are accepted.
  const CalCase cases[] = {
      {"no keys show 1 and store 1", {}, {"1", "1", "1"}, {}, {"1.", "1.", "1."}},
      {"stored values are shown in general notation",
       {"2540.5", "1e-3", "1000.5"},
       {"2540.5", "0.001", "1000.5"},
       {},
       {"2540.5", "1.e-003", "1000.5"}},
      {"text that is not a number shows 0", {"abc", std::nullopt, "12x"}, {"0", "1", "12"}, {}, {"0.", "1.", "12."}},
      {"8 significant digits",
       {},
       {"1", "1", "1"},
       {"1234.56789012", "", "-0.000123456789"},
       {"1234.5679", "1.", "-1.2345679e-004"}},
      {"a large count takes the exponent form",
       {},
       {"1", "1", "1"},
       {"", "123456789012", " 25.4 "},
       {"1.", "1.2345679e+011", "25.4"}},
  };
  for (const CalCase& c : cases) {
    SCOPED_TRACE(c.label);
    MemorySettings settings;
    for (size_t e = 0; e < 3; ++e)
      if (c.stored[e]) settings.WriteString(kAllThree[e], *c.stored[e]);
    // The setup writes are logged too, and would break both log checks below.
    settings.ClearWriteLog();
    ScriptedPrompts prompts;
    // The script runs inside RunModal, when the handler's Modal has shown the dialog, so it must
    // be set before that call.
    prompts.onModal = [&](QDialog& dialog) {
      for (size_t e = 0; e < 3; ++e) {
        const int id = EncoderCalDlg::kIdCounts[e];
        EXPECT_EQ(TextOf(dialog, id), c.shown[e]) << id;
        if (!c.typed[e].isEmpty()) Type(dialog, id, c.typed[e]);
      }
      EXPECT_TRUE(settings.WriteLog().empty()) << "nothing is written before OK";
      Press(dialog, EncoderCalDlg::kIdOk);
    };
    EncoderCalDlg dialog(settings);
    EXPECT_EQ(ui::RunModal(dialog), ui::IDOK);
    // OK writes every key once and in order, even for boxes nobody touched.
    EXPECT_EQ(settings.WriteLog(), kAllThree);
    // Raw text is compared, not numbers, so a change of format fails here even if the value stays
    // equal.
    for (size_t e = 0; e < 3; ++e) EXPECT_EQ(settings.Raw(kAllThree[e]), c.written[e]) << kAllThree[e];
    EXPECT_TRUE(prompts.messages.empty());
  }
}

// A box that is not a number is reported and keeps what was shown, and so do
// the boxes after it; all three are written anyway, and the confirmation
// reports the box again and leaves the dialog open on it.
TEST(EncoderCalDlg, ABoxThatIsNotANumberStillWritesAllThreeAndStaysOpen) {
  // Unlike CalCase, an empty `typed` clears the box, because the script types into all three
  // without a check. `refused` is the id of the box that is reported and keeps the focus.
  struct Row {
    const char* label;
    std::array<QString, 3> typed;  // empty: deleted
    std::array<std::string, 3> written;
    int refused;
  };
  // In the first row 250 is read and stored, "abc" stops the reading, and the good 300 after it is
  // lost: boxes two and three go back as the 20 and 30 they were opened with. 1e999 is refused
  // because a double ends near 1.8e308.
  const Row rows[] = {
      {"second box", {"250", "abc", "300"}, {"250.", "20.", "30."}, 202},
      {"first box empty", {"", "7", "8"}, {"10.", "20.", "30."}, 201},
      {"third box beyond double range", {"4", "5", "1e999"}, {"4.", "5.", "30."}, 203},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    MemorySettings settings;
    // The boxes start at 10, 20 and 30, all different, so a value stored under the wrong key would
    // show.
    for (size_t e = 0; e < 3; ++e) settings.WriteString(kAllThree[e], std::to_string(10 * (e + 1)));
    settings.ClearWriteLog();
    ScriptedPrompts prompts;
    // These are noted inside the script, since Modal rejects a dialog left open as soon as the
    // script returns; after RunModal it is hidden whatever OK did.
    bool stayedOpen = false;
    int focusedId = 0;
    prompts.onModal = [&](QDialog& dialog) {
      for (size_t e = 0; e < 3; ++e) Type(dialog, EncoderCalDlg::kIdCounts[e], row.typed[e]);
      Press(dialog, EncoderCalDlg::kIdOk);
      stayedOpen = dialog.isVisible();
      focusedId = ui::ControlId(dialog.focusWidget());
      // The operator's text is still there to be mended.
      EXPECT_EQ(TextOf(dialog, row.refused), row.typed[size_t(row.refused - 201)]);
    };
    EncoderCalDlg dialog(settings);
    EXPECT_EQ(ui::RunModal(dialog), QDialog::Rejected) << "closed by the script, not by OK";
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(focusedId, row.refused);
    EXPECT_EQ(settings.WriteLog(), kAllThree);
    for (size_t e = 0; e < 3; ++e) EXPECT_EQ(settings.Raw(kAllThree[e]), row.written[e]) << kAllThree[e];
    EXPECT_EQ(prompts.Texts(), std::vector<QString>(2, QStringLiteral("Please enter a number.")));
  }
}

// QDialog turns both the Escape key and closing the window into a reject. The "nonsense" in the
// second box also shows that leaving this way checks no box, as no message may appear.
TEST(EncoderCalDlg, EscapeAndTheCloseBoxWriteNothing) {
  for (bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "close box");
    MemorySettings settings;
    settings.WriteString("Enc1Cal", "55.5");
    settings.ClearWriteLog();
    ScriptedPrompts prompts;
    prompts.onModal = [&](QDialog& dialog) {
      Type(dialog, 201, "99");
      Type(dialog, 202, "nonsense");
      if (escape)
        QTest::keyClick(&dialog, Qt::Key_Escape);
      else
        dialog.close();
      // This has to be asked within the script: Modal would reject a dialog still open, and the
      // result would be Rejected either way.
      EXPECT_FALSE(dialog.isVisible());
    };
    EncoderCalDlg dialog(settings);
    EXPECT_EQ(ui::RunModal(dialog), QDialog::Rejected);
    EXPECT_TRUE(settings.WriteLog().empty());
    // One key means that leaving did not add the two absent ones with their default of 1.
    EXPECT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings.Raw("Enc1Cal"), "55.5");
    EXPECT_TRUE(prompts.messages.empty());
  }
}

}  // namespace
}  // namespace quarn::settings
