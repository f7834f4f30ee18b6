#include "hosts/quarnsh/dialog_actions.h"

#include <limits>
#include <string_view>

#include "hosts/quarnsh/script_syntax.h"
#include "hosts/quarnsh/values.h"

namespace quarn::quarnsh {

namespace {

struct Verb {
  std::string_view name;
  DialogAction::Kind kind;
  size_t operands;
};

constexpr Verb kVerbs[] = {
    {"set", DialogAction::Set, 2},     {"check", DialogAction::Check, 2}, {"select", DialogAction::Select, 2},
    {"tab", DialogAction::Tab, 1},     {"press", DialogAction::Press, 1}, {"close", DialogAction::Close, 0},
    {"get", DialogAction::Get, 1},
};

const Verb* FindVerb(std::string_view name) {
  for (const Verb& v : kVerbs)
    if (v.name == name) return &v;
  return nullptr;
}

constexpr int kMaxInt = std::numeric_limits<int>::max();

}  // namespace

Result<std::vector<DialogAction>> ParseDialogActions(std::span<const std::string> words) {
  std::vector<DialogAction> out;
  size_t i = 0;
  while (i < words.size()) {
    const Verb* verb = FindVerb(words[i]);
    if (!verb) return Error{"unknown dialog action \"" + words[i] + "\""};
    if (words.size() - i - 1 < verb->operands)
      return Error{"dialog action " + std::string(verb->name) + " needs " + std::to_string(verb->operands) +
                   (verb->operands == 1 ? " operand" : " operands")};
    const auto operand = [&](size_t k) -> const std::string& { return words[i + 1 + k]; };
    DialogAction a;
    a.kind = verb->kind;
    switch (verb->kind) {
      case DialogAction::Set:
      case DialogAction::Check:
      case DialogAction::Select:
      case DialogAction::Press:
      case DialogAction::Get: {
        Result<int64_t> id = ParseIntegerIn(operand(0), 0, kMaxInt, "control id");
        if (!id) return Error{id.error()};
        a.id = int(*id);
        break;
      }
      default:
        break;
    }
    switch (verb->kind) {
      case DialogAction::Set:
        a.text = operand(1);
        break;
      case DialogAction::Check: {
        if (operand(1) != "0" && operand(1) != "1")
          return Error{"check state \"" + operand(1) + "\" is not 0 or 1"};
        a.number = operand(1) == "1";
        break;
      }
      case DialogAction::Select: {
        Result<int64_t> index = ParseIntegerIn(operand(1), 0, kMaxInt, "item index");
        if (!index) return Error{index.error()};
        a.number = int(*index);
        break;
      }
      case DialogAction::Tab: {
        Result<int64_t> pos = ParseIntegerIn(operand(0), 1, kMaxInt, "tab position");
        if (!pos) return Error{pos.error()};
        a.number = int(*pos);
        break;
      }
      default:
        break;
    }
    out.push_back(std::move(a));
    i += 1 + verb->operands;
  }
  return out;
}

std::string DescribeAction(const DialogAction& a) {
  switch (a.kind) {
    case DialogAction::Set: return "set " + std::to_string(a.id) + " " + Quote(a.text);
    case DialogAction::Check: return "check " + std::to_string(a.id) + " " + std::to_string(a.number);
    case DialogAction::Select: return "select " + std::to_string(a.id) + " " + std::to_string(a.number);
    case DialogAction::Tab: return "tab " + std::to_string(a.number);
    case DialogAction::Press: return "press " + std::to_string(a.id);
    case DialogAction::Close: return "close";
    case DialogAction::Get: return "get " + std::to_string(a.id);
  }
  return {};
}

}  // namespace quarn::quarnsh
