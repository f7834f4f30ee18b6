#pragma once
// How a script answers the operator's prompts: message boxes are recorded
// and answered at once, with the script's queued answer or else OK (Yes for
// a Yes/No box); file dialogs and modal dialogs take the answers the script
// queued, in order. A modal dialog with no answer, or still open
// after its actions, is closed with Cancel and reported as
// "dialog: <caption> (closed)".
#include <deque>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "hosts/quarnsh/dialog_actions.h"
#include "platform/ui/prompt.h"

class QDialog;

namespace quarn::quarnsh {

class ScriptPrompts final : public QObject, public ui::PromptHandler {
 public:
  // Installs itself as the prompt handler until destroyed.
  explicit ScriptPrompts(std::ostream& out);
  ~ScriptPrompts() override;

  // ui::IDOK, IDCANCEL, IDYES or IDNO for the next message box.
  void QueueMessage(int answer);
  // nullopt answers Cancel.
  void QueueFile(std::optional<QString> path);
  void QueueDialog(QString caption, std::vector<DialogAction> actions);
  // The texts of the message boxes shown since the last call.
  std::vector<QString> TakeMessages();
  // The first error met while a dialog ran (an action that could not be
  // done, a modal dialog shown past this service), then cleared.
  std::optional<std::string> TakeError();

  int Message(const QString& text, const QString& caption, int buttons) override;
  std::optional<QString> File(const ui::FileDialogRequest& request) override;
  int Modal(QDialog& dialog) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct DialogAnswer {
    QString caption;
    std::vector<DialogAction> actions;
  };
  void Answer(QDialog& dialog);
  void CloseWithCancel(QDialog& dialog, const QString& caption);
  void RecordError(std::string reason);

  std::ostream& out_;
  std::vector<QString> messages_;
  std::deque<int> messageAnswers_;
  std::deque<std::optional<QString>> files_;
  std::deque<DialogAnswer> dialogs_;
  std::set<const QDialog*> running_;  // dialogs shown through Modal
  std::optional<std::string> error_;
};

}  // namespace quarn::quarnsh
