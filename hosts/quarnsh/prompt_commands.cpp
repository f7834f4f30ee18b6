// messages, answer: what the script says to the operator's prompts.
#include <ostream>

#include "hosts/quarnsh/dialog_actions.h"
#include "hosts/quarnsh/session.h"

namespace quarn::quarnsh {

namespace {

void Messages(Session& s, Words) {
  // Taking the list also empties it, so a second messages straight after this one prints only
  // "messages: 0".
  const std::vector<QString> messages = s.Prompts().TakeMessages();
  for (const QString& m : messages) s.Out() << "message: " << m.toStdString() << "\n";
  s.Out() << "messages: " << messages.size() << "\n";
}

void Answer(Session& s, Words args) {
  if (args[0] == "file" && args.size() == 2) {
    // The word cancel is taken as the Cancel answer, so a file of that name has to be given as a
    // path such as ./cancel.
    if (args[1] == "cancel")
      s.Prompts().QueueFile(std::nullopt);
    else
      s.Prompts().QueueFile(QString::fromStdString(args[1]));
  } else if (args[0] == "dialog" && args.size() >= 2) {
    // The caption is args[1], so the actions start at args[2]. They are all parsed before anything
    // is queued, and a bad one leaves the queue as it was.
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
  t.Add({"answer", "answer file <path>|cancel | answer dialog <caption> [action...]", 2, kAnyCount,
         [&s](Words a) { Answer(s, a); }});
}

}  // namespace quarn::quarnsh
