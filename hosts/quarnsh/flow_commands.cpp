// wait, echo, help, quit.
#include <limits>
#include <ostream>

#include "hosts/quarnsh/event_wait.h"
#include "hosts/quarnsh/session.h"
#include "hosts/quarnsh/values.h"

namespace quarn::quarnsh {

namespace {

void Wait(Words args) {
  // The upper bound is the largest int32_t, so the cast below loses nothing.
  Result<int64_t> ms = ParseIntegerIn(args[0], 0, std::numeric_limits<int32_t>::max(), "wait time");
  if (!ms) throw ScriptError(ms.error());
  WaitMilliseconds(int32_t(*ms));
}

void Echo(Session& s, Words args) {
  std::string line;
  // The space goes before each word but the first: "a" and "b" give "a b". Without words an empty
  // line is printed.
  for (size_t i = 0; i < args.size(); ++i) line += (i ? " " : "") + args[i];
  s.Out() << line << "\n";
}

void Help(Session& s) {
  for (const std::string& name : s.Commands().Names()) s.Out() << s.Commands().Find(name)->usage << "\n";
}

}  // namespace

// Most handlers capture the session by reference, so it must outlive the table that holds them.
void AddFlowCommands(Session& s) {
  CommandTable& t = s.Commands();
  t.Add({"wait", "wait <ms>", 1, 1, [](Words a) { Wait(a); }});
  t.Add({"echo", "echo [text...]", 0, kAnyCount, [&s](Words a) { Echo(s, a); }});
  t.Add({"help", "help", 0, 0, [&s](Words) { Help(s); }});
  t.Add({"quit", "quit", 0, 0, [&s](Words) { s.Runner().RequestQuit(); }});
}

}  // namespace quarn::quarnsh
