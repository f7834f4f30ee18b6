/*
 * Splits script lines into words and quotes text for output; the two are not exact inverses, since
 * Quote writes a newline as \n, which Tokenize reads back as a backslash and an n.
 */
#include "hosts/quarnsh/script_syntax.h"

namespace quarn::quarnsh {

Result<std::vector<std::string>> Tokenize(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  // Tells an empty word from no word: "" sets this while word stays empty, so an empty string is
  // still pushed.
  bool inWord = false;
  size_t i = 0;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < line.size()) {
    const char c = line[i];
    if (blank(c)) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      ++i;
    } else if (c == '#' && !inWord) {
      break;
    } else if (c == '"') {
      inWord = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char q = line[i];
        if (q == '"') {
          closed = true;
          ++i;
          break;
        }
        if (q == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          word += line[i + 1];
          i += 2;
          continue;
        }
        word += q;
        ++i;
      }
      if (!closed) return Error{"unterminated quote"};
    } else {
      inWord = true;
      word += c;
      ++i;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace quarn::quarnsh
