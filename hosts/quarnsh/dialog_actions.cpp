/*
 * Turns the words of a script line into a list of dialog actions, and an action back into script
 * text. ParseDialogActions walks the words from left to right: a verb table says how many operands
 * follow, and these are checked and stored in the action's general-purpose fields. Keyboard,
 * slider and wait operands have their own helpers for parsing and for describing. Nothing is done
 * to a dialog here, and one bad word fails the whole list, so the caller never gets a partial one.
 */
#include "hosts/quarnsh/dialog_actions.h"

#include <limits>
#include <optional>
#include <string_view>

#include "hosts/quarnsh/script_syntax.h"
#include "hosts/quarnsh/values.h"
#include "hosts/shared/key_names.h"

namespace quarn::quarnsh {

using hosts::KeyFromName;
using hosts::KeyText;

namespace {

struct Verb {
  std::string_view name;
  DialogAction::Kind kind;
  size_t operands;
};

// The operand count drives both the missing-word check and the step to the next verb, so it must
// agree with what the parsing code reads for that kind.
constexpr Verb kVerbs[] = {
    {"set", DialogAction::Set, 2}, {"check", DialogAction::Check, 2}, {"select", DialogAction::Select, 2},
    {"tab", DialogAction::Tab, 1}, {"press", DialogAction::Press, 1}, {"close", DialogAction::Close, 0},
    {"key", DialogAction::Key, 2}, {"slide", DialogAction::Slide, 2}, {"wait", DialogAction::Wait, 1},
    {"get", DialogAction::Get, 1},
};

const Verb* FindVerb(std::string_view name) {
  for (const Verb& v : kVerbs)
    if (v.name == name) return &v;
  return nullptr;
}

// Upper limit for the numbers parsed below. They arrive as int64_t but are kept in int fields, so
// this bound makes the casts lossless.
constexpr int kMaxInt = std::numeric_limits<int>::max();

// The operands of the keyboard, slider and wait actions; nothing for the others.
std::optional<std::string> ParseInputOperands(DialogAction& a, std::span<const std::string> operands) {
  // Here an empty result means success, or a kind this helper does not handle; a string is the
  // reason for failure. The operands can be indexed freely because the caller has already checked
  // their count.
  switch (a.kind) {
    case DialogAction::Key: {
      const std::optional<Qt::Key> key = KeyFromName(operands[0]);
      if (!key) return "unknown key \"" + operands[0] + "\"";
      if (operands[1] != "down" && operands[1] != "up") return "key state \"" + operands[1] + "\" is not down or up";
      // The key code is what gets used; the name is kept beside it so that DescribeInputAction can
      // write the key as the script did.
      a.number = int(*key);
      a.text = operands[0];
      a.down = operands[1] == "down";
      return std::nullopt;
    }
    case DialogAction::Slide: {
      Result<int64_t> id = ParseIntegerIn(operands[0], 0, kMaxInt, "control id");
      if (!id) return id.error();
      Result<int64_t> pos = ParseIntegerIn(operands[1], std::numeric_limits<int>::min(), kMaxInt, "slider position");
      if (!pos) return pos.error();
      a.id = int(*id);
      a.number = int(*pos);
      return std::nullopt;
    }
    case DialogAction::Wait: {
      Result<int64_t> ms = ParseIntegerIn(operands[0], 0, kMaxInt, "wait time");
      if (!ms) return ms.error();
      a.number = int(*ms);
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

std::string DescribeInputAction(const DialogAction& a) {
  switch (a.kind) {
    case DialogAction::Key: return "key " + a.text + (a.down ? " down" : " up");
    case DialogAction::Slide: return "slide " + std::to_string(a.id) + " " + std::to_string(a.number);
    case DialogAction::Wait: return "wait " + std::to_string(a.number);
    default: return {};
  }
}

}  // namespace

Result<std::vector<DialogAction>> ParseDialogActions(std::span<const std::string> words) {
  std::vector<DialogAction> out;
  size_t i = 0;
  while (i < words.size()) {
    const Verb* verb = FindVerb(words[i]);
    if (!verb) return Error{"unknown dialog action \"" + words[i] + "\""};
    // Cannot wrap below zero, because i is less than the size here. For "set 5", 2 - 0 - 1 leaves
    // 1 word where 2 are needed, so the action is refused.
    if (words.size() - i - 1 < verb->operands)
      return Error{"dialog action " + std::string(verb->name) + " needs " + std::to_string(verb->operands) +
                   (verb->operands == 1 ? " operand" : " operands")};
    const auto operand = [&](size_t k) -> const std::string& { return words[i + 1 + k]; };
    DialogAction a;
    a.kind = verb->kind;
    if (std::optional<std::string> why = ParseInputOperands(a, words.subspan(i + 1, verb->operands)))
      return Error{*why};
    // Parses the control id that these five verbs share as their first operand; the second switch
    // then handles what differs. Slide has an id too, but ParseInputOperands has already read it.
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
      default: break;
    }
    switch (verb->kind) {
      case DialogAction::Set: a.text = operand(1); break;
      case DialogAction::Check: {
        if (operand(1) != "0" && operand(1) != "1") return Error{"check state \"" + operand(1) + "\" is not 0 or 1"};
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
        // Tabs count from 1, so 0 is refused, unlike the item index of select, which starts at 0.
        Result<int64_t> pos = ParseIntegerIn(operand(0), 1, kMaxInt, "tab position");
        if (!pos) return Error{pos.error()};
        a.number = int(*pos);
        break;
      }
      default: break;
    }
    out.push_back(std::move(a));
    // Steps over the verb and its operands. In "press 1 close", i goes from 0 to 2, finds close
    // with no operands, and ends at 3.
    i += 1 + verb->operands;
  }
  return out;
}

// Numbers come out in decimal whatever the script used, so "press 0x3021" is described as "press
// 12321". Only the text of set is quoted.
std::string DescribeAction(const DialogAction& a) {
  switch (a.kind) {
    case DialogAction::Set: return "set " + std::to_string(a.id) + " " + Quote(a.text);
    case DialogAction::Check: return "check " + std::to_string(a.id) + " " + std::to_string(a.number);
    case DialogAction::Select: return "select " + std::to_string(a.id) + " " + std::to_string(a.number);
    case DialogAction::Tab: return "tab " + std::to_string(a.number);
    case DialogAction::Press: return "press " + std::to_string(a.id);
    case DialogAction::Close: return "close";
    case DialogAction::Get: return "get " + std::to_string(a.id);
    default: return DescribeInputAction(a);
  }
  return {};
}

}  // namespace quarn::quarnsh
