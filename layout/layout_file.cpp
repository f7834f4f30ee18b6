#include "layout/layout_file.h"

#include <cstdio>
#include <limits>

namespace quarn::layout {

namespace {

void Line(std::string& out, int64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%lld\n", static_cast<long long>(v));
  out += buf;
}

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

// Splits into lines, dropping the LF and a CR before it.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  bool AtEnd() const { return pos_ >= text_.size(); }
  // The next line, or empty past the end.
  std::string_view Next() {
    if (AtEnd()) return {};
    size_t end = text_.find('\n', pos_);
    std::string_view line = text_.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

Rect ReadRect(LineReader& in) {
  Rect r;
  r.left = LenientInt(in.Next());
  r.right = LenientInt(in.Next());
  r.top = LenientInt(in.Next());
  r.bottom = LenientInt(in.Next());
  return r;
}

}  // namespace

int32_t LenientInt(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t v = 0;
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

std::vector<LayoutRecord> ReadLayout(std::string_view text, JogRecords jogRecords) {
  std::vector<LayoutRecord> records;
  LineReader in(text);
  while (!in.AtEnd()) {
    const std::string_view line = in.Next();
    if (line.find("DRO") != std::string_view::npos) {
      DroRecord d;
      d.rect = ReadRect(in);
      d.source = LenientInt(in.Next());
      d.displayMode = LenientInt(in.Next());
      d.incremental = LenientInt(in.Next());
      d.locked = in.Next().find('1') != std::string_view::npos;
      records.push_back(d);
    } else if (line.find("JOG") != std::string_view::npos) {
      if (jogRecords == JogRecords::Skip) {
        for (int i = 0; i < 7; ++i) in.Next();
        continue;
      }
      JogRecord j;
      j.rect = ReadRect(in);
      j.horizontalAxis = LenientInt(in.Next());
      j.verticalAxis = LenientInt(in.Next());
      j.locked = LenientInt(in.Next()) == 1;
      j.hotKeys = LenientInt(in.Next()) == 1 ? 1 : 0;
      for (int32_t& key : j.keys) key = LenientInt(in.Next());
      records.push_back(j);
    } else if (line.find("EMG") != std::string_view::npos) {
      EmgRecord e;
      e.rect = ReadRect(in);
      e.locked = LenientInt(in.Next()) == 1;
      e.reserved1 = LenientInt(in.Next()) == 1 ? 1 : 0;
      e.reserved2 = LenientInt(in.Next());
      e.reserved3 = LenientInt(in.Next());
      records.push_back(e);
    }
  }
  return records;
}

}  // namespace quarn::layout
