/*
 * Checks the exchange of values between dialog controls and plain variables, from the text parsers
 * up to whole transfers. Tables of inputs pin down what the number parsers accept and how values
 * and range messages are written. The fixture then builds a dialog with controls tagged by id, and
 * its Exchange moves every member in one fixed order: to the controls with false, back from them
 * with true. A save stops at the first field it refuses, and the message raised lands in the
 * `prompts` object, where the tests read it.
 */
#include "platform/ui/ddx.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QWidget>

#include "platform/ui/control_id.h"
#include "tests/platform/ui/ui_test_support.h"

namespace quarn::ui {
namespace {

using test::ScriptedPrompts;

// An empty `value` means that the text must be refused.
struct IntCase {
  const char* text;
  std::optional<int32_t> value;
};

TEST(ParseDialogInt, AcceptsOnlyWholeSignedDecimals) {
  // The whole text has to be one number: "12a" and "1 2" are refused and not read as 12 or 1.
  // Leading zeros do not mean octal, so "007" is 7. The bounds are tested on both sides, with
  // 2147483647 accepted and 2147483648 refused.
  const IntCase cases[] = {
      {"0", 0},
      {"42", 42},
      {"  -17\t", -17},  // blanks and tabs around are fine
      {"+5", 5},
      {"007", 7},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},  // beyond 32 bits is refused, not clamped
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
      {"12a", std::nullopt},
      {"1 2", std::nullopt},
      {"0x10", std::nullopt},
      {"\xd9\xa3", std::nullopt},  // an Arabic-Indic digit is not a digit here
  };
  // The quotes make blank and empty inputs visible in a failure message.
  for (const auto& c : cases) EXPECT_EQ(ParseDialogInt(QString::fromUtf8(c.text)), c.value) << '"' << c.text << '"';
}

struct RealCase {
  const char* text;
  std::optional<double> value;
};

TEST(ParseDialogReal, AcceptsDecimalNumbersInAnyLocale) {
  // Digits may be missing on one side of the point but not on both, so "+.5" and "3." pass and "."
  // does not. An exponent needs at least one digit.
  const RealCase cases[] = {
      {"0", 0.0},
      {"1000.5", 1000.5},
      {" -2.25 ", -2.25},
      {"+.5", 0.5},
      {"3.", 3.0},
      {"1e3", 1000.0},
      {"1.5E-2", 0.015},
      {"", std::nullopt},
      {".", std::nullopt},
      {"1,5", std::nullopt},  // never the comma of a locale
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"1e999", std::nullopt},  // not finite
      {"0x1p3", std::nullopt},
      {"2.5x", std::nullopt},
  };
  // The comparison is exact. It holds because a correctly rounded parse of "1.5E-2" gives the same
  // double as the literal 0.015.
  for (const auto& c : cases) EXPECT_EQ(ParseDialogReal(QString::fromUtf8(c.text)), c.value) << '"' << c.text << '"';
}

TEST(FormatDialogReal, GeneralNotationWithFifteenDigits) {
  // Fifteen digits hide the binary error of short decimals: 0.1 stays "0.1", where seventeen
  // digits would give 0.10000000000000001. The price is that 1/3 is cut and does not read back as
  // the same double.
  const std::pair<double, const char*> cases[] = {
      {0.0, "0"},      {1000.0, "1000"},      {1000.5, "1000.5"}, {0.1, "0.1"}, {1.0 / 3.0, "0.333333333333333"},
      {1e20, "1e+20"}, {-2.5e-7, "-2.5e-07"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatDialogReal(value), QString::fromLatin1(text)) << text;
}

TEST(ParseDialogHex, AcceptsHexadecimalWithOrWithoutItsPrefix) {
  // Text without a prefix is still hexadecimal, so "378" is 0x378, or 888. The result is a signed
  // 32-bit value, so 7fffffff is the top and 80000000 is refused. Signs are refused, and the
  // prefix may appear only once.
  const struct {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {
      {"d010", 0xD010},
      {"0xD010", 0xD010},
      {" 0Xd010\t", 0xD010},
      {"378", 0x378},
      {"7fffffff", INT32_MAX},
      {"0", 0},
      {"80000000", std::nullopt},   // beyond 32 bits
      {"123456789", std::nullopt},  // nine digits
      {"", std::nullopt},
      {"0x", std::nullopt},
      {"-100", std::nullopt},
      {"+100", std::nullopt},
      {"0x0x1", std::nullopt},
      {"12g", std::nullopt},
      {"1 2", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDialogHex(QString::fromUtf8(c.text)), c.value) << '"' << c.text << '"';
  EXPECT_EQ(FormatDialogHex(0xD010), "0xd010");
  EXPECT_EQ(FormatDialogHex(0x3BC), "0x3bc");
}

TEST(RangeMessages, NameTheBounds) {
  EXPECT_EQ(IntRangeMessage(1, 2), "Please enter an integer between 1 and 2.");
  EXPECT_EQ(HexRangeMessage(0x100, 0xFFFF), "Please enter an integer between 0x100 and 0xffff.");
  EXPECT_EQ(RealRangeMessage(0.5, 1000), "Please enter a number between 0.5 and 1000.");
}

// A small dialog with one control of each kind.
class DdxFixture : public ::testing::Test {
 protected:
  // The exchange finds controls by these ids, so they must differ within the dialog.
  enum {
    kInt = 10,
    kRanged = 11,
    kReal = 12,
    kText = 13,
    kLabel = 14,
    kCheck = 20,
    kTri = 21,
    kCombo = 30,
    kSlider = 40,
    kRadio0 = 50,
    kRadio1 = 51,
    kRadio2 = 52
  };

  void SetUp() override {
    intEdit = Add<QLineEdit>(kInt);
    rangedEdit = Add<QLineEdit>(kRanged);
    realEdit = Add<QLineEdit>(kReal);
    textEdit = Add<QLineEdit>(kText);
    label = Add<QLabel>(kLabel);
    check = Add<QCheckBox>(kCheck);
    tri = Add<QCheckBox>(kTri);
    // A check box has no partial state until this is set, and the value 2 of `triState` stands for
    // that state.
    tri->setTristate(true);
    combo = Add<QComboBox>(kCombo);
    combo->addItems({"a", "b", "c"});
    slider = Add<QSlider>(kSlider);
    // QSlider keeps its value within the range, so a position of 0 set on it would become 1. The
    // round trip uses 250, which is inside.
    slider->setRange(1, 1000);
    // The order matters: radios[i] has to be the button that the value i of `radio` selects.
    for (int id : {kRadio0, kRadio1, kRadio2}) radios.push_back(Add<QRadioButton>(id));
  }

  // Makes a control as a child of `dialog`, which deletes it, so the fixture's pointers own
  // nothing. The id is what the exchange looks it up by.
  template <class T>
  T* Add(int id) {
    auto* w = new T(&dialog);
    SetControlId(w, id);
    return w;
  }

  // The members of the dialog and its exchange.
  int32_t intValue = 0, ranged = 0, checked = 0, triState = 0, index = 0, position = 0, radio = 0;
  double real = 0;
  QString text, labelText;

  // The order of these calls is the order of checking. After a refusal the later calls leave their
  // members alone, so a bad kInt field also keeps `checked` from being saved.
  bool Exchange(bool save) {
    DataExchange dx(&dialog, save);
    dx.Text(kInt, intValue);
    dx.Text(kRanged, ranged, 1, 2);
    dx.Text(kReal, real);
    dx.Text(kText, text);
    dx.Text(kLabel, labelText);
    dx.Check(kCheck, checked);
    dx.Check(kTri, triState);
    dx.ComboIndex(kCombo, index);
    dx.Slider(kSlider, position);
    dx.Radio({kRadio0, kRadio1, kRadio2}, radio);
    return dx.ok();
  }

  ScriptedPrompts prompts;
  QWidget dialog;
  QLineEdit *intEdit, *rangedEdit, *realEdit, *textEdit;
  QLabel* label;
  QCheckBox *check, *tri;
  QComboBox* combo;
  QSlider* slider;
  std::vector<QRadioButton*> radios;
};

TEST_F(DdxFixture, RoundTripsEveryKindOfControl) {
  intValue = -12, ranged = 2, real = 1782.4, text = "hello", labelText = "Current Axis = X";
  checked = 1, triState = 2, index = 2, position = 250, radio = 1;
  ASSERT_TRUE(Exchange(false));
  EXPECT_EQ(intEdit->text(), "-12");
  EXPECT_EQ(rangedEdit->text(), "2");
  EXPECT_EQ(realEdit->text(), "1782.4");
  EXPECT_EQ(label->text(), "Current Axis = X");
  EXPECT_TRUE(check->isChecked());
  EXPECT_EQ(tri->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(combo->currentIndex(), 2);
  EXPECT_EQ(slider->value(), 250);
  EXPECT_TRUE(radios[1]->isChecked());

  // Everything is wiped first, so the values checked below can only have come back from the
  // controls.
  intValue = ranged = checked = triState = index = position = radio = 0;
  real = 0, text.clear(), labelText.clear();
  ASSERT_TRUE(Exchange(true));
  EXPECT_EQ(intValue, -12);
  EXPECT_EQ(ranged, 2);
  // Exact equality is fair here: 1782.4 has fewer than fifteen digits, so its text reads back as
  // the same double.
  EXPECT_EQ(real, 1782.4);
  EXPECT_EQ(text, "hello");
  EXPECT_EQ(labelText, "Current Axis = X");
  EXPECT_EQ(checked, 1);
  EXPECT_EQ(triState, 2);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(position, 250);
  EXPECT_EQ(radio, 1);
  EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(DdxFixture, IndicesWithoutEntryShowNoSelection) {
  // Stored values may be anything; no entry means nothing selected.
  auto exchange = [&](bool save) {
    // Only the two index controls take part. The fixture's full exchange would stop on save at the
    // empty integer field, before it got to them.
    DataExchange dx(&dialog, save);
    dx.ComboIndex(kCombo, index);
    dx.Radio({kRadio0, kRadio1, kRadio2}, radio);
  };
  for (int32_t bad : {3, -1, -7, INT32_MAX, INT32_MIN}) {
    // A valid choice is shown first, so that the bad index has a selection to clear. This is a
    // real case for radio buttons, as Qt ignores a plain setChecked(false) on the checked button
    // of an auto-exclusive group.
    index = 1, radio = 2;
    exchange(false);
    index = bad, radio = bad;
    exchange(false);
    EXPECT_EQ(combo->currentIndex(), -1) << bad;
    for (auto* r : radios) EXPECT_FALSE(r->isChecked()) << bad;
    // Saving gives -1 whatever the bad value was: a stored 3 or -7 does not survive the round
    // trip.
    exchange(true);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(radio, -1);
  }
}

TEST_F(DdxFixture, ShowingLeavesUnchangedTextAlone) {
  intValue = 5;
  Exchange(false);
  // The spy is attached after the first show, so it counts later changes alone: none when 5 is
  // shown again, one when 5 becomes 6.
  QSignalSpy spy(intEdit, &QLineEdit::textChanged);
  Exchange(false);
  EXPECT_EQ(spy.count(), 0);
  intValue = 6;
  Exchange(false);
  EXPECT_EQ(spy.count(), 1);
}

// The texts typed into the three number fields, the id of the field that must be refused and the
// message it must give. Fields ahead of the failing one hold valid text, so the transfer gets that
// far.
struct FailCase {
  const char* name;
  int failingId;
  const char* intText;
  const char* rangedText;
  const char* realText;
  const char* message;
};

TEST_F(DdxFixture, RefusedFieldStopsTheTransferWithItsMessage) {
  const FailCase cases[] = {
      {"not an integer", kInt, "12x", "1", "1.5", "Please enter an integer."},
      {"empty integer", kInt, "", "1", "1.5", "Please enter an integer."},
      {"out of range", kRanged, "7", "3", "1.5", "Please enter an integer between 1 and 2."},
      {"below range", kRanged, "7", "0", "1.5", "Please enter an integer between 1 and 2."},
      {"not a number", kReal, "7", "2", "abc", "Please enter a number."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prompts.messages.clear();
    // No text in the table parses to -1, so a member that still holds -1 was not written.
    intValue = -1, ranged = -1, real = -1, checked = -1;
    intEdit->setText(c.intText);
    rangedEdit->setText(c.rangedText);
    realEdit->setText(c.realText);
    check->setChecked(true);

    EXPECT_FALSE(Exchange(true));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, c.message);
    EXPECT_EQ(prompts.messages[0].caption, DefaultCaption());
    EXPECT_EQ(prompts.messages[0].buttons, MB_OK);
    // focusWidget() names the child that last asked for the focus even though this dialog is never
    // shown, where hasFocus() would be false.
    EXPECT_EQ(dialog.focusWidget(), FindControlWidget(&dialog, c.failingId));
    // The refused field and all after it keep their members.
    if (c.failingId == kInt) {
      EXPECT_EQ(intValue, -1);
    }
    if (c.failingId == kRanged) {
      EXPECT_EQ(ranged, -1);
    }
    // In each case the transfer stops at the real field or before it, so neither this member nor
    // the check box after it may change.
    EXPECT_EQ(real, -1);
    EXPECT_EQ(checked, -1);
  }
}

TEST_F(DdxFixture, RealRangeIsCheckedOnSave) {
  DataExchange dx(&dialog, true);
  double v = 7;
  realEdit->setText("1500");
  dx.Text(kReal, v, 0.0, 1000.0);
  EXPECT_FALSE(dx.ok());
  EXPECT_EQ(v, 7);
  EXPECT_EQ(prompts.Texts(), std::vector<QString>{"Please enter a number between 0 and 1000."});
}

TEST_F(DdxFixture, ControlBindingFindsTheWidget) {
  QComboBox* bound = nullptr;
  QLineEdit* wrongKind = nullptr;
  DataExchange dx(&dialog, false);
  dx.Control(kCombo, bound);
  // The id exists but belongs to a combo box. The pointer must stay null and not be cast to the
  // wrong class.
  dx.Control(kCombo, wrongKind);
  EXPECT_EQ(bound, combo);
  EXPECT_EQ(wrongKind, nullptr);
}

}  // namespace
}  // namespace quarn::ui
