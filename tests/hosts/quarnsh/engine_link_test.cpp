// The words of `engine`: the engine named and the one line it is sent, or
// why the words cannot become one.
#include "hosts/quarnsh/engine_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarn::quarnsh {
namespace {

Result<EngineRequest> Parse(const std::vector<std::string>& words) { return ParseEngineWords(words); }

TEST(EngineWords, BecomeTheEnginesNameAndOneLine) {
  struct Case {
    std::vector<std::string> words;
    const char* name;
    const char* line;
  };
  const Case good[] = {
      {{"input", "x-limit-plus", "1"}, "engine0", "input x-limit-plus 1"},
      {{"--name", "engine1", "input", "emergency", "none"}, "engine1", "input emergency none"},
      {{"pin", "1", "10", "0"}, "engine0", "pin 1 10 0"},
      // The engine checks signals, ports, pins and values: one parser, on its side.
      {{"input", "no-such-signal", "7"}, "engine0", "input no-such-signal 7"},
  };
  for (const Case& c : good) {
    const Result<EngineRequest> r = Parse(c.words);
    ASSERT_TRUE(r.ok()) << c.line << ": " << r.error();
    EXPECT_EQ(r.value().name, c.name);
    EXPECT_EQ(r.value().line, c.line);
  }
}

TEST(EngineWords, ThatCannotBecomeOneLineAreRefused) {
  const std::string usage = std::string("usage: ") + kEngineUsage;
  struct Case {
    std::vector<std::string> words;
    std::string error;
  };
  const Case bad[] = {
      {{"input", "emergency"}, usage},
      {{"pin", "1", "10"}, usage},
      {{"input", "emergency", "1", "1"}, usage},
      {{"output", "enable-1", "1"}, usage},
      {{"--name"}, usage},
      {{"--name", "engine1"}, usage},
      {{"input", "--name", "engine1", "emergency", "1"}, usage},
      // A name picks a file in the engines directory, never a path.
      {{"--name", "../engine0", "input", "emergency", "1"}, "bad engine name \"../engine0\": a name, not a path"},
      {{"--name", "..", "input", "emergency", "1"}, "bad engine name \"..\": a name, not a path"},
      {{"--name", "", "input", "emergency", "1"}, "bad engine name \"\": a name, not a path"},
      // A quoted blank would split into two words on the engine's side.
      {{"input", "emergency 1", "0"}, "\"emergency 1\" is not one word of an engine command"},
      {{"input", "emergency", ""}, "\"\" is not one word of an engine command"},
      {{"input", "emergency", "1\n"}, "\"1\n\" is not one word of an engine command"},
  };
  for (const Case& c : bad) {
    const Result<EngineRequest> r = Parse(c.words);
    ASSERT_FALSE(r.ok()) << c.error;
    EXPECT_EQ(r.error(), c.error);
  }
}

}  // namespace
}  // namespace quarn::quarnsh
