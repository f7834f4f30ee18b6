#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/automation/registry_file.h"

using namespace quarn::automation;

TEST(RegistryFile, ParsesSectionsKeysAndEscapes) {
  auto doc = ParseRegistry(
      "# comment\r\n"
      "; another\n"
      "\n"
      "  [CLSID {F7348F3D-007D-40F1-9DB4-56627C0C991C}]  \n"
      "Server=/opt/q uarn/Quarnocx.so\n"
      " Key = value with = sign \n"
      "Escaped=a\\\\b\\x41\\n\\t\n"
      "Empty=\n"
      "[ProgID QUARNOCX.QuarnocxCtrl.1]\n"
      "CLSID={F7348F3D-007D-40F1-9DB4-56627C0C991C}\n"
      "[CLSID {F7348F3D-007D-40F1-9DB4-56627C0C991C}]\n"
      "Server=/second\n");
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->sections.size(), 2u) << "a repeated section merges";
  const RegistrySection* c = doc->Find("CLSID {F7348F3D-007D-40F1-9DB4-56627C0C991C}");
  ASSERT_TRUE(c);
  EXPECT_EQ(*c->Get("Server"), "/second") << "the last value of a key wins";
  EXPECT_EQ(*c->Get("Key"), " value with = sign ") << "keys are trimmed, values verbatim";
  // The file text is a\\b\x41\n\t: a doubled backslash gives one, hex 41 gives A, and the last two
  // become a newline and a tab.
  EXPECT_EQ(*c->Get("Escaped"), "a\\bA\n\t");
  EXPECT_EQ(*c->Get("Empty"), "");
  EXPECT_EQ(c->Get("Missing"), nullptr);
}

TEST(RegistryFile, RefusesGarbage) {
  struct Row {
    const char* label;
    // A std::string with a given length, because a plain C string would end at the NUL byte and
    // the row would test harmless text. The oversized row is a section and one long comment, so
    // nothing but its size can refuse it.
    std::string text;
  } rows[] = {
      {"key before any section", "Server=/x\n"},
      {"line without =", "[A]\nServer\n"},
      {"unclosed section", "[A\nk=v\n"},
      {"empty section name", "[]\n"},
      {"bracket inside a name", "[A]B]\n"},
      {"empty key", "[A]\n=v\n"},
      {"bad escape", "[A]\nk=\\q\n"},
      {"short hex escape", "[A]\nk=\\x4\n"},
      {"trailing backslash", "[A]\nk=v\\\n"},
      {"NUL byte", std::string("[A]\nk=v\0w\n", 10)},
      {"binary junk",
       "\x7f"
       "ELF\x02\x01\x01"},
      {"too large", "[A]\n" + std::string(kMaxRegistryBytes, '#')},
  };
  for (const Row& r : rows) EXPECT_FALSE(ParseRegistry(r.text).has_value()) << r.label;
  EXPECT_TRUE(ParseRegistry("").has_value()) << "an empty file is an empty registry";
}

TEST(RegistryFile, FormatReadsBackExactly) {
  RegistryDoc doc;
  RegistrySection& s = doc.Add("CLSID {F7348F3D-007D-40F1-9DB4-56627C0C991C}");
  s.Set("Server", "/path with spaces/Quarnocx.so");
  // Backslash, line breaks and control characters would split or damage a line if written as they
  // are, so they have to come back through escapes.
  s.Set("Odd", std::string("back\\slash\nnew line\r\x01\x7f ends with blank ", 38));
  s.Set("Utf8", "\xC2\xB5m");
  doc.Add("ProgID A.B.1").Set("CLSID", "{F7348F3D-007D-40F1-9DB4-56627C0C991C}");
  const std::string text = FormatRegistry(doc);
  auto back = ParseRegistry(text);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->sections.size(), 2u);
  EXPECT_EQ(back->sections[0].values, doc.sections[0].values);
  EXPECT_EQ(back->sections[1].name, "ProgID A.B.1");
  // Formatting the parsed copy must give identical text, so repeated saves do not alter the file.
  EXPECT_EQ(FormatRegistry(*back), text);
}

TEST(RegistryFile, AModuleDirectoryOthersCanWriteIsNotTrusted) {
  const uid_t us = ::geteuid();
  const uid_t other = us == 0 ? 65534 : 0;
  const uid_t stranger = us == 4242 ? 4343 : 4242;
  const std::string writable = "its directory /m is writable by group or others";
  const struct {
    uid_t owner;
    mode_t mode;
    uid_t moduleOwner;
    std::string why;
  } cases[] = {
      {us, 0755, us, ""},
      {0, 0755, other, ""},
      {us, 0775, us, writable},
      {us, 0757, us, writable},
      {0, 01777, us, ""},                                   // sticky and root's, the module ours: as /tmp
      {0, 01777, other == 0 ? stranger : other, writable},  // the module not ours
      {stranger, 0755, us,
       "its directory /m belongs to user " + std::to_string(stranger) + ", not to user " + std::to_string(us) +
           " or root"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.owner << " " << std::oct << c.mode << " " << std::dec << c.moduleOwner);
    EXPECT_EQ(WhyUntrustedDirectory("/m", c.owner, S_IFDIR | c.mode, c.moduleOwner), c.why);
  }
  // Sticky but our own, not root's: others in it could still swap the module.
  if (us != 0) {
    EXPECT_EQ(WhyUntrustedDirectory("/m", us, S_IFDIR | 01777, us), writable);
  }
}
