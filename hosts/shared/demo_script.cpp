/*
 * Turns script text into DemoStep records, checking every command before anything runs.
 * ParseDemoScript cuts the text into lines, and ParseLine matches the command word, checks its
 * arguments with the small readers above it and fills one step through Step. Those readers return
 * an empty optional for bad input, and ParseLine turns that into a reason that names the word. The
 * first bad line empties the step list, so a script is taken whole or not at all. The range checks
 * matter later too: the runner indexes and narrows these numbers without checking them again.
 */
#include "hosts/shared/demo_script.h"

#include <charconv>
#include <cmath>

#include "hosts/shared/key_names.h"

namespace quarn::hosts {

namespace {

// Gives a view into the same characters, so the text must outlive it. Carriage returns count as
// blanks, which lets files with CRLF line ends parse like others.
std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The next blank-separated word, taken off `s`.
std::string_view NextWord(std::string_view& s) {
  s = Trim(s);
  size_t end = 0;
  while (end < s.size() && s[end] != ' ' && s[end] != '\t') ++end;
  const std::string_view word = s.substr(0, end);
  s.remove_prefix(end);
  return word;
}

std::optional<int32_t> Int(std::string_view word, int32_t lo, int32_t hi) {
  int32_t v = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  // The whole word must be a number: "12x" stops early at the x and is refused, as are an empty
  // word, one too large for int32_t, and a leading plus sign, which from_chars does not take.
  if (ec != std::errc() || end != word.data() + word.size() || v < lo || v > hi) return std::nullopt;
  return v;
}

// Seconds with an optional fraction, as whole milliseconds.
std::optional<int32_t> Milliseconds(std::string_view word, double lo, double hi) {
  double v = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v, std::chars_format::fixed);
  // The range test is written as a negation so that "nan", which from_chars accepts, fails it too.
  // The fixed format stops at an exponent, so "1e3" is refused for its unread rest.
  if (ec != std::errc() || end != word.data() + word.size() || !(v >= lo && v <= hi)) return std::nullopt;
  // Rounded rather than cut off, since a decimal fraction may be stored slightly too small: 2.5
  // gives 2500. The callers' range keeps the product within int32_t.
  return static_cast<int32_t>(std::lround(v * 1000.0));
}

std::optional<int32_t> Axis(std::string_view word) {
  static constexpr std::string_view kAxes = "XYZABC";
  if (word.size() != 1) return std::nullopt;
  // Clearing bit 0x20 turns an ASCII lower-case letter into its capital, so "y" finds Y and gives
  // 1.
  const size_t at = kAxes.find(static_cast<char>(word[0] & ~0x20));
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<int32_t>(at);
}

// A form's control name: a letter, then letters, digits and underscores.
bool IsName(std::string_view word) {
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The first character must be a letter, so a name can never be mistaken for the number of a
  // control id.
  if (word.empty() || word.size() > 64 || !letter(word.front())) return false;
  for (char c : word)
    if (!letter(c) && !digit(c) && c != '_') return false;
  return true;
}

// The text comes before d because only jog-pad needs the fourth number.
DemoStep Step(DemoStep::Kind kind, int32_t a = 0, int32_t b = 0, int32_t c = 0, std::string text = {}, int32_t d = 0) {
  DemoStep step;
  step.kind = kind;
  step.a = a;
  step.b = b;
  step.c = c;
  step.d = d;
  step.text = std::move(text);
  return step;
}

// One command; the reason when it is not one.
std::optional<std::string> ParseLine(std::string_view line, DemoStep& step) {
  const std::string_view command = NextWord(line);
  std::vector<std::string_view> words;
  // The words are taken from a copy, so line still holds everything after the command. menu,
  // picture and echo read it from there, keeping the blanks inside their text.
  for (std::string_view rest = line, w = NextWord(rest); !w.empty(); w = NextWord(rest)) words.push_back(w);
  // Gives the usage message when the number of words is wrong. Each command calls it before it
  // indexes words.
  const auto count = [&words](size_t n, const char* usage) -> std::optional<std::string> {
    if (words.size() != n) return std::string("usage: ") + usage;
    return std::nullopt;
  };
  const auto quoted = [](std::string_view w) { return "\"" + std::string(w) + "\""; };
  using Kind = DemoStep::Kind;
  if (command == "wait") {
    if (auto bad = count(1, "wait MS")) return bad;
    const auto ms = Int(words[0], 0, 600000);
    if (!ms) return "wait: " + quoted(words[0]) + " is not 0 to 600000 milliseconds";
    step = Step(Kind::Wait, *ms);
  } else if (command == "click") {
    if (auto bad = count(1, "click ID|NAME")) return bad;
    // A name leaves the id at 0, and an id, which starts at 1, leaves the name empty; the runner
    // chooses by the empty name.
    if (IsName(words[0])) {
      step = Step(Kind::Click, 0, 0, 0, std::string(words[0]));
    } else {
      const auto id = Int(words[0], 1, 65535);
      if (!id) return "click: " + quoted(words[0]) + " is not a control id";
      step = Step(Kind::Click, *id);
    }
  } else if (command == "click-at") {
    if (auto bad = count(2, "click-at X Y")) return bad;
    const auto x = Int(words[0], 0, 32767), y = Int(words[1], 0, 32767);
    if (!x) return "click-at: " + quoted(words[0]) + " is not 0 to 32767";
    if (!y) return "click-at: " + quoted(words[1]) + " is not 0 to 32767";
    step = Step(Kind::ClickAt, *x, *y);
  } else if (command == "jog") {
    if (auto bad = count(3, "jog AXIS SPEED SECONDS")) return bad;
    const auto axis = Axis(words[0]);
    if (!axis) return "jog: " + quoted(words[0]) + " is not one of the axes X, Y, Z, A, B, C";
    const auto speed = Int(words[1], 1, 25000);
    if (!speed) return "jog: " + quoted(words[1]) + " is not 1 to 25000 steps per second";
    const auto turn = Milliseconds(words[2], 0.1, 3600);
    if (!turn) return "jog: " + quoted(words[2]) + " is not 0.1 to 3600 seconds";
    // The seconds are already milliseconds here: "jog y 500 2.5" gives a = 1, b = 500, c = 2500.
    step = Step(Kind::Jog, *axis, *speed, *turn);
  } else if (command == "jog-pad") {
    if (auto bad = count(4, "jog-pad X Y W H")) return bad;
    std::optional<int32_t> v[4];
    for (int i = 0; i < 4; ++i) {
      // The first two numbers are a position and may be 0; the last two are a size and must be at
      // least 1.
      v[i] = Int(words[size_t(i)], i < 2 ? 0 : 1, 32767);
      if (!v[i]) return "jog-pad: " + quoted(words[size_t(i)]) + (i < 2 ? " is not 0 to 32767" : " is not 1 to 32767");
    }
    // "jog-pad 10 20 200 150" gives a = 10, b = 20, c = 200, and 150 in d, past the empty text.
    step = Step(Kind::JogPad, *v[0], *v[1], *v[2], {}, *v[3]);
  } else if (command == "mouse") {
    if (auto bad = count(3, "mouse down|move|up X Y")) return bad;
    int32_t action = 0;
    if (words[0] == "down")
      action = DemoStep::kDown;
    else if (words[0] == "move")
      action = DemoStep::kMove;
    else if (words[0] == "up")
      action = DemoStep::kUp;
    else
      return "mouse: " + quoted(words[0]) + " is not down, move or up";
    const auto x = Int(words[1], 0, 32767), y = Int(words[2], 0, 32767);
    if (!x) return "mouse: " + quoted(words[1]) + " is not 0 to 32767";
    if (!y) return "mouse: " + quoted(words[2]) + " is not 0 to 32767";
    step = Step(Kind::Mouse, action, *x, *y);
  } else if (command == "key") {
    if (auto bad = count(2, "key NAME down|up|repeat")) return bad;
    const std::optional<Qt::Key> key = KeyFromName(words[0]);
    if (!key) return "key: " + quoted(words[0]) + " is no key name";
    int32_t action = 0;
    if (words[1] == "down")
      action = DemoStep::kKeyDown;
    else if (words[1] == "up")
      action = DemoStep::kKeyUp;
    else if (words[1] == "repeat")
      action = DemoStep::kKeyRepeat;
    else
      return "key: " + quoted(words[1]) + " is not down, up or repeat";
    step = Step(Kind::Key, int32_t(*key), action);
  } else if (command == "menu") {
    std::string_view path = Trim(line);
    // The quotes are optional and are taken off only as a pair; blanks just inside them go too.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = Trim(path.substr(1, path.size() - 2));
    const size_t slash = path.find('/');
    // The first slash needs text on both sides, so "File" and "File/" are refused, while further
    // slashes are left to the menu search.
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == path.size()) return "usage: menu \"TITLE/ITEM\"";
    step = Step(Kind::Menu, 0, 0, 0, std::string(path));
  } else if (command == "print") {
    if (words.size() == 1 && words[0] == "status") {
      // -1 stands for status because 0 to 5 are the axes.
      step = Step(Kind::Print, -1);
    } else if (words.size() == 2 && words[0] == "steps") {
      const auto axis = Axis(words[1]);
      if (!axis) return "print: " + quoted(words[1]) + " is not one of the axes X, Y, Z, A, B, C";
      step = Step(Kind::Print, *axis);
    } else {
      return "usage: print status|steps AXIS";
    }
  } else if (command == "answer") {
    if (auto bad = count(0, "answer")) return bad;
    step = Step(Kind::Answer);
  } else if (command == "picture") {
    const std::string_view file = Trim(line);
    // The rest of the line is one file name, so it may contain blanks and needs no quotes.
    if (file.empty()) return "usage: picture FILE";
    step = Step(Kind::Picture, 0, 0, 0, std::string(file));
  } else if (command == "echo") {
    // No text is allowed here, and the step then prints an empty line.
    step = Step(Kind::Echo, 0, 0, 0, std::string(Trim(line)));
  } else if (command == "quit") {
    if (auto bad = count(0, "quit")) return bad;
    step = Step(Kind::Quit);
  } else {
    return "unknown command \"" + std::string(command) + "\"";
  }
  return std::nullopt;
}

}  // namespace

DemoScript ParseDemoScript(std::string_view text) {
  DemoScript script;
  int number = 0;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = Trim(text.substr(0, nl));
    // Past the newline, or to the end when the last line has none; either way text gets shorter,
    // so the loop ends.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++number;
    // A # counts only at the start of a line; in "echo a # b" it is part of the text.
    if (line.empty() || line.front() == '#') continue;
    DemoStep step;
    if (std::optional<std::string> why = ParseLine(line, step)) {
      // Drops the good steps before the bad line, so that a caller cannot run half a script.
      script.steps.clear();
      script.error = DemoScriptError{number, std::move(*why)};
      return script;
    }
    script.steps.push_back(std::move(step));
  }
  return script;
}

}  // namespace quarn::hosts
