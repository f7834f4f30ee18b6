#pragma once
// The lexical form of a script line: words separated by blanks or tabs; a
// word that holds blanks is written in double quotes, inside which the
// escapes \" and \\ stand for " and \ (other backslashes stay). Quoted and
// bare parts next to each other make one word, so "" is an empty word. A #
// that begins a word outside quotes starts a comment to the end of the line.
#include <string>
#include <string_view>
#include <vector>

#include "hosts/quarnsh/result.h"

namespace quarn::quarnsh {

Result<std::vector<std::string>> Tokenize(std::string_view line);

// The text in double quotes for output, with " and \ escaped and newline,
// carriage return and tab written as \n, \r and \t so a result stays on its
// line.
std::string Quote(std::string_view text);

}  // namespace quarn::quarnsh
