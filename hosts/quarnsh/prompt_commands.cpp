// messages, answer: what the script says to the operator's prompts.
#include <ostream>
#include <string_view>
#include <utility>

#include "hosts/quarnsh/dialog_actions.h"
#include "hosts/quarnsh/session.h"
#include "platform/ui/prompt.h"

namespace quarn::quarnsh {

namespace {

void Messages(Session& s, Words) {
  const std::vector<QString> messages = s.Prompts().TakeMessages();
  // The further lines of a message of several are indented under its first.
  for (const QString& m : messages) s.Out() << "message: " << m.split('\n').join("\n  ").toStdString() << "\n";
  s.Out() << "messages: " << messages.size() << "\n";
}

// The buttons a script may press in a message box.
constexpr std::pair<std::string_view, int> kMessageAnswers[] = {
    {"ok", ui::IDOK}, {"cancel", ui::IDCANCEL}, {"yes", ui::IDYES}, {"no", ui::IDNO}};

void Answer(Session& s, Words args) {
  if (args[0] == "message" && args.size() == 2) {
    for (const auto& [name, answer] : kMessageAnswers) {
      if (args[1] == name) {
        s.Prompts().QueueMessage(answer);
        return;
      }
    }
    ThrowUsage();
  } else if (args[0] == "file" && args.size() == 2) {
    if (args[1] == "cancel")
      s.Prompts().QueueFile(std::nullopt);
    else
      s.Prompts().QueueFile(QString::fromStdString(args[1]));
  } else if (args[0] == "dialog" && args.size() >= 2) {
    Result<std::vector<DialogAction>> actions = ParseDialogActions(args.subspan(2));
    if (!actions) throw ScriptError(actions.error());
    s.Prompts().QueueDialog(QString::fromStdString(args[1]), std::move(actions).value());
  } else {
    ThrowUsage();
  }
}

}  // namespace

void AddPromptCommands(Session& s) {
  CommandTable& t = s.Commands();
  t.Add({"messages", "messages", 0, 0, [&s](Words a) { Messages(s, a); }});
  t.Add({"answer", "answer message ok|cancel|yes|no | answer file <path>|cancel | answer dialog <caption> [action...]",
         2, kAnyCount, [&s](Words a) { Answer(s, a); }});
}

}  // namespace quarn::quarnsh
