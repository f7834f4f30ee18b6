#include "platform/ui/ddx.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "platform/ui/control_id.h"
#include "platform/ui/prompt.h"

namespace quarn::ui {

namespace {

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }
// ASCII digits only: QChar::isDigit would also accept the digits of other scripts, which the
// arithmetic in ParseDialogInt cannot convert.
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

QStringView TrimBlanks(QStringView text) {
  qsizetype b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return text.mid(b, e - b);
}

// Reads or writes the text of whatever kind of control carries one.
std::optional<QString> ControlText(const QWidget* w) {
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
  if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
  return std::nullopt;
}

void SetControlText(QWidget* w, const QString& text) {
  // Untouched when equal: a change handler must not see a change that is none.
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    if (e->text() != text) e->setText(text);
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    if (l->text() != text) l->setText(text);
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    if (b->text() != text) b->setText(text);
  } else if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable()) {
    // A combo box that is not editable matches no branch and keeps its selection.
    if (c->currentText() != text) c->setEditText(text);
  }
}

// Checks or clears a button even when it is the checked one of an exclusive
// group, which Qt otherwise refuses to clear.
void ForceChecked(QAbstractButton* b, bool checked) {
  if (b->isChecked() == checked) return;
  QButtonGroup* group = b->group();
  const bool groupExclusive = group && group->exclusive();
  const bool autoExclusive = b->autoExclusive();
  // Both kinds of exclusivity are lifted for the one setChecked call and then put back as they
  // were found. While they are off, checking this button does not clear its neighbours, so the
  // caller has to set those too.
  if (groupExclusive) group->setExclusive(false);
  b->setAutoExclusive(false);
  b->setChecked(checked);
  b->setAutoExclusive(autoExclusive);
  if (groupExclusive) group->setExclusive(true);
}

}  // namespace

std::optional<int32_t> ParseDialogInt(QStringView text) {
  QStringView t = TrimBlanks(text);
  bool negative = false;
  if (!t.isEmpty() && (t[0] == u'+' || t[0] == u'-')) {
    negative = t[0] == u'-';
    t = t.mid(1);
  }
  if (t.isEmpty()) return std::nullopt;
  int64_t v = 0;
  for (QChar c : t) {
    if (!IsDigit(c)) return std::nullopt;
    v = v * 10 + (c.unicode() - u'0');
    // Stops before a long run of digits can overflow v. One more than INT32_MAX is let through
    // because the sign is applied later: "-2147483648" reaches 2147483648 here and becomes
    // INT32_MIN, while the same digits without the minus are refused by the last check.
    if (v > int64_t{INT32_MAX} + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(v);
}

std::optional<int32_t> ParseDialogHex(QStringView text) {
  QStringView t = TrimBlanks(text);
  if (t.size() > 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X')) t = t.mid(2);
  if (t.isEmpty() || t.size() > 8) return std::nullopt;
  int64_t v = 0;
  for (QChar c : t) {
    const char16_t u = c.unicode();
    int digit = -1;
    if (u >= u'0' && u <= u'9') digit = u - u'0';
    if (u >= u'a' && u <= u'f') digit = u - u'a' + 10;
    if (u >= u'A' && u <= u'F') digit = u - u'A' + 10;
    if (digit < 0) return std::nullopt;
    v = v * 16 + digit;
  }
  if (v > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(v);
}

QString FormatDialogHex(int32_t value) { return QStringLiteral("0x") + QString::number(value, 16); }

std::optional<double> ParseDialogReal(QStringView text) {
  const QStringView t = TrimBlanks(text);
  // Check the form first: from_chars alone would take "inf", "nan" and more.
  qsizetype i = 0;
  const qsizetype n = t.size();
  if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
  const qsizetype mantissaStart = i;
  int digits = 0;
  while (i < n && IsDigit(t[i])) ++i, ++digits;
  if (i < n && t[i] == u'.') {
    ++i;
    while (i < n && IsDigit(t[i])) ++i, ++digits;
  }
  // Digits may stand on either side of the point, so "5." and ".5" pass, but "." alone does not.
  if (digits == 0) return std::nullopt;
  if (i < n && (t[i] == u'e' || t[i] == u'E')) {
    ++i;
    if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
    int expDigits = 0;
    while (i < n && IsDigit(t[i])) ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != n) return std::nullopt;

  const bool negative = mantissaStart > 0 && t[0] == u'-';
  // from_chars takes no '+', so the sign is cut off here and a minus is applied at the end: "-.5"
  // is read as ".5" and returned as -0.5. Latin-1 loses nothing, since only ASCII characters got
  // past the form check.
  const std::string body = t.mid(mantissaStart).toLatin1().toStdString();
  double v = 0.0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
  // A well-formed number can still be out of range for a double, such as "1e999", and is refused
  // here.
  if (ec != std::errc() || end != body.data() + body.size() || !std::isfinite(v)) return std::nullopt;
  return negative ? -v : v;
}

QString FormatDialogReal(double value) {
  char buf[64];
  // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 shows as 0.3, not
  // 0.30000000000000004.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  if (ec != std::errc()) return {};
  return QString::fromLatin1(buf, end - buf);
}

QString IntRangeMessage(int32_t min, int32_t max) {
  return QString::fromLatin1(kMsgEnterIntegerBetween).arg(min).arg(max);
}

QString HexRangeMessage(int32_t min, int32_t max) {
  return QString::fromLatin1(kMsgEnterIntegerBetween).arg(FormatDialogHex(min), FormatDialogHex(max));
}

QString RealRangeMessage(double min, double max) {
  return QString::fromLatin1(kMsgEnterNumberBetween).arg(FormatDialogReal(min), FormatDialogReal(max));
}

DataExchange::DataExchange(QWidget* dialog, bool save) : dialog_(dialog), save_(save) {}

QWidget* DataExchange::Find(int id) const {
  QWidget* w = dialog_ ? FindControlWidget(dialog_, id) : nullptr;
  // With asserts compiled out a missing control comes back as null, so callers test the result.
  assert(w && "data exchange with a control id the dialog does not have");
  return w;
}

void DataExchange::Fail(int id, const QString& message) {
  failed_ = true;
  MessageBox(message, {}, MB_OK);
  // Looks the control up directly, not through Find, so a missing one merely skips the focus
  // change and does not trip the assert.
  if (QWidget* w = dialog_ ? FindControlWidget(dialog_, id) : nullptr) {
    w->setFocus(Qt::OtherFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
  }
}

void DataExchange::Check(int id, int32_t& value) {
  if (Skip()) return;
  auto* b = qobject_cast<QAbstractButton*>(Find(id));
  if (!b) return;
  auto* box = qobject_cast<QCheckBox*>(b);
  if (save_) {
    // Tested before isChecked(), which is also true for a partially checked box.
    if (box && box->checkState() == Qt::PartiallyChecked)
      value = 2;
    else
      value = b->isChecked() ? 1 : 0;
    return;
  }
  // The isTristate() test matters because setting PartiallyChecked would turn a two-state box into
  // a tristate one. For such a box 2 loads as unchecked, like any value other than 1.
  if (box && box->isTristate() && value == 2)
    box->setCheckState(Qt::PartiallyChecked);
  else if (box)
    box->setCheckState(value == 1 ? Qt::Checked : Qt::Unchecked);
  else
    b->setChecked(value == 1);
}

void DataExchange::Radio(std::initializer_list<int> ids, int32_t& value) {
  if (Skip()) return;
  std::vector<QAbstractButton*> buttons;
  // All the buttons are gathered before anything is changed, so one id that is not a button leaves
  // both the value and the whole group as they were.
  for (int id : ids) {
    if (auto* b = qobject_cast<QAbstractButton*>(Find(id)))
      buttons.push_back(b);
    else
      return;
  }
  if (save_) {
    // The value is the position in ids, not a control id; -1 means that none is checked.
    value = -1;
    for (size_t i = 0; i < buttons.size(); ++i) {
      if (buttons[i]->isChecked()) {
        value = static_cast<int32_t>(i);
        break;
      }
    }
    return;
  }
  // Sets every button, because ForceChecked does not clear the others. With three buttons, value 1
  // clears the first, checks the second and clears the third; -1 or 3 clears them all.
  for (size_t i = 0; i < buttons.size(); ++i) ForceChecked(buttons[i], value >= 0 && static_cast<size_t>(value) == i);
}

void DataExchange::ComboIndex(int id, int32_t& index) {
  if (Skip()) return;
  auto* c = qobject_cast<QComboBox*>(Find(id));
  if (!c) return;
  if (save_) {
    index = c->currentIndex();
    return;
  }
  // An index outside the list selects nothing: with three items, 3 becomes -1.
  c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

void DataExchange::Slider(int id, int32_t& position) {
  if (Skip()) return;
  auto* s = qobject_cast<QAbstractSlider*>(Find(id));
  if (!s) return;
  if (save_)
    position = s->value();
  else
    s->setValue(position);
}

void DataExchange::Text(int id, QString& value) {
  if (Skip()) return;
  QWidget* w = Find(id);
  if (!w) return;
  if (save_) {
    // A control that carries no text leaves the value unchanged.
    if (auto t = ControlText(w)) value = *t;
  } else {
    SetControlText(w, value);
  }
}

void DataExchange::Text(int id, int32_t& value) { Text(id, value, INT32_MIN, INT32_MAX); }

void DataExchange::Text(int id, int32_t& value, int32_t min, int32_t max) {
  if (Skip()) return;
  QWidget* w = Find(id);
  if (!w) return;
  if (!save_) {
    SetControlText(w, QString::number(value));
    return;
  }
  // A control that carries no text counts as an empty field, which does not parse and is reported.
  const std::optional<int32_t> v = ParseDialogInt(ControlText(w).value_or(QString()));
  if (!v) return Fail(id, QString::fromLatin1(kMsgEnterInteger));
  // The member keeps its old value when the field is refused.
  if (*v < min || *v > max) return Fail(id, IntRangeMessage(min, max));
  value = *v;
}

void DataExchange::HexText(int id, int32_t& value, int32_t min, int32_t max) {
  if (Skip()) return;
  QWidget* w = Find(id);
  if (!w) return;
  if (!save_) {
    SetControlText(w, value >= min && value <= max ? FormatDialogHex(value) : QString());
    return;
  }
  const std::optional<int32_t> v = ParseDialogHex(ControlText(w).value_or(QString()));
  if (!v || *v < min || *v > max) return Fail(id, HexRangeMessage(min, max));
  value = *v;
}

void DataExchange::Text(int id, double& value) {
  if (Skip()) return;
  QWidget* w = Find(id);
  if (!w) return;
  if (!save_) {
    SetControlText(w, FormatDialogReal(value));
    return;
  }
  const std::optional<double> v = ParseDialogReal(ControlText(w).value_or(QString()));
  if (!v) return Fail(id, QString::fromLatin1(kMsgEnterNumber));
  value = *v;
}

void DataExchange::Text(int id, double& value, double min, double max) {
  if (Skip()) return;
  if (!save_) return Text(id, value);
  // The inner call stores into a copy, so a number that parses but is out of range never reaches
  // value. Skip() is asked again because after a refused parse v still holds the old value, and
  // checking that against the range could bring up a second message.
  double v = value;
  Text(id, v);
  if (Skip()) return;
  if (v < min || v > max) return Fail(id, RealRangeMessage(min, max));
  value = v;
}

}  // namespace quarn::ui
