// The encoder pins page: its twelve fields, what it saves and in what order,
// and its place as the last page.
#include "settings/dialogs/prop_encoders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QLabel>

#include "tests/settings/dialogs/config_sheet_fixture.h"

namespace quarn::settings::test {
namespace {

using ::testing::ElementsAre;

using PropEncodersTest = ConfigSheetTest;

// All twelve fields read "0" on an empty store, so no default pin is proposed here, unlike on the
// output pins page.
TEST_F(PropEncodersTest, FreshStoreShowsZerosBesideTheRowLabels) {
  Show([&](ui::PropertySheet& sheet) {
    Tab(sheet, kEncoderPins);
    QWidget* page = sheet.GetPage(kEncoderPins);
    ASSERT_NE(qobject_cast<PropEncoders*>(page), nullptr);
    for (int id : {1163, 1164, 1165, 1166, 1167, 1168, 1169, 1170, 1171, 1172, 1173, 1174})
      EXPECT_EQ(Text(sheet, kEncoderPins, id), "0") << id;
    QStringList texts;
    for (auto* label : page->findChildren<QLabel*>()) texts << label->text();
    // Each of these labels must appear exactly once; the second channel's label below is shared by
    // the three encoders and so is counted three times.
    for (const char* text :
         {"Encoder #1          Quadrature #1", "Encoder #2          Quadrature #1", "Encoder #3          Quadrature #1",
          "Port #", "Pin #", "Encoders must be enabled on Input Signals dialog to be activated",
          "Encoder Pins may not be shared with other signals"})
      EXPECT_EQ(texts.count(text), 1) << text;
    EXPECT_EQ(texts.count("Quadrature #2"), 3);
    Press(sheet, ui::IDCANCEL);
  });
}

// One field of the first encoder's port and pin pair and one of the last encoder are typed, so a
// mix-up between ids and keys shows up in the stored values.
TEST_F(PropEncodersTest, OkOnTheActivePageWritesWhatWasTypedInItsOrder) {
  Show([&](ui::PropertySheet& sheet) {
    Tab(sheet, kEncoderPins);
    Type(sheet, kEncoderPins, 1163, "2");   // encoder 1, channel 1 port
    Type(sheet, kEncoderPins, 1165, "12");  // and pin
    Type(sheet, kEncoderPins, 1174, "-3");  // encoder 3, channel 2 pin: no range check
    Press(sheet, ui::IDOK);
  });
  // Pin is saved before port and channel A before B, whatever order the fields were filled in.
  EXPECT_THAT(PagesWritten(), ElementsAre("Encoder1PinA", "Encoder1PortA", "Encoder1PinB", "Encoder1PortB",
                                          "Encoder2PinA", "Encoder2PortA", "Encoder2PinB", "Encoder2PortB",
                                          "Encoder3PinA", "Encoder3PortA", "Encoder3PinB", "Encoder3PortB"));
  EXPECT_EQ(Stored("Encoder1PortA"), 2);
  EXPECT_EQ(Stored("Encoder1PinA"), 12);
  EXPECT_EQ(Stored("Encoder3PinB"), -3);
  // A field left alone is still written, with the 0 it showed.
  EXPECT_EQ(Stored("Encoder2PinA"), 0);
  EXPECT_FALSE(settings.Contains("Encoder1")) << "the selection belongs to the input signals page";
}

TEST_F(PropEncodersTest, LastPageAsksForBackAndFinish) {
  Show([&](ui::PropertySheet& sheet) {
    Tab(sheet, kEncoderPins);
    // Pending events are run first, so that a button request queued by the page change has been
    // handled before the flags are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet.WizardButtons(), ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
    // Going back to an earlier page must turn Finish into Next again.
    for (int page : {kInputs, kOutputs, kInputPins, kOutputPins}) {
      Tab(sheet, page);
      QCoreApplication::processEvents();
      EXPECT_EQ(sheet.WizardButtons(), ui::PSWIZB_BACK | ui::PSWIZB_NEXT) << page;
    }
    Press(sheet, ui::IDCANCEL);
  });
}

}  // namespace
}  // namespace quarn::settings::test
