#include "hosts/quarnsh/script_prompts.h"

#include <ostream>
#include <utility>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

#include "hosts/quarnsh/dialog_driver.h"
#include "hosts/quarnsh/script_syntax.h"

namespace quarn::quarnsh {

ScriptPrompts::ScriptPrompts(std::ostream& out) : out_(out) {
  ui::SetPromptHandler(this);
  // A modal dialog that bypasses this service would wait for an operator
  // who is not there; it is closed and fails the script instead.
  qApp->installEventFilter(this);
}

ScriptPrompts::~ScriptPrompts() {
  qApp->removeEventFilter(this);
  // Cleared only while this object is still the handler, so one installed later stays in place.
  if (&ui::CurrentPromptHandler() == this) ui::SetPromptHandler(nullptr);
}

void ScriptPrompts::QueueMessage(int answer) { messageAnswers_.push_back(answer); }

void ScriptPrompts::QueueFile(std::optional<QString> path) { files_.push_back(std::move(path)); }

void ScriptPrompts::QueueDialog(QString caption, std::vector<DialogAction> actions) {
  dialogs_.push_back({std::move(caption), std::move(actions)});
}

std::vector<QString> ScriptPrompts::TakeMessages() { return std::exchange(messages_, {}); }

std::optional<std::string> ScriptPrompts::TakeError() { return std::exchange(error_, std::nullopt); }

void ScriptPrompts::RecordError(std::string reason) {
  // The first error wins; later ones are dropped until TakeError clears it.
  if (!error_) error_ = std::move(reason);
}

namespace {

bool HasButton(int buttons, int answer) {
  switch (buttons) {
    case ui::MB_OKCANCEL: return answer == ui::IDOK || answer == ui::IDCANCEL;
    case ui::MB_YESNO: return answer == ui::IDYES || answer == ui::IDNO;
    default: return answer == ui::IDOK;
  }
}

const char* AnswerName(int answer) {
  switch (answer) {
    case ui::IDCANCEL: return "cancel";
    case ui::IDYES: return "yes";
    case ui::IDNO: return "no";
    default: return "ok";
  }
}

}  // namespace

int ScriptPrompts::Message(const QString& text, const QString& /*caption*/, int buttons) {
  messages_.push_back(text);
  const int fallback = buttons == ui::MB_YESNO ? ui::IDYES : ui::IDOK;
  if (messageAnswers_.empty()) return fallback;
  const int answer = messageAnswers_.front();
  messageAnswers_.pop_front();
  // A script that expected another box must not have its answer bent into
  // one this box does not offer.
  if (HasButton(buttons, answer)) return answer;
  RecordError(std::string("answer message ") + AnswerName(answer) + ": the message box has no such button");
  return fallback;
}

std::optional<QString> ScriptPrompts::File(const ui::FileDialogRequest& request) {
  if (files_.empty()) {
    out_ << "dialog: " << (request.save ? "Save As" : "Open") << " (closed)" << std::endl;
    return std::nullopt;
  }
  // A copy: GCC 12 takes a moved optional<QString> here for uninitialised.
  const std::optional<QString> answer = files_.front();
  files_.pop_front();
  return answer;  // NOLINT(performance-no-automatic-move)
}

void ScriptPrompts::CloseWithCancel(QDialog& dialog, const QString& caption) {
  // reject is virtual and a dialog may override it to stay open; the qualified QDialog::done below
  // skips such overrides.
  dialog.reject();
  // A dialog that refuses Cancel would hold the script for ever.
  if (dialog.isVisible()) dialog.QDialog::done(QDialog::Rejected);
  out_ << "dialog: " << caption.toStdString() << " (closed)" << std::endl;
}

void ScriptPrompts::Answer(QDialog& dialog) {
  SettleDialog();
  // The caption as shown: a dialog may set it while it initialises.
  const QString caption = dialog.windowTitle();
  std::optional<DialogAnswer> answer;
  // The first answer with this caption is taken, not simply the front one: with A, B, A queued,
  // dialog B takes the second and leaves both A's in order. It leaves the queue before its actions
  // run, because an action may open another dialog that searches the same queue.
  for (auto it = dialogs_.begin(); it != dialogs_.end(); ++it) {
    if (it->caption == caption) {
      answer = std::move(*it);
      dialogs_.erase(it);
      break;
    }
  }
  QPointer<QDialog> guard(&dialog);
  if (answer) {
    for (const DialogAction& action : answer->actions) {
      // An action may close and delete the dialog, so the guard is tested before each one.
      if (!guard) break;
      std::string shown;
      if (std::optional<std::string> why = ApplyDialogAction(*guard, action, &shown)) {
        RecordError("dialog " + Quote(caption.toStdString()) + ": " + DescribeAction(action) + ": " + *why);
        break;
      }
      if (!shown.empty()) out_ << shown << std::endl;
      SettleDialog();
    }
  }
  if (guard && guard->isVisible()) CloseWithCancel(*guard, caption);
}

int ScriptPrompts::Modal(QDialog& dialog) {
  // Must come before exec: the Show event arrives inside it, and the filter would report a dialog
  // missing from running_.
  running_.insert(&dialog);
  QPointer<QDialog> guard(&dialog);
  // Runs inside the dialog's own loop, once it is shown.
  QTimer::singleShot(0, &dialog, [this, guard] {
    if (guard) Answer(*guard);
  });
  const int result = dialog.exec();
  running_.erase(&dialog);
  return result == QDialog::Rejected ? ui::IDCANCEL : result;
}

bool ScriptPrompts::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show) {
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (dialog && dialog->isWindow() && dialog->isModal() && !running_.count(dialog)) {
      const QString caption = dialog->windowTitle();
      RecordError("dialog " + Quote(caption.toStdString()) + " was shown past the prompt service");
      QPointer<QDialog> guard(dialog);
      // Deferred because the dialog is still in the middle of being shown. The caption is copied
      // for the report.
      QTimer::singleShot(0, dialog, [this, guard, caption] {
        if (guard && guard->isVisible()) CloseWithCancel(*guard, caption);
      });
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quarn::quarnsh
