/*
 * Runs small scripts through a ScriptRunner held in a Fixture and compares exit status, output,
 * error text and recorded calls with what the script should produce. The Fixture's commands stand
 * in for real ones: the runner splits a line, finds the command in the shared table, checks the
 * word count and calls its function, which writes to the same output stream. A failure ends the
 * run with status 1 and one error naming the line. The dialog action and option parsers are tested
 * directly, without a runner.
 */
#include "hosts/quarnsh/script_runner.h"

#include <sstream>

#include <gtest/gtest.h>

#include "hosts/quarnsh/command_table.h"
#include "hosts/quarnsh/dialog_actions.h"
#include "hosts/quarnsh/options.h"

namespace quarn::quarnsh {
namespace {

// A table with a few commands that record what reached them.
struct Fixture {
  // The table and both streams must be declared before runner, since members are initialised in
  // declaration order and runner is given all three. The table is filled after runner exists, so
  // runner has to see the same table and not a copy.
  CommandTable table;
  std::ostringstream out, err;
  ScriptRunner runner{table, out, err};
  std::vector<std::vector<std::string>> calls;

  // The functions added here capture this, so they belong to this one Fixture and must not outlive
  // it.
  Fixture() {
    table.Add({"say", "say [text...]", 0, kAnyCount, [this](Words a) {
                 calls.emplace_back(a.begin(), a.end());
                 for (const std::string& w : a) out << w << ";";
                 out << "\n";
               }});
    // The count limits 2 and 3 refuse "pair get" before this function runs. "pair put 1" has three
    // words with the name, so two arguments, and passes the count; the function then refuses it by
    // hand. ThrowUsage comes before the recording, so a refused call leaves no entry in calls.
    table.Add({"pair", "pair get <a> | pair set <a> <b>", 2, 3, [this](Words a) {
                 if (a[0] != "get" && a[0] != "set") ThrowUsage();
                 calls.emplace_back(a.begin(), a.end());
               }});
    table.Add({"fail", "fail", 0, 0, [](Words) { throw ScriptError("it failed"); }});
    // The request is made from inside Run, while the quit line is still being executed.
    table.Add({"quit", "quit", 0, 0, [this](Words) { runner.RequestQuit(); }});
  }
  int Run(const std::string& script) {
    std::istringstream in(script);
    return runner.Run(in);
  }
};

TEST(ScriptRunner, RunsEveryLineInOrder) {
  Fixture f;
  // Six lines give three calls, because the empty line, the comment and the blanks reach no
  // command. The bare "say" prints just its newline, which is the empty line in the middle of the
  // expected output.
  EXPECT_EQ(f.Run("say a \"b c\"\n\n# comment\n   \nsay\nsay x # note\n"), 0);
  EXPECT_EQ(f.out.str(), "a;b c;\n\nx;\n");
  EXPECT_EQ(f.err.str(), "");
  EXPECT_EQ(f.calls.size(), 3u);
}

TEST(ScriptRunner, FirstErrorStopsWithItsLine) {
  struct Case {
    const char* label;
    const char* script;
    const char* error;
  };
  const Case cases[] = {
      {"unknown command", "say 1\nfrobnicate\nsay 2\n", "error: unknown command \"frobnicate\" (line 2)\n"},
      {"command's own failure", "fail\nsay 2\n", "error: it failed (line 1)\n"},
      {"too few words", "say 1\npair get\nsay 2\n", "error: usage: pair get <a> | pair set <a> <b> (line 2)\n"},
      {"too many words", "fail now\n", "error: usage: fail (line 1)\n"},
      {"usage refused by the command", "pair put 1\n", "error: usage: pair get <a> | pair set <a> <b> (line 1)\n"},
      {"unterminated quote", "say \"open\nsay 2\n", "error: unterminated quote (line 1)\n"},
      {"names are case-sensitive", "SAY 1\n", "error: unknown command \"SAY\" (line 1)\n"},
  };
  for (const Case& c : cases) {
    Fixture f;
    EXPECT_EQ(f.Run(c.script), 1) << c.label;
    EXPECT_EQ(f.err.str(), c.error) << c.label;
    // Where a script goes on with "say 2" after the bad line, "2;" in the output would show that
    // the run did not stop.
    EXPECT_EQ(f.out.str().find("2;"), std::string::npos) << c.label << ": ran past the error";
  }
}

TEST(ScriptRunner, QuitEndsWithSuccess) {
  Fixture f;
  // Had the run gone on to "fail", the status would be 1, so 0 shows the last line was not
  // reached.
  EXPECT_EQ(f.Run("say 1\nquit\nfail\n"), 0);
  EXPECT_EQ(f.out.str(), "1;\n");
}

TEST(ScriptRunner, AfterCommandCheckFailsTheCommand) {
  Fixture f;
  int asked = 0;
  // The check answers with a text on its second call. "2;" is already in the output by then, since
  // the check follows the command, and the runner adds the "error: " prefix and the line number to
  // the text.
  f.runner.SetAfterCommand([&]() -> std::optional<std::string> {
    return ++asked == 2 ? std::optional<std::string>("dialog X: press 9: no control 9") : std::nullopt;
  });
  EXPECT_EQ(f.Run("say 1\nsay 2\nsay 3\n"), 1);
  EXPECT_EQ(f.out.str(), "1;\n2;\n");
  EXPECT_EQ(f.err.str(), "error: dialog X: press 9: no control 9 (line 2)\n");
}

TEST(CommandTable, LaterCommandsNeedNoParserChange) {
  Fixture f;
  int clicks = 0;
  // Added after runner was built, yet found by name when the script runs.
  f.table.Add({"click", "click <x> <y>", 2, 2, [&](Words) { ++clicks; }});
  EXPECT_EQ(f.Run("click 1 2\nclick 3 4\n"), 0);
  EXPECT_EQ(clicks, 2);
  EXPECT_NE(f.table.Find("click"), nullptr);
  EXPECT_EQ(f.table.Find("clack"), nullptr);
}

TEST(DialogActions, ParsesASequence) {
  const std::vector<std::string> words{"tab",    "2",    "set", "1236",  "2.5",    "check", "1045", "0",
                                       "select", "1042", "1",   "press", "0x3021", "close", "get",  "0x439"};
  // Sixteen words become seven actions: each action name decides how many of the following words
  // are its operands, and close takes none. Ids may be hex but are described in decimal, so 0x3021
  // reads back as 12321.
  Result<std::vector<DialogAction>> got = ParseDialogActions(words);
  ASSERT_TRUE(got.ok()) << got.error();
  const std::vector<DialogAction>& a = got.value();
  // Fatal, because the lines below index up to the seventh action.
  ASSERT_EQ(a.size(), 7u);
  EXPECT_EQ(DescribeAction(a[0]), "tab 2");
  EXPECT_EQ(DescribeAction(a[1]), "set 1236 \"2.5\"");
  EXPECT_EQ(DescribeAction(a[2]), "check 1045 0");
  EXPECT_EQ(DescribeAction(a[3]), "select 1042 1");
  EXPECT_EQ(DescribeAction(a[4]), "press 12321");
  EXPECT_EQ(DescribeAction(a[5]), "close");
  EXPECT_EQ(DescribeAction(a[6]), "get 1081");
  EXPECT_TRUE(ParseDialogActions({}).ok());
}

TEST(DialogActions, RefusesBadActions) {
  struct Case {
    std::vector<std::string> words;
    const char* reason;
  };
  // One bad action refuses the whole sequence: in "press 1 press" the first action is complete,
  // but the result is still an error.
  const Case cases[] = {
      {{"push", "1"}, "unknown dialog action \"push\""},
      {{"press"}, "dialog action press needs 1 operand"},
      {{"set", "1236"}, "dialog action set needs 2 operands"},
      {{"check", "1045", "2"}, "check state \"2\" is not 0 or 1"},
      {{"select", "1042", "-1"}, "item index \"-1\" is outside 0 to 2147483647"},
      {{"tab", "0"}, "tab position \"0\" is outside 1 to 2147483647"},
      {{"press", "OK"}, "control id \"OK\" is not an integer"},
      {{"press", "1", "press"}, "dialog action press needs 1 operand"},
      {{"get"}, "dialog action get needs 1 operand"},
      {{"get", "-1"}, "control id \"-1\" is outside 0 to 2147483647"},
  };
  for (const Case& c : cases) {
    Result<std::vector<DialogAction>> got = ParseDialogActions(c.words);
    ASSERT_FALSE(got.ok()) << c.reason;
    EXPECT_EQ(got.error(), c.reason);
  }
}

TEST(Options, CommandLine) {
  using Args = std::vector<std::string>;
  Result<Options> o = ParseOptions(Args{});
  ASSERT_TRUE(o.ok());
  EXPECT_FALSE(o.value().visible);
  EXPECT_EQ(o.value().size, (WindowSize{800, 600}));
  EXPECT_EQ(o.value().script, "");

  o = ParseOptions(Args{"--visible", "--size", "1024x768", "run.qsh"});
  ASSERT_TRUE(o.ok()) << o.error();
  EXPECT_TRUE(o.value().visible);
  EXPECT_EQ(o.value().size, (WindowSize{1024, 768}));
  EXPECT_EQ(o.value().script, "run.qsh");

  // The size may also follow an equals sign, and "--" ends the options, so a script name can begin
  // with dashes.
  o = ParseOptions(Args{"--size=320x200", "--", "--odd-name"});
  ASSERT_TRUE(o.ok()) << o.error();
  EXPECT_EQ(o.value().size, (WindowSize{320, 200}));
  EXPECT_EQ(o.value().script, "--odd-name");

  // A single dash is accepted and not reported as an unknown option.
  EXPECT_TRUE(ParseOptions(Args{"-"}).ok());
  EXPECT_EQ(ParseOptions(Args{"--size"}).error(), "--size needs WIDTHxHEIGHT");
  EXPECT_EQ(ParseOptions(Args{"--frob"}).error(), "unknown option \"--frob\"");
  EXPECT_EQ(ParseOptions(Args{"a", "b"}).error(), "only one script can be given");
  // Both numbers must be present, plain decimal, above zero and within the limit, with nothing
  // after the second.
  for (const char* bad : {"800", "x600", "800x", "0x600", "800x-1", "+8x6", "800x600x1", "8e2x600", "99999999x1"})
    EXPECT_FALSE(ParseOptions(Args{"--size", bad}).ok()) << bad;
}

}  // namespace
}  // namespace quarn::quarnsh
