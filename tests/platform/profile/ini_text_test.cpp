// The profile's INI text against QSettings, whose files it must read and
// write alike: values QSettings wrote read the same, values we wrote read
// the same in QSettings, and the escaped forms of hand-edited lines.
#include "platform/profile/ini_text.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <QSettings>
#include <QString>
#include <QVariant>

#include "../../support/files.h"

namespace quarn::profile {
namespace {

// QUARN_TEST_BOX must name a writable directory before the tests run; a std::string cannot be
// built from the null that getenv gives for an unset variable.
std::string Box() { return std::getenv("QUARN_TEST_BOX"); }

// Each value strains some rule of the format: blanks at the ends, separators, quotes, a leading @,
// control characters, text beyond ASCII. In "ctl\0011f" the byte 1 is followed by the hex digits
// 1f, which would be read as part of a hex escape if they were written plain after it.
const std::string kValues[] = {
    "1000.",       "5.e-002",  "",    "a, b",      "  padded  ",  "quote\"d",  "semi;colon=eq", "back\\slash",
    "@Variant(x)", "@@",       "@",   "tab\there", "line\nbreak", "ctl\0011f", "caf\xC3\xA9",   "\x7F",
    "trailing ",   " leading", "x=1", "comma,",    "\"",          "%41",       "[Section]",     "\xE2\x82\xAC"};

TEST(IniText, ReadsWhatQSettingsWroteAndQSettingsReadsWhatWeWrote) {
  const QString qsPath = QString::fromStdString(Box() + "/qs.conf");
  {
    // The inner scope ends the QSettings object, so the file is complete before it is read back.
    QSettings qs(qsPath, QSettings::IniFormat);
    int i = 0;
    for (const std::string& v : kValues)
      qs.setValue(QStringLiteral("Preferences/K%1").arg(i++), QString::fromStdString(v));
    // Brackets are not allowed plain in a key and are written percent-encoded, so this covers the
    // escaping of keys as well as values.
    qs.setValue(QStringLiteral("Preferences/Steps[0]"), QStringLiteral("1000."));
    qs.setValue(QStringLiteral("Other/Units"), QStringLiteral("1"));
    qs.sync();
  }
  const IniText theirs(test::ReadFile(std::filesystem::path(qsPath.toStdString())));
  int i = 0;
  for (const std::string& v : kValues) EXPECT_EQ(theirs.Value("Preferences/K" + std::to_string(i++)), v) << v;
  EXPECT_EQ(theirs.Value("Preferences/Steps[0]"), "1000.");
  EXPECT_EQ(theirs.Value("Other/Units"), "1");
  // The key exists only under Other. A missing key gives nullopt, which is not the same as the
  // empty string stored under K2.
  EXPECT_EQ(theirs.Value("Preferences/Units"), std::nullopt);

  // Written by us into a fresh file: the same bytes QSettings writes.
  std::vector<IniChange> changes;
  i = 0;
  for (const std::string& v : kValues) changes.push_back({"Preferences/K" + std::to_string(i++), v});
  changes.push_back({"Preferences/Steps[0]", "1000."});
  changes.push_back({"Other/Units", "1"});
  const std::string ours = IniText().WithChanges(changes);
  // Equal bytes cover the order of sections and keys too, not just the escaping. As text K10 sorts
  // before K2, so the order in which the changes are passed is not simply the sorted one.
  EXPECT_EQ(ours, theirs.text());

  const std::string ourPath = Box() + "/ours.conf";
  // The temporary stream is closed at the end of the statement, so QSettings opens a finished
  // file.
  std::ofstream(ourPath, std::ios::binary) << ours;
  QSettings qs(QString::fromStdString(ourPath), QSettings::IniFormat);
  i = 0;
  // Values such as "a, b" must come back as one string. Written without quotes, QSettings would
  // split them into a list, whose toString is empty.
  for (const std::string& v : kValues)
    EXPECT_EQ(qs.value(QStringLiteral("Preferences/K%1").arg(i++)).toString().toStdString(), v) << v;
}

TEST(IniText, HandEditedLinesReadAsQSettingsReadsThem) {
  // A doubled backslash here is a single one in the file. nullopt stands for a line that yields no
  // value, while an empty value is "", as for "K=" and for the unknown escape \q. Plain blanks at
  // the end are trimmed, but a tab written as \t stays.
  const struct {
    const char* line;
    std::optional<std::string> value;
  } cases[] = {
      {"K=plain", "plain"},
      {"  K  =  spaced  ", "spaced"},
      {"K=\"  kept  \"", "  kept  "},
      {"K=a \\t", "a \t"},
      {"K=\\x41\\x42", "AB"},
      {"K=\\101x", "Ax"},
      {"K=1 ; a comment", "1"},
      {"K=\"1;2\"", "1;2"},
      {"K=a,b ,c", "a, b, c"},
      {"K=@@x", "@x"},
      {"K=@Invalid()", std::nullopt},
      {"K=@ByteArray(raw)", "raw"},
      {"K=@Variant(\\0\\0\\0\\x2)", std::nullopt},
      {"K=\\q", ""},
      {"K=", ""},
      {"%4B=percent", "percent"},
      {"K=\"unbalanced", std::nullopt},
      {"K=continued \\", std::nullopt},
      {"K", std::nullopt},
      {"; K=comment", std::nullopt},
  };
  for (const auto& c : cases) {
    const IniText text(std::string("[S]\n") + c.line + "\n");
    EXPECT_EQ(text.Value("S/K"), c.value) << c.line;
    // QSettings agrees wherever the line stands on its own.
    const std::string path = Box() + "/case.conf";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text.text();
    QSettings qs(QString::fromStdString(path), QSettings::IniFormat);
    const QVariant v = qs.value(QStringLiteral("S/K"));
    // Where IniText has no value, QSettings is not compared.
    if (!c.value) continue;
    // QSettings turns unquoted commas into a string list. Joined with ", ", the line K=a,b ,c
    // gives "a, b, c", the form that IniText returns.
    const QString qt =
        v.typeId() == QMetaType::QStringList ? v.toStringList().join(QStringLiteral(", ")) : v.toString();
    EXPECT_EQ(qt.toStdString(), *c.value) << c.line;
  }
}

TEST(IniText, SectionsAndPaths) {
  // Starts with a UTF-8 byte order mark, which must not become part of the first key. Keys ahead
  // of any section and those in [General] have no prefix, whereas [%General] is a group really
  // called General. In keys a backslash separates levels, and %20 is a blank.
  const IniText text(
      "\xEF\xBB\xBF"
      "top=0\n[General]\ng=1\n[%General]\nG=2\n[A%20B]\nk=3\nsub\\key=4\n[Preferences]\nk=5\n[Preferences]\nk=6\n");
  EXPECT_EQ(text.Value("top"), "0");
  EXPECT_EQ(text.Value("g"), "1");
  EXPECT_EQ(text.Value("General/G"), "2");
  EXPECT_EQ(text.Value("A B/k"), "3");
  EXPECT_EQ(text.Value("A B/sub/key"), "4");
  EXPECT_EQ(text.Value("//Preferences//k/"), "6");  // the last line of a key wins; paths normalised
}

TEST(IniText, ChangesTouchOnlyTheirOwnLines) {
  // Mixes what an edit must leave alone: CRLF endings, a comment, a line that does not parse, and
  // a last line without a newline.
  const std::string base = "; kept comment\r\n[S]\r\nb=2\r\njunk \"\r\nd=4\r\n\r\n[T]\r\nx=1";
  // Replaced lines keep their CRLF, while new lines end in a plain newline. A new key goes in
  // front of the next greater one, so c lands after the junk line and before d. An unfinished last
  // line is ended before anything is added, and a section stays when its last key is removed.
  const struct {
    const char* name;
    std::vector<IniChange> changes;
    std::string expected;
  } cases[] = {
      {"replace keeps the line's key and ending",
       {{"S/d", "40"}},
       "; kept comment\r\n[S]\r\nb=2\r\njunk \"\r\nd=40\r\n\r\n[T]\r\nx=1"},
      {"new key in key order",
       {{"S/c", "3"}, {"S/a", "1"}, {"S/e", "5"}},
       "; kept comment\r\n[S]\r\na=1\nb=2\r\njunk \"\r\nc=3\nd=4\r\ne=5\n\r\n[T]\r\nx=1"},
      {"new key after a last line without newline",
       {{"T/y", "2"}},
       "; kept comment\r\n[S]\r\nb=2\r\njunk \"\r\nd=4\r\n\r\n[T]\r\nx=1\ny=2\n"},
      {"new section at the end",
       {{"U/k", "v w"}},
       "; kept comment\r\n[S]\r\nb=2\r\njunk \"\r\nd=4\r\n\r\n[T]\r\nx=1\n\n[U]\nk=v w\n"},
      {"remove, last change wins",
       {{"S/b", std::nullopt}, {"T/x", "9"}, {"T/x", std::nullopt}},
       "; kept comment\r\n[S]\r\njunk \"\r\nd=4\r\n\r\n[T]\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(IniText(base).WithChanges(c.changes), c.expected) << c.name;
}

}  // namespace
}  // namespace quarn::profile
