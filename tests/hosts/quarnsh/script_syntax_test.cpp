/*
 * Checks how a script line is split into words and how a text is quoted for such a line. Tokenize
 * turns a line into words or an error, dropping comments and resolving quotes; Quote goes the
 * other way and escapes what would end or split the quoted word. The last test joins the two: a
 * quoted text must tokenize back to exactly one word, equal to the original.
 */
#include "hosts/quarnsh/script_syntax.h"

#include <gtest/gtest.h>

namespace quarn::quarnsh {
namespace {

using Words = std::vector<std::string>;

struct TokenCase {
  const char* label;
  std::string line;
  Words words;
};

TEST(Tokenize, SplitsQuotesAndComments) {
  // Inside quotes a backslash is an escape before a quote or another backslash; in C:\dir\file it
  // stays as text, so such paths need no doubling. A hash starts a comment at the start of a word,
  // not within one.
  const TokenCase cases[] = {
      {"empty line", "", {}},
      {"blanks only", "  \t ", {}},
      {"plain words", "call AddDRO 10 20", {"call", "AddDRO", "10", "20"}},
      {"tabs and repeated blanks", "block\t get  4  u8 ", {"block", "get", "4", "u8"}},
      {"quoted blanks",
       R"(answer dialog "About Quarnocx Control" press 1)",
       {"answer", "dialog", "About Quarnocx Control", "press", "1"}},
      {"leading blank kept in quotes",
       R"(x " Engine Configuration... Ports & Pins")",
       {"x", " Engine Configuration... Ports & Pins"}},
      {"escaped quote and backslash", R"(echo "say \"hi\" \\ back")", {"echo", R"(say "hi" \ back)"}},
      {"other backslashes stay", R"(echo "C:\dir\file")", {"echo", R"(C:\dir\file)"}},
      {"bare backslash stays", R"(echo a\b)", {"echo", R"(a\b)"}},
      {"empty quoted word", R"(settings set Key "")", {"settings", "set", "Key", ""}},
      {"quoted and bare parts join", R"(echo pre"fix mid"post)", {"echo", "prefix midpost"}},
      {"whole-line comment", "# a comment", {}},
      {"trailing comment", "sweep 3 # three sweeps", {"sweep", "3"}},
      {"hash inside a word is text", "echo a#b", {"echo", "a#b"}},
      {"hash inside quotes is text", R"(echo "# not a comment")", {"echo", "# not a comment"}},
      {"carriage return of a CRLF file", "quit\r", {"quit"}},
  };
  for (const TokenCase& c : cases) {
    Result<std::vector<std::string>> got = Tokenize(c.line);
    ASSERT_TRUE(got.ok()) << c.label << ": " << got.error();
    EXPECT_EQ(got.value(), c.words) << c.label;
  }
}

TEST(Tokenize, RefusesUnterminatedQuotes) {
  // In the second line the final quote is escaped, so it counts as text and the word is still open
  // at the end.
  for (const char* line : {R"(echo "open)", R"(echo "ends in escape\")", "\""}) {
    Result<std::vector<std::string>> got = Tokenize(line);
    ASSERT_FALSE(got.ok()) << line;
    EXPECT_EQ(got.error(), "unterminated quote");
  }
}

TEST(Quote, EscapesWhatWouldBreakTheLine) {
  EXPECT_EQ(Quote(""), R"("")");
  EXPECT_EQ(Quote("default.lay"), R"("default.lay")");
  EXPECT_EQ(Quote(R"(a "b" \c)"), R"("a \"b\" \\c")");
  EXPECT_EQ(Quote("one\ntwo\tthree\r"), R"("one\ntwo\tthree\r")");
}

TEST(Quote, QuotedTextTokenizesBack) {
  // The text ending in a backslash matters most: unless Quote doubles it, it would escape the
  // closing quote and leave the word open.
  for (const char* text : {"", "plain", "with blank", R"(q"uo"te)", R"(back\slash)", R"(end\)"}) {
    Result<std::vector<std::string>> got = Tokenize(Quote(text));
    ASSERT_TRUE(got.ok()) << text;
    EXPECT_EQ(got.value(), Words{text});
  }
}

}  // namespace
}  // namespace quarn::quarnsh
