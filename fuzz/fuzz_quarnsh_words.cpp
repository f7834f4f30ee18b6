// Fuzz target for quarnsh's script words: one input is one script line. It
// is tokenized, and every word goes through the integer, real, argument,
// window-size and buffer-field readers. Quoting the words must tokenize back
// to them, numbers must print back to themselves, and field access must stay
// inside a buffer of exactly the input's length (mod 64).
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/quarnsh/buffer_fields.h"
#include "hosts/quarnsh/options.h"
#include "hosts/quarnsh/script_syntax.h"
#include "hosts/quarnsh/values.h"

namespace qs = quarn::quarnsh;
namespace au = quarn::automation;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool Hex(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// [+-]?(0[xX]HEX+|DEC+): the shape ParseInteger documents.
bool IntegerShape(std::string_view w, bool* hex) {
  if (!w.empty() && (w[0] == '+' || w[0] == '-')) w.remove_prefix(1);
  *hex = w.size() > 2 && w[0] == '0' && (w[1] | 0x20) == 'x';
  if (*hex) w.remove_prefix(2);
  if (w.empty()) return false;
  for (char c : w)
    if (*hex ? !Hex(c) : !(c >= '0' && c <= '9')) return false;
  return true;
}

bool ValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = cp << 6 | (t & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

void Word(const std::string& w) {
  bool hex = false;
  const bool shaped = IntegerShape(w, &hex);
  const auto n = qs::ParseInteger(w);
  Check(n.ok() == shaped || (shaped && n.error().find("out of range") != std::string::npos));
  if (n) {
    const auto back = qs::ParseInteger(std::to_string(*n));
    Check(back.ok() && *back == *n);
    if (!hex && w.size() <= 19) Check(*n == std::strtoll(w.c_str(), nullptr, 10));
  } else if (shaped && !hex) {
    // Out of range: more than 18 digits after the leading zeros.
    const size_t digits = w.size() - w.find_first_not_of("+-0");
    Check(digits > 18);
  }
  const auto in = qs::ParseIntegerIn(w, -5, 300, "offset");
  Check(!in || (*in >= -5 && *in <= 300 && n && *in == *n));

  const auto real = qs::ParseReal(w);
  if (real) {
    const std::string shown = qs::FormatResult(au::Variant::R8(*real));
    const auto back = qs::ParseReal(shown);
    Check(back.ok() && std::bit_cast<uint64_t>(*back) == std::bit_cast<uint64_t>(*real));  // bit for bit
  }

  for (uint16_t type : {au::VT_I2, au::VT_I4, au::VT_R8, au::VT_BOOL, au::VT_BSTR}) {
    const auto v = qs::ConvertArgument(w, type);
    if (!v) continue;
    Check(v.value().Type() == type);
    if (type == au::VT_I2) Check(n && v.value().AsI2() == *n);
    if (type == au::VT_I4) Check(n && v.value().AsI4() == *n);
    if (type == au::VT_R8) Check(real && v.value().AsR8() == *real);
    if (type == au::VT_BSTR) {
      const std::string text = au::FromBstr(v.value().AsStr());
      Check(ValidUtf8(text) && (!ValidUtf8(w) || text == w));
      (void)qs::FormatResult(v.value());
    }
  }
  Check(!qs::ConvertArgument(w, au::VT_BYREF | au::VT_BSTR));

  // What a server does with the string when no type library lists the method.
  const au::Variant s = au::Variant::Str(std::string_view(w));
  for (uint16_t type : {au::VT_I2, au::VT_I4, au::VT_R8, au::VT_BOOL, au::VT_BSTR}) {
    au::Variant out;
    if (s.ChangeType(type, out) != au::S_OK) continue;
    Check(out.Type() == type);
    if (type == au::VT_R8) Check(std::isfinite(out.AsR8()) && (!real || out.AsR8() == *real));
  }

  const auto size = qs::ParseWindowSize(w);
  if (size) {
    Check(size.value().width >= 1 && size.value().width <= 16777215);
    Check(size.value().height >= 1 && size.value().height <= 16777215);
    const auto back =
        qs::ParseWindowSize(std::to_string(size.value().width) + "x" + std::to_string(size.value().height));
    Check(back.ok() && back.value() == size.value());
  }
}

constexpr au::ParamInfo kParams[] = {
    {"s", au::VT_I2},   {"l", au::VT_I4},   {"d", au::VT_R8},
    {"b", au::VT_BOOL}, {"t", au::VT_BSTR}, {"r", au::VT_BYREF | au::VT_BSTR},
};
constexpr au::MethodInfo kMethod = {1, "Every", kParams, au::VT_EMPTY, ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto tokens = qs::Tokenize(line);
  if (!tokens) {
    Check(line.find('"') != std::string_view::npos);
    return 0;
  }
  const std::vector<std::string>& words = tokens.value();

  // Without quotes or comments a line is just its blank-separated words.
  if (line.find_first_of("\"#") == std::string_view::npos) {
    std::vector<std::string> split;
    std::string cur;
    bool in = false;
    for (char c : line) {
      if (Blank(c)) {
        if (in) split.push_back(cur);
        cur.clear();
        in = false;
      } else {
        cur += c;
        in = true;
      }
    }
    if (in) split.push_back(cur);
    Check(split == words);
  }

  // Quote is for output and writes control characters as escapes the
  // tokenizer does not undo, so the round trip holds without them.
  bool plain = true;
  std::string quoted;
  for (const std::string& w : words) {
    const std::string q = qs::Quote(w);
    Check(q.find_first_of("\n\r") == std::string::npos);
    plain = plain && w.find_first_of("\n\r\t") == std::string::npos;
    quoted += q;
    quoted += ' ';
  }
  if (plain) {
    const auto again = qs::Tokenize(quoted);
    Check(again.ok() && again.value() == words);
  }

  const size_t count = words.size() < 16 ? words.size() : 16;
  for (size_t i = 0; i < count; ++i) Word(words[i]);

  // Field access on a buffer with nothing around it.
  const size_t bytes = size % 64;
  auto buffer = std::make_unique<uint8_t[]>(bytes);
  for (size_t i = 0; i + 1 < count; ++i) {
    (void)qs::GetField(buffer.get(), bytes, words[i], words[i + 1]);
    if (i + 2 < count && !qs::SetField(buffer.get(), bytes, words[i], words[i + 1], words[i + 2])) {
      const auto got = qs::GetField(buffer.get(), bytes, words[i], words[i + 1]);
      Check(got.ok() && *got == *qs::ParseInteger(words[i + 2]));
    }
  }

  // Arguments by the declared types, and as plain strings without them.
  auto typed = qs::BuildCallArguments(&kMethod, words);
  if (words.size() != 6) Check(!typed);
  if (typed) {
    // By-reference strings must survive the move out of the result.
    qs::CallArguments moved = std::move(typed).value();
    const au::Variant& ref = moved.params.args[5];
    Check(ref.Type() == (au::VT_BYREF | au::VT_BSTR) && ref.StrRefPtr() == moved.strings[0].get());
    Check(au::FromBstr(ref.AsStr()) == au::FromBstr(au::ToBstr(words[5])));
  }
  const auto untyped = qs::BuildCallArguments(nullptr, words);
  Check(untyped.ok() && untyped.value().params.args.size() == words.size());

  (void)qs::ParseOptions(words);
  return 0;
}
