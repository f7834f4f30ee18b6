#pragma once
// Dialog data exchange. A dialog keeps each edited value in a member and
// moves all of them to or from its controls in one DoDataExchange(bool save):
//
//   bool MyDialog::DoDataExchange(bool save) {
//     quarn::ui::DataExchange dx(this, save);
//     dx.Check(1039, port1On_);
//     dx.Text(1236, pulseUs_, 1, 14);
//     return dx.ok();
//   }
//
// Controls are found by their control id under the dialog. When a value read
// from a control fails its check, the operator gets the message for it, the
// focus goes back to that control, and every later binding of the same
// transfer is skipped, so the members from that field on keep their values.
#include <cstdint>
#include <initializer_list>
#include <optional>

#include <QString>
#include <QStringView>
#include <QWidget>

namespace quarn::ui {

// The operator's messages for a field that does not hold what it must.
inline constexpr char kMsgEnterInteger[] = "Please enter an integer.";
inline constexpr char kMsgEnterIntegerBetween[] = "Please enter an integer between %1 and %2.";
inline constexpr char kMsgEnterNumber[] = "Please enter a number.";
inline constexpr char kMsgEnterNumberBetween[] = "Please enter a number between %1 and %2.";
inline constexpr char kMsgEnterNumberAboveZeroAtMost[] = "Please enter a number above 0 and at most %1.";

// Text of an integer field: blanks or tabs around an optional sign and
// decimal digits. Nothing else, and nothing outside 32 bits.
std::optional<int32_t> ParseDialogInt(QStringView text);
// Text of a real field: blanks or tabs around a decimal number (optional
// sign, digits, optional point and digits, optional exponent). Independent of
// the locale; infinities, NaN and values beyond double range are refused.
std::optional<double> ParseDialogReal(QStringView text);
// A real as an edit field shows it: general notation, up to 15 significant
// digits, independent of the locale.
QString FormatDialogReal(double value);

// Text of a hexadecimal field: blanks or tabs around an optional "0x" and
// one to eight hexadecimal digits, within 32 bits and not negative.
std::optional<int32_t> ParseDialogHex(QStringView text);
// "0x3bc": the form the port address lists show.
QString FormatDialogHex(int32_t value);

QString IntRangeMessage(int32_t min, int32_t max);
// The same message with the bounds as a hexadecimal field shows them.
QString HexRangeMessage(int32_t min, int32_t max);
QString RealRangeMessage(double min, double max);

class DataExchange {
 public:
  // `dialog` is searched for the controls; `save` reads the controls into
  // the members, otherwise the members are shown in the controls.
  DataExchange(QWidget* dialog, bool save);

  bool save() const { return save_; }
  // False once a binding has failed.
  bool ok() const { return !failed_; }

  // Check box (two or three states): 0 unchecked, 1 checked, 2 indeterminate.
  void Check(int id, int32_t& value);
  // A group of radio buttons given in order: the index of the checked one,
  // -1 when none is. Showing an index outside the group checks none.
  void Radio(std::initializer_list<int> ids, int32_t& value);
  // Selection index of a list (QComboBox), -1 for none. Showing an index
  // with no entry leaves the list without a selection.
  void ComboIndex(int id, int32_t& index);
  // Position of a slider (QAbstractSlider).
  void Slider(int id, int32_t& position);

  // Edit fields (QLineEdit) and, for text, labels and buttons too. Showing
  // leaves a control whose text would not change untouched, so its change
  // handlers do not run for nothing.
  void Text(int id, QString& value);
  void Text(int id, int32_t& value);
  void Text(int id, double& value);
  // The same with a range that the value read must lie in (inclusive).
  void Text(int id, int32_t& value, int32_t min, int32_t max);
  void Text(int id, double& value, double min, double max);
  // A hexadecimal field for a value from `min` to `max`: shown empty while
  // the value is outside; text that is not such a value gets the range
  // message.
  void HexText(int id, int32_t& value, int32_t min, int32_t max);

  // Binds a member pointer to the control itself (no value moves).
  template <class T>
  void Control(int id, T*& control) {
    if (!control) control = qobject_cast<T*>(Find(id));
  }

  // Reports a failed field: the message through the prompt service, the
  // focus back to control `id` (its text selected), and the transfer stops.
  void Fail(int id, const QString& message);

 private:
  QWidget* Find(int id) const;
  bool Skip() const { return failed_; }

  QWidget* dialog_;
  bool save_;
  bool failed_ = false;
};

}  // namespace quarn::ui
