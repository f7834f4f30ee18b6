/*
 * Looks up controls in a live Qt dialog by id, and tabs by position, and works them with
 * synthesised key and mouse events, click() calls and hand-emitted signals. ApplyDialogAction
 * dispatches on the action's kind to one helper, which finds its widget, checks its type, then
 * whether it is shown and enabled, and only then acts. A helper returns nullopt on success or the
 * reason as text. Events are sent rather than posted, so the dialog's handlers have run by the
 * time a helper returns; what they post in turn waits for SettleDialog.
 */
#include "hosts/quarnsh/dialog_driver.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>
#include <QTimer>

#include "hosts/quarnsh/script_syntax.h"
#include "hosts/shared/key_names.h"
#include "platform/ui/control_id.h"
#include "platform/ui/prompt.h"
#include "platform/ui/tab_strip.h"

namespace quarn::quarnsh {

using hosts::KeyFromName;
using hosts::KeyText;

namespace {

// A property sheet's Apply button.
constexpr int kIdApplyNow = 0x3021;

std::string Control(int id) { return "control " + std::to_string(id); }

// The control with this id that is shown, else the first there is: pages of
// a property sheet reuse ids, and only the page in view can be worked.
QWidget* FindShownControl(QDialog& dialog, int id) {
  // Remembers the first hidden match, so callers can answer "is not shown" instead of "no control"
  // when the id exists only on a page out of view.
  QWidget* first = nullptr;
  for (QWidget* w : dialog.findChildren<QWidget*>()) {
    if (ui::ControlId(w) != id) continue;
    if (w->isVisible()) return w;
    if (!first) first = w;
  }
  return first;
}

// An operator can only work a control that is shown and enabled.
std::optional<std::string> Refuse(const QWidget* w, int id) {
  // Tested before the enabled state, so a control that is both hidden and disabled is reported as
  // hidden. isVisible() is also false when a parent is hidden.
  if (!w->isVisible()) return Control(id) + " is not shown";
  if (!w->isEnabled()) return Control(id) + " is disabled";
  return std::nullopt;
}

// sendEvent() handles the event before it returns, which is why both events can live on the stack
// and why a press is fully processed before its release.
void SendKey(QWidget* target, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &release);
}

// `at` is in the target's own coordinates. The release names the left button as the one that
// changed but reports no button held, since it is up by then.
void Click(QWidget* target, QPoint at) {
  const QPointF local(at);
  const QPointF global(target->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

std::optional<std::string> SetText(QDialog& dialog, const DialogAction& a) {
  QWidget* w = FindShownControl(dialog, a.id);
  if (!w) return "no " + Control(a.id);
  auto* edit = qobject_cast<QLineEdit*>(w);
  // An editable combo box is typed into through its inner line edit; a combo box with a fixed list
  // leaves `edit` null and is refused.
  if (!edit)
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->isEditable()) edit = combo->lineEdit();
  if (!edit) return Control(a.id) + " is not a line edit";
  if (auto why = Refuse(edit, a.id)) return why;
  // A read-only line edit ignores typed keys, so without this check the action would seem to
  // succeed and change nothing.
  if (edit->isReadOnly()) return Control(a.id) + " is read-only";
  edit->setFocus(Qt::OtherFocusReason);
  edit->selectAll();
  const QString text = QString::fromStdString(a.text);
  if (text.isEmpty()) {
    // With no character to type, Delete removes the selected text. A field that is already empty
    // gets no key at all.
    if (!edit->text().isEmpty()) SendKey(edit, Qt::Key_Delete, {});
    return std::nullopt;
  }
  // One key per character; the first replaces the selection.
  for (qsizetype i = 0; i < text.size(); ++i) {
    QString ch = text.mid(i, 1);
    // A character beyond 16 bits takes two QChars and must arrive as one key. A letter followed by
    // an emoji has size 3 but makes two key events; the extra i++ skips the second half.
    if (text.at(i).isHighSurrogate() && i + 1 < text.size()) ch = text.mid(i++, 2);
    const QChar c = ch.at(0);
    // Qt's codes for letters and digits equal the upper-case ASCII values: "a" (97) is sent as 65,
    // "7" as 55. Anything else goes as Key_unknown, and the line edit inserts it from the event's
    // text.
    const int key = c.unicode() < 128 && c.isLetterOrNumber() ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
    SendKey(edit, key, ch);
  }
  return std::nullopt;
}

std::optional<std::string> SetCheck(QDialog& dialog, const DialogAction& a) {
  auto* button = qobject_cast<QAbstractButton*>(FindShownControl(dialog, a.id));
  // The cast gives null both for a missing control and for one of another kind; the second lookup
  // tells the two apart for the message.
  if (!button || !button->isCheckable()) {
    if (!FindShownControl(dialog, a.id)) return "no " + Control(a.id);
    return Control(a.id) + " is not a check box or radio button";
  }
  if (auto why = Refuse(button, a.id)) return why;
  // click() toggles, so it is sent only when the state differs from the one asked for. Asking for
  // 1 on a checked box triggers no handler.
  if (button->isChecked() != (a.number != 0)) button->click();
  return std::nullopt;
}

std::optional<std::string> Select(QDialog& dialog, const DialogAction& a) {
  QWidget* w = FindShownControl(dialog, a.id);
  if (!w) return "no " + Control(a.id);
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    if (auto why = Refuse(combo, a.id)) return why;
    // Items count from 0: a box of 3 takes 2 and refuses 3.
    if (a.number >= combo->count())
      return Control(a.id) + " has no item " + std::to_string(a.number) + " (" + std::to_string(combo->count()) +
             " items)";
    // What a choice from the list sends: the new index, then "activated".
    combo->setCurrentIndex(a.number);
    // setCurrentIndex() does not emit the activated signals, which Qt keeps for a user's choice.
    // They are emitted even when the item was already current, as picking it again would do.
    emit combo->activated(a.number);
    emit combo->textActivated(combo->itemText(a.number));
    return std::nullopt;
  }
  if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
    if (auto why = Refuse(view, a.id)) return why;
    // Rows are counted under the view's root index, the same parent the item is fetched from
    // below. A view without a model counts 0 rows, so item 0 is refused before the model is used.
    const int rows = view->model() ? view->model()->rowCount(view->rootIndex()) : 0;
    if (a.number >= rows)
      return Control(a.id) + " has no item " + std::to_string(a.number) + " (" + std::to_string(rows) + " items)";
    const QModelIndex index = view->model()->index(a.number, 0, view->rootIndex());
    view->setCurrentIndex(index);
    // Making an item current does not emit these; they follow in the order a mouse click on the
    // item gives, for handlers that listen to them.
    emit view->pressed(index);
    emit view->clicked(index);
    return std::nullopt;
  }
  return Control(a.id) + " is not a combo box or list";
}

// A property sheet's strip or a plain tab bar: the same calls.
template <class Bar>
std::optional<std::string> ClickTab(Bar* bar, const DialogAction& a) {
  // Tab positions count from 1, unlike the items of Select: of 3 tabs, position 3 becomes index 2
  // and position 4 is refused.
  if (a.number > bar->count())
    return "no tab at position " + std::to_string(a.number) + " (" + std::to_string(bar->count()) + " tabs)";
  const int index = a.number - 1;
  if (!bar->isVisible() || !bar->isTabVisible(index)) return "tab " + std::to_string(a.number) + " is not shown";
  if (!bar->isEnabled() || !bar->isTabEnabled(index)) return "tab " + std::to_string(a.number) + " is disabled";
  // A real click, so the sheet can refuse to leave the current page.
  Click(bar, bar->tabRect(index).center());
  return std::nullopt;
}

// Tabs are addressed by position alone and a.id is not read. The first strip found anywhere in the
// dialog is taken, and a plain tab bar only if there is no strip.
std::optional<std::string> SelectTab(QDialog& dialog, const DialogAction& a) {
  if (auto* strip = dialog.findChild<ui::TabStrip*>()) return ClickTab(strip, a);
  if (auto* bar = dialog.findChild<QTabBar*>()) return ClickTab(bar, a);
  return std::string("the dialog has no tabs");
}

// Matching by role rather than by label means that a Save button, which Qt gives the accept role,
// also answers to IDOK. Ids other than these three have no role and yield null.
QAbstractButton* StandardButton(QDialog& dialog, int id) {
  QDialogButtonBox::ButtonRole role;
  switch (id) {
    case ui::IDOK: role = QDialogButtonBox::AcceptRole; break;
    case ui::IDCANCEL: role = QDialogButtonBox::RejectRole; break;
    case kIdApplyNow: role = QDialogButtonBox::ApplyRole; break;
    default: return nullptr;
  }
  for (auto* box : dialog.findChildren<QDialogButtonBox*>())
    for (QAbstractButton* b : box->buttons())
      if (box->buttonRole(b) == role) return b;
  return nullptr;
}

std::optional<std::string> Press(QDialog& dialog, const DialogAction& a) {
  QWidget* w = FindShownControl(dialog, a.id);
  auto* button = qobject_cast<QAbstractButton*>(w);
  // Buttons of a standard button box may carry no id; OK, Cancel and Apply
  // are found by their role then.
  if (!w) button = StandardButton(dialog, a.id);
  if (!button) return w ? Control(a.id) + " is not a button" : "no " + Control(a.id);
  if (auto why = Refuse(button, a.id)) return why;
  // click() runs the connected slots before returning and may close the dialog, so nothing here
  // touches the button or dialog afterwards.
  button->click();
  return std::nullopt;
}

// A control's value as `get` shows it; nullopt for a kind without one.
std::optional<std::string> ShownValue(const QWidget* w) {
  // Checkable buttons must be caught before the text branches, or they would show their label
  // instead of their state. Push buttons that are not checkable fall through to their text.
  if (auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isCheckable()) {
    // Needs its own test because isChecked() alone does not tell a partly checked box from a fully
    // checked one.
    if (auto* box = qobject_cast<const QCheckBox*>(b); box && box->checkState() == Qt::PartiallyChecked) return "2";
    return b->isChecked() ? "1" : "0";
  }
  if (auto* s = qobject_cast<const QAbstractSlider*>(w)) return std::to_string(s->value());
  QString text;
  if (auto* e = qobject_cast<const QLineEdit*>(w))
    text = e->text();
  else if (auto* c = qobject_cast<const QComboBox*>(w))
    text = c->currentText();
  else if (auto* l = qobject_cast<const QLabel*>(w))
    text = l->text();
  else if (auto* b = qobject_cast<const QAbstractButton*>(w))
    text = b->text();
  else if (auto* g = qobject_cast<const QGroupBox*>(w))
    text = g->title();
  else
    return std::nullopt;
  return Quote(text.toStdString());
}

std::optional<std::string> Get(QDialog& dialog, const DialogAction& a, std::string* shown) {
  Result<std::string> line = DescribeDialogControl(dialog, a.id);
  if (!line) return line.error();
  // A caller may pass null for `shown`; the control is still looked up and errors are still
  // reported.
  if (shown) *shown = *line;
  return std::nullopt;
}

// The key goes where the operator's keyboard would send it: the dialog's
// focus widget, else the dialog; unhandled, it travels up to the dialog.
std::optional<std::string> PressKey(QDialog& dialog, const DialogAction& a) {
  QWidget* target = QApplication::focusWidget();
  // The application's focus may be nowhere or in another window; the dialog's own focusWidget() is
  // the child that holds focus whenever the dialog is active.
  if (!target || (target != &dialog && !dialog.isAncestorOf(target))) target = dialog.focusWidget();
  if (!target) target = &dialog;
  const auto key = Qt::Key(a.number);
  // Sends one half of a keystroke, chosen by a.down, so a script can hold a key over other actions
  // and release it later.
  QKeyEvent event(a.down ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, KeyText(key));
  QApplication::sendEvent(target, &event);
  return std::nullopt;
}

// What a drag of the slider's handle ends with: the slider redrawn at the
// new position, then the mouse button released over it.
std::optional<std::string> Slide(QDialog& dialog, const DialogAction& a) {
  QWidget* w = FindShownControl(dialog, a.id);
  if (!w) return "no " + Control(a.id);
  auto* slider = qobject_cast<QAbstractSlider*>(w);
  if (!slider) return Control(a.id) + " is not a slider";
  if (auto why = Refuse(slider, a.id)) return why;
  // Both ends are allowed: a range of 0 to 100 takes 100 and refuses 101. Qt would quietly clamp
  // an outside position, hiding the script's mistake.
  if (a.number < slider->minimum() || a.number > slider->maximum())
    return Control(a.id) + " takes positions " + std::to_string(slider->minimum()) + " to " +
           std::to_string(slider->maximum());
  slider->setSliderPosition(a.number);
  // repaint() draws at once, where update() would only queue it, so the slider's painting is done
  // before the release arrives.
  slider->repaint();
  const QPointF at(slider->rect().center());
  QMouseEvent release(QEvent::MouseButtonRelease, at, slider->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(slider, &release);
  return std::nullopt;
}

// Runs the event loop, the dialog's own among it, for a while.
std::optional<std::string> Wait(const DialogAction& a) {
  // A nested loop keeps timers, painting and posted events running while the script waits, so the
  // dialog may change or close during it.
  QEventLoop loop;
  QTimer::singleShot(a.number, &loop, &QEventLoop::quit);
  loop.exec();
  return std::nullopt;
}

}  // namespace

Result<std::string> DescribeDialogControl(QDialog& dialog, int id) {
  QWidget* w = FindShownControl(dialog, id);
  if (!w) return Error{"no " + Control(id)};
  // What a page not in view holds is nothing an operator can read.
  if (!w->isVisible()) return Error{Control(id) + " is not shown"};
  const std::optional<std::string> value = ShownValue(w);
  if (!value) return Error{Control(id) + " shows no text or state"};
  // A disabled control is still readable, so it is described as greyed instead of being refused. A
  // checked, enabled box with id 12 gives "control 12: 1 enabled".
  return Control(id) + ": " + *value + (w->isEnabled() ? " enabled" : " greyed");
}

std::optional<std::string> ApplyDialogAction(QDialog& dialog, const DialogAction& a, std::string* shown) {
  // An earlier action, such as pressing OK, may have closed the dialog. This holds for every kind,
  // even Wait and Get.
  if (!dialog.isVisible()) return std::string("the dialog is closed");
  switch (a.kind) {
    case DialogAction::Set: return SetText(dialog, a);
    case DialogAction::Check: return SetCheck(dialog, a);
    case DialogAction::Select: return Select(dialog, a);
    case DialogAction::Tab: return SelectTab(dialog, a);
    case DialogAction::Press: return Press(dialog, a);
    case DialogAction::Close: dialog.close(); return std::nullopt;
    case DialogAction::Key: return PressKey(dialog, a);
    case DialogAction::Slide: return Slide(dialog, a);
    case DialogAction::Wait: return Wait(a);
    case DialogAction::Get: return Get(dialog, a, shown);
  }
  return std::nullopt;
}

// Without arguments this delivers posted events to all receivers in the thread, not just the
// dialog. It does not wait for timers; Wait does that.
void SettleDialog() { QCoreApplication::sendPostedEvents(); }

}  // namespace quarn::quarnsh
