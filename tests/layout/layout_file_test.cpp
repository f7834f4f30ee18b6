/*
 * Checks the text form of layout records from both sides: the exact bytes WriteLayout produces,
 * and what ReadLayout makes of well-formed, damaged, cut-off and oversized input. Records are
 * variants, so a test picks the expected kind with std::get, which throws if the reader chose
 * another. Streamed input goes through a ByteSource, which fills a buffer and returns the byte
 * count, 0 at the end or a negative value on error. Chunks and Stream feed text that way in small
 * pieces, so the result can be compared with the in-memory reader's.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "layout/layout_file.h"

using namespace quarn::layout;

namespace {

std::vector<LayoutRecord> Example() {
  DroRecord dro{{10, 210, 20, 60}, 7, 0, 0, false};
  EmgRecord emg{{10, 138, 70, 110}, true, 0, 0, 0};
  return {dro, emg};
}

}  // namespace

// A record is a header and eight numbers here: four for the rect, then the other fields in member
// order. The lock flag is therefore the last line of the DRO but the fifth number of the button,
// where true is written as 1.
TEST(LayoutFile, WritesTheDocumentedExample) {
  EXPECT_EQ(WriteLayout(Example()),
            "DRO#0 \n10\n210\n20\n60\n7\n0\n0\n0\n"
            "EMG#0 \n10\n138\n70\n110\n1\n0\n0\n0\n");
}

TEST(LayoutFile, CountsEachKindOnItsOwn) {
  // The number after # counts earlier records of the same kind, not the position in the list: the
  // DRO at index 3 becomes DRO#1.
  std::vector<LayoutRecord> records = {DroRecord{}, EmgRecord{}, JogRecord{}, DroRecord{}, EmgRecord{}};
  const std::string text = WriteLayout(records);
  std::vector<std::string> headers;
  size_t pos = 0;
  while (pos < text.size()) {
    // The walk relies on WriteLayout ending its last line with a newline, since pos moves on from
    // the position found here.
    size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end - pos);
    if (line.find('#') != std::string::npos) headers.push_back(line);
    pos = end + 1;
  }
  EXPECT_EQ(headers, (std::vector<std::string>{"DRO#0 ", "EMG#0 ", "JOG#0 ", "DRO#1 ", "EMG#1 "}));
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(LayoutFile, RoundTripsDroAndEmgAndSkipsJog) {
  JogRecord jog{{1, 2, 3, 4}, 0, 1, true, 1, {37, 39, 38, 40}};
  EmgRecord emg{{5, 6, 7, 8}, false, 1, -7, 123456};
  DroRecord dro{{-5, 95, 0, 30}, 8, 1, 1, true};
  std::vector<LayoutRecord> records = {jog, emg, dro};
  // The jog record is written but skipped on reading, so the button, second in the list, comes
  // back at index 0.
  const auto back = ReadLayout(WriteLayout(records));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(std::get<EmgRecord>(back[0]), emg);
  EXPECT_EQ(std::get<DroRecord>(back[1]), dro);
  // Saving what was loaded gives the same bytes for the kinds a file brings back.
  std::vector<LayoutRecord> kept = {emg, dro};
  EXPECT_EQ(WriteLayout(back), WriteLayout(kept));
}

TEST(LayoutFile, ReaderRules) {
  struct Case {
    const char* name;
    const char* text;
    const char* kinds;
  };
  // Lock lines: a DRO is locked when its line contains a 1, a button when its number is 1.
  auto dro = ReadLayout("DRO#0 \r\n1\r\n2\r\n3\r\n4\r\n5\r\n1\r\n0\r\n10\r\n");
  ASSERT_EQ(dro.size(), 1u);
  EXPECT_TRUE(std::get<DroRecord>(dro[0]).locked);
  EXPECT_EQ(std::get<DroRecord>(dro[0]).rect, (Rect{1, 2, 3, 4}));
  auto emg = ReadLayout("EMG#0 \n1\n2\n3\n4\n10\n7\n-3\nx\n");
  ASSERT_EQ(emg.size(), 1u);
  // The same "10" that locks the DRO above leaves the button unlocked, because here the whole
  // number is compared with 1.
  EXPECT_FALSE(std::get<EmgRecord>(emg[0]).locked);
  EXPECT_EQ(std::get<EmgRecord>(emg[0]).reserved1, 0);  // only 1 reads as 1
  EXPECT_EQ(std::get<EmgRecord>(emg[0]).reserved2, -3);
  EXPECT_EQ(std::get<EmgRecord>(emg[0]).reserved3, 0);

  // Kinds read, in order: D for a DRO, E for a button.
  const Case cases[] = {
      {"only a jog record", "JOG#0 \n1\n2\n3\n4\n0\n1\n0\n0\n37\n39\n38\n40\n", ""},
      {"lines without a keyword", "hello\n\n42\n", ""},
      {"keyword anywhere in the line", "xxEMGxx\n1\n2\n3\n4\n1\n0\n0\n0\n", "E"},
      {"empty file", "", ""},
      // DRO is tested before JOG, JOG before EMG.
      {"EMG and DRO in one line", "EMG DRO\n1\n2\n3\n4\n5\n0\n0\n0\n", "D"},
      {"EMG and JOG in one line", "EMG JOG\n1\n2\n3\n4\n0\n1\n0\n", ""},
      // The jog record's last five lines fall through, so a keyword there counts.
      {"keyword after seven jog lines", "JOG#0 \n1\n2\n3\n4\n0\n1\n0\nEMG#0 \n1\n2\n3\n4\n0\n0\n0\n0\n", "E"},
      {"keyword within seven jog lines", "JOG#0 \n1\n2\nEMG#0 \n1\n2\n3\n4\n0\n0\n0\n0\n", ""},
      {"lowercase is no keyword", "dro#0 \nemg#0 \n", ""},
  };
  // Counting whatever is not a DRO as E works because the default mode never returns jog records.
  // In the "within seven jog lines" case the skipped lines are 1, 2, EMG#0, 1, 2, 3, 4, so only
  // zeros remain and no button is found.
  for (const Case& c : cases) {
    std::string kinds;
    for (const LayoutRecord& r : ReadLayout(c.text)) kinds += std::holds_alternative<DroRecord>(r) ? 'D' : 'E';
    EXPECT_EQ(kinds, c.kinds) << c.name;
  }
}

// A header alone commits the reader to a record. Lines absent at the end of the input count as 0,
// so the record is still delivered, with the two numbers it had.
TEST(LayoutFile, CutOffRecordReadsZeros) {
  auto r = ReadLayout("DRO#0 \n10\n210\n");
  ASSERT_EQ(r.size(), 1u);
  const auto& d = std::get<DroRecord>(r[0]);
  EXPECT_EQ(d.rect, (Rect{10, 210, 0, 0}));
  EXPECT_EQ(d.source, 0);
  EXPECT_FALSE(d.locked);
}

// Leading blanks and one sign are accepted, then digits up to the first other character. No digits
// give 0, which is why "- 3" is 0: the sign must touch its number. Values outside 32 bits stop at
// the nearest end of the range.
TEST(LayoutFile, LenientNumbers) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"42", 42},
      {"  -17", -17},
      {"+5", 5},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"- 3", 0},
      {"40000", 40000},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
      {"\t7\r", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(LenientInt(c.text), c.value) << c.text;
}

namespace {

// Hands out `text` in pieces of at most `chunk` bytes and counts what it gave.
struct Chunks {
  std::string_view text;
  size_t chunk;
  size_t given = 0;
  // The callable holds a pointer to this object, so the Chunks must outlive it and stay in place.
  // `given` carries over between calls; once the text is used up, the count returned is 0, which
  // means end of input.
  ByteSource Source() {
    return [this](char* buffer, size_t size) -> std::ptrdiff_t {
      const size_t n = std::min({size, chunk, text.size() - given});
      std::copy_n(text.data() + given, n, buffer);
      given += n;
      return std::ptrdiff_t(n);
    };
  }
};

// Uses EXPECT because gtest's ASSERT macros can't be used in a function that returns a value.
std::vector<LayoutRecord> Stream(std::string_view text, size_t chunk, ReadLimits limits = {}) {
  Chunks in{text, chunk};
  LayoutRead read = ReadLayout(in.Source(), limits);
  EXPECT_TRUE(read.complete);
  return read.records;
}

}  // namespace

// Small pieces split keywords, numbers and CR LF pairs, so the reader has to carry a partial line
// from one call to the next. The text ends in "-5" without a newline, and that tail must still
// count as a line.
TEST(LayoutFile, AStreamReadsTheSameInPiecesOfAnySize) {
  const std::string text =
      "junk\r\nDRO#0 \r\n1\r\n2\r\n3\r\n4\r\n8\r\n0\r\n1\r\n1\r\n"
      "JOG#0 \n1\n2\n3\n4\n0\n1\n0\n1\n37\n39\n38\n40\n"
      "EMG#0 \n5\n6\n7\n8\n1\n1\n-9\n12\nDRO#1 \n-5";
  const auto whole = ReadLayout(text);
  ASSERT_EQ(whole.size(), 3u);
  for (size_t chunk : {size_t(1), size_t(2), size_t(7), size_t(64), size_t(1) << 20})
    EXPECT_EQ(Stream(text, chunk), whole) << chunk;
}

TEST(LayoutFile, ALongLineKeepsItsFirstBytesOnly) {
  // Eight bytes, sign and blanks included: "-1234567890" keeps "-1234567", and ".....DRO" just
  // fits with five dots and three letters.
  const ReadLimits limits{8, kMaxFileBytes};
  struct Case {
    const char* name;
    const char* text;
    Rect rect;  // of the one DRO read, or no DRO when all 0 and `none`
    bool none = false;
  } cases[] = {
      {"numbers cut at 8 bytes", "DRO#0 \n123456789\n-1234567890\n 1234567 9\n42\n", {12345678, -1234567, 1234567, 42}},
      {"the rest of a line is dropped, not read as lines", "DRO#0 \n1xxxxxxxxxxxx\n2\n2\n3\n4\n", {1, 2, 2, 3}},
      {"a keyword past the cut is no header", "........DRO\n1\n2\n3\n4\n", {}, true},
      {"a keyword within the cut is", ".....DRO\n1\n2\n3\n4\n", {1, 2, 3, 4}},
      {"CR LF of a line that fits", "DRO#0 \r\n1234567\r\n1\r\n", {1234567, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A line over the limit spans several pieces of 3 bytes, so the count of kept bytes and the
    // dropping of the rest must both survive between reads.
    const auto records = Stream(c.text, 3, limits);
    if (c.none) {
      EXPECT_TRUE(records.empty());
      continue;
    }
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(std::get<DroRecord>(records[0]).rect, c.rect);
  }
  // In memory the default cut applies as well.
  const std::string longLine = "DRO#0 \n7" + std::string(kMaxLineBytes, '1') + "\n";
  EXPECT_EQ(std::get<DroRecord>(ReadLayout(longLine)[0]).rect.left, 2147483647) << "saturated, not overflowed";
  // The blanks fill the whole kept part of the line, which leaves the keyword just behind the cut.
  const std::string farKeyword = std::string(kMaxLineBytes, ' ') + "EMG\n1\n2\n3\n4\n";
  EXPECT_TRUE(ReadLayout(farKeyword).empty());
}

TEST(LayoutFile, DataPastTheSizeLimitFailsAndIsNotReadOn) {
  const std::string text = "DRO#0 \n1\n2\n3\n4\n0\n1\n0\n0\n";
  for (size_t chunk : {size_t(1), size_t(5), size_t(4096)}) {
    SCOPED_TRACE(chunk);
    Chunks exact{text, chunk};
    EXPECT_TRUE(ReadLayout(exact.Source(), {kMaxLineBytes, text.size()}).complete) << "exactly the limit";
    Chunks over{text, chunk};
    // One byte beyond the limit is what tells an overlong input from one that ends exactly there.
    const LayoutRead read = ReadLayout(over.Source(), {kMaxLineBytes, text.size() - 1});
    EXPECT_FALSE(read.complete) << "one byte more";
    EXPECT_LE(over.given, text.size());
  }

  // Endless data, as a device gives it: the reader stops one byte past the limit.
  for (const char* pattern : {"\0", "\n", "DRO\n", "x"}) {
    SCOPED_TRACE(pattern);
    // The NUL pattern looks empty as a C string, so its one byte is built by count; an empty unit
    // would make the modulo below divide by zero.
    const std::string unit = *pattern ? pattern : std::string(1, '\0');
    size_t given = 0;
    const ByteSource endless = [&](char* buffer, size_t size) -> std::ptrdiff_t {
      for (size_t i = 0; i < size; ++i) buffer[i] = unit[(given + i) % unit.size()];
      given += size;
      return std::ptrdiff_t(size);
    };
    const LayoutRead read = ReadLayout(endless, {kMaxLineBytes, 100000});
    EXPECT_FALSE(read.complete);
    // The source fills whatever size it is asked for, so an exact total proves that the last
    // request was shortened to fit the limit plus one byte.
    EXPECT_EQ(given, 100001u);
  }

  const ByteSource broken = [](char*, size_t) -> std::ptrdiff_t { return -1; };
  EXPECT_FALSE(ReadLayout(broken).complete) << "a read error";
}

TEST(LayoutFile, JogRecordsAreReadWholeWhenAsked) {
  const JogRecord pad{{300, 424, 20, 124}, 2, 3, true, 1, {38, 40, 65, 90}};
  const std::vector<LayoutRecord> written = {pad, DroRecord{{10, 210, 20, 60}, 7, 0, 0, false}};
  const std::string text = WriteLayout(written);
  // A jog record has twelve numbers: four for the rect, two axes, two flags and four keys. In this
  // mode all twelve are consumed, and the DRO header follows directly.
  EXPECT_EQ(ReadLayout(text, JogRecords::Read), written);
  // Skipped by default: the DRO after it still reads.
  const std::vector<LayoutRecord> skipped = ReadLayout(text);
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<DroRecord>(skipped[0]));

  // In the first row the flag lines are 10 and 2, so both flags read as unset, while the axes 9
  // and -1 are kept unchecked. In the second, the missing flags and keys become 0.
  struct Row {
    const char* what;
    const char* text;
    JogRecord record;
  } rows[] = {
      // Flags count when their number is 1; axes pass as read.
      {"flags other than 1", "JOG#0 \n0\n10\n0\n10\n9\n-1\n10\n2\n0\n0\n0\n0\n", {{0, 10, 0, 10}, 9, -1, false, 0, {}}},
      {"cut off after the axes", "JOG#0 \n1\n2\n3\n4\n5\n0\n", {{1, 2, 3, 4}, 5, 0, false, 0, {}}},
  };
  for (const Row& r : rows) {
    const std::vector<LayoutRecord> read = ReadLayout(r.text, JogRecords::Read);
    ASSERT_EQ(read.size(), 1u) << r.what;
    EXPECT_EQ(std::get<JogRecord>(read[0]), r.record) << r.what;
  }
}
