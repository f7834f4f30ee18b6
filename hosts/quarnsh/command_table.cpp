/*
 * Keeps commands in a map by name and runs one line of already split words against it. Run looks
 * up the first word, checks the number of remaining words and hands them to the command's
 * function.
 */
#include "hosts/quarnsh/command_table.h"

namespace quarn::quarnsh {

void CommandTable::Add(Command command) {
  // Copied first, because the next statement moves the whole command, its name included.
  std::string name = command.name;
  commands_.insert_or_assign(std::move(name), std::move(command));
}

const Command* CommandTable::Find(std::string_view name) const {
  const auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::Names() const {
  std::vector<std::string> out;
  for (const auto& [name, command] : commands_) out.push_back(name);
  return out;
}

void CommandTable::Run(Words words) const {
  if (words.empty()) return;
  const Command* command = Find(words.front());
  if (!command) throw ScriptError("unknown command \"" + words.front() + "\"");
  const Words args = words.subspan(1);
  const std::string usage = "usage: " + command->usage;
  if (args.size() < command->minArgs || args.size() > command->maxArgs) throw ScriptError(usage);
  try {
    command->run(args);
  } catch (const UsageError&) {
    throw ScriptError(usage);
  }
}

}  // namespace quarn::quarnsh
