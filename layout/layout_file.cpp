/*
 * Converts between layout records and their line-based text. Writing appends each record's header
 * and values to one string. Reading pulls bytes from a ByteSource through LineReader, which yields
 * one line at a time; ReadLayout looks for a keyword in a line and then consumes that record's
 * value lines in file order. The order and number of value lines must therefore match between
 * WriteLayout and ReadLayout, since values carry no names.
 */
#include "layout/layout_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

namespace quarn::layout {

namespace {

// The longest 64-bit value takes 20 characters with its sign, so 24 bytes also hold the line feed
// and the terminator.
void Line(std::string& out, int64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%lld\n", static_cast<long long>(v));
  out += buf;
}

// The space before the line feed belongs to the format: the first DRO header is "DRO#0 ".
void Header(std::string& out, const char* kind, int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s#%d \n", kind, n);
  out += buf;
}

void WriteRect(std::string& out, const Rect& r) {
  Line(out, r.left);
  Line(out, r.right);
  Line(out, r.top);
  Line(out, r.bottom);
}

// Splits a byte stream into lines, dropping the LF and a CR before it. Holds
// one buffer of input and one line of at most limits.maxLine bytes.
class LineReader {
 public:
  LineReader(const ByteSource& source, const ReadLimits& limits) : source_(source), limits_(limits) {
    line_.reserve(limits.maxLine);
  }
  // The next line, or nullopt once no byte is left.
  std::optional<std::string_view> Next() {
    // The returned view points into line_, so it is valid only until the next call.
    line_.clear();
    bool any = false;
    bool cut = false;
    for (;;) {
      // A line may span several fills. At the end of the data the bytes collected so far still
      // count as a line, so a last line without a line feed is not lost.
      if (pos_ == len_ && !Fill()) break;
      any = true;
      const char* start = buffer_.data() + pos_;
      const size_t avail = len_ - pos_;
      const auto* nl = static_cast<const char*>(std::memchr(start, '\n', avail));
      const size_t take = nl ? size_t(nl - start) : avail;
      // With maxLine 4096, 4000 bytes held and 200 more before the line feed, 96 are kept and 104
      // dropped, while pos_ still moves past all 200.
      const size_t keep = std::min(take, limits_.maxLine - line_.size());
      if (keep < take) cut = true;
      line_.append(start, keep);
      pos_ += take;
      if (nl) {
        ++pos_;
        break;
      }
    }
    // Tells an empty line, which consumed at least its line feed, from the end of the data.
    if (!any) return std::nullopt;
    // In a cut line the last byte kept is not the one before the line feed, so a CR there is data
    // and stays.
    if (!cut && !line_.empty() && line_.back() == '\r') line_.pop_back();
    return std::string_view(line_);
  }
  // A value line: empty past the end.
  std::string_view Value() { return Next().value_or(std::string_view()); }
  bool Complete() const { return !failed_; }

 private:
  bool Fill() {
    if (ended_) return false;
    pos_ = len_ = 0;
    // One byte past the limit is enough to know the data is too long.
    const size_t room = limits_.maxFile - consumed_;
    // With exactly maxFile bytes consumed, room is 0 and one byte is asked for: getting none means
    // the file just fits, getting one means it is too long.
    const size_t want = room < buffer_.size() ? room + 1 : buffer_.size();
    const std::ptrdiff_t n = source_(buffer_.data(), want);
    // Zero is a normal end and a negative count a failure. Either way ended_ keeps the source from
    // being called again.
    if (n <= 0) {
      ended_ = true;
      failed_ = n < 0;
      return false;
    }
    consumed_ += size_t(n);
    if (consumed_ > limits_.maxFile) {
      ended_ = failed_ = true;
      return false;
    }
    len_ = size_t(n);
    return true;
  }

  // Held by reference, so the source must outlive the reader.
  const ByteSource& source_;
  const ReadLimits limits_;
  std::array<char, 4096> buffer_;
  size_t pos_ = 0, len_ = 0;
  size_t consumed_ = 0;  // never more than limits_.maxFile once accepted
  bool ended_ = false;
  bool failed_ = false;
  std::string line_;
};

// One statement per value, because each Value() call consumes a line and the order of the calls
// decides which field gets it.
Rect ReadRect(LineReader& in) {
  Rect r;
  r.left = LenientInt(in.Value());
  r.right = LenientInt(in.Value());
  r.top = LenientInt(in.Value());
  r.bottom = LenientInt(in.Value());
  return r;
}

}  // namespace

int32_t LenientInt(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t v = 0;
  // One above the largest int32_t, so that "-2147483648" survives the negation; a positive
  // 2147483648 is brought down to 2147483647 afterwards. Clamping at each digit keeps v * 10 far
  // inside 64 bits however many digits follow.
  constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > kLimit) v = kLimit;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

std::string WriteLayout(std::span<const LayoutRecord> records) {
  std::string out;
  int dro = 0, emg = 0, jog = 0;
  for (const LayoutRecord& record : records) {
    if (const auto* d = std::get_if<DroRecord>(&record)) {
      Header(out, "DRO", dro++);
      WriteRect(out, d->rect);
      Line(out, d->source);
      Line(out, d->displayMode);
      Line(out, d->incremental);
      Line(out, d->locked ? 1 : 0);
    } else if (const auto* e = std::get_if<EmgRecord>(&record)) {
      Header(out, "EMG", emg++);
      WriteRect(out, e->rect);
      Line(out, e->locked ? 1 : 0);
      Line(out, e->reserved1);
      Line(out, e->reserved2);
      Line(out, e->reserved3);
    } else if (const auto* j = std::get_if<JogRecord>(&record)) {
      Header(out, "JOG", jog++);
      WriteRect(out, j->rect);
      Line(out, j->horizontalAxis);
      Line(out, j->verticalAxis);
      Line(out, j->locked ? 1 : 0);
      Line(out, j->hotKeys);
      for (int32_t key : j->keys) Line(out, key);
    }
  }
  return out;
}

LayoutRead ReadLayout(const ByteSource& source, const ReadLimits& limits, JogRecords jogRecords) {
  LayoutRead out;
  LineReader in(source, limits);
  while (const std::optional<std::string_view> line = in.Next()) {
    // A keyword counts anywhere in the line, tested in the order DRO, JOG, EMG. A line with none
    // of them is passed over, which is how stray value lines are skipped.
    if (line->find("DRO") != std::string_view::npos) {
      DroRecord d;
      d.rect = ReadRect(in);
      d.source = LenientInt(in.Value());
      d.displayMode = LenientInt(in.Value());
      d.incremental = LenientInt(in.Value());
      // A digit 1 anywhere in the line sets this flag, so "10" reads as locked; the other two
      // record kinds compare the whole number with 1.
      d.locked = in.Value().find('1') != std::string_view::npos;
      out.records.push_back(d);
    } else if (line->find("JOG") != std::string_view::npos) {
      if (jogRecords == JogRecords::Skip) {
        // The seven lines are the four of the rectangle, the two axes and the lock. The hot-keys
        // flag and four keys that remain are plain numbers and match no keyword.
        for (int i = 0; i < 7; ++i) in.Next();
        continue;
      }
      JogRecord j;
      j.rect = ReadRect(in);
      j.horizontalAxis = LenientInt(in.Value());
      j.verticalAxis = LenientInt(in.Value());
      j.locked = LenientInt(in.Value()) == 1;
      j.hotKeys = LenientInt(in.Value()) == 1 ? 1 : 0;
      for (int32_t& key : j.keys) key = LenientInt(in.Value());
      out.records.push_back(j);
    } else if (line->find("EMG") != std::string_view::npos) {
      EmgRecord e;
      e.rect = ReadRect(in);
      e.locked = LenientInt(in.Value()) == 1;
      e.reserved1 = LenientInt(in.Value()) == 1 ? 1 : 0;
      e.reserved2 = LenientInt(in.Value());
      e.reserved3 = LenientInt(in.Value());
      out.records.push_back(e);
    }
  }
  out.complete = in.Complete();
  return out;
}

std::vector<LayoutRecord> ReadLayout(std::string_view text, JogRecords jog) {
  // Consumes the by-value `text` parameter from the front through the reference, so the caller's
  // view is unchanged and an emptied view answers 0, the end of the data.
  const ByteSource source = [&text](char* buffer, size_t size) -> std::ptrdiff_t {
    const size_t n = std::min(size, text.size());
    if (n != 0) std::memcpy(buffer, text.data(), n);
    text.remove_prefix(n);
    return std::ptrdiff_t(n);
  };
  return ReadLayout(source, ReadLimits{kMaxLineBytes, std::numeric_limits<size_t>::max()}, jog).records;
}

}  // namespace quarn::layout
