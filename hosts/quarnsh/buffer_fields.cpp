/*
 * Reads and writes single integers in a raw byte buffer, with the place and the value given as
 * text. GetField and SetField both go through Locate, which turns the offset and type words into a
 * checked place or an error, and only then touch memory. One table holds the name, size and range
 * of each type, and the parsing, the checks and the messages all draw on it. Failures come back as
 * error values that name the offending word.
 */
#include "hosts/quarnsh/buffer_fields.h"

#include <limits>
#include <string>

#include "engine/engine_block.h"
#include "hosts/quarnsh/values.h"

namespace quarn::quarnsh {

namespace {

struct TypeRow {
  std::string_view name;
  FieldType type;
  size_t size;
  int64_t lo;
  int64_t hi;
};

// A new type needs a row here and also a case in the switches of GetField and SetField.
constexpr TypeRow kTypes[] = {
    {"u8", FieldType::U8, 1, 0, std::numeric_limits<uint8_t>::max()},
    {"i8", FieldType::I8, 1, std::numeric_limits<int8_t>::min(), std::numeric_limits<int8_t>::max()},
    {"u16", FieldType::U16, 2, 0, std::numeric_limits<uint16_t>::max()},
    {"i16", FieldType::I16, 2, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()},
    {"u32", FieldType::U32, 4, 0, std::numeric_limits<uint32_t>::max()},
    {"i32", FieldType::I32, 4, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()},
};

const TypeRow& Row(FieldType t) {
  for (const TypeRow& r : kTypes)
    if (r.type == t) return r;
  return kTypes[0];
}

// Only the width matters for bounds and alignment, so a signed type is tested through the unsigned
// type of the same size.
bool Fits(FieldType t, size_t offset, size_t size) {
  switch (Row(t).size) {
    case 1: return engine::FieldFits<uint8_t>(offset, size);
    case 2: return engine::FieldFits<uint16_t>(offset, size);
    default: return engine::FieldFits<uint32_t>(offset, size);
  }
}

// The checked place of a field: its type and an offset that fits.
struct Place {
  FieldType type;
  size_t offset;
};

Result<Place> Locate(size_t size, std::string_view offsetText, std::string_view typeText) {
  const std::optional<FieldType> t = ParseFieldType(typeText);
  if (!t) return Error{"unknown field type \"" + std::string(typeText) + "\" (u8, i8, u16, i16, u32 or i32)"};
  Result<int64_t> n = ParseInteger(offsetText);
  if (!n) return Error{"offset " + n.error()};
  const std::string name(Row(*t).name);
  // The negative test comes first, since the cast to unsigned would turn -1 into a huge number.
  if (*n < 0 || uint64_t(*n) >= size || !Fits(*t, size_t(*n), size)) {
    // Picks the clearer message for an offset inside the buffer. With 16 bytes and u32, offset 6
    // leaves 6 % 4 = 2 and is called misaligned, while offset 16 is called out of range.
    if (*n >= 0 && uint64_t(*n) < size && size_t(*n) % Row(*t).size != 0)
      return Error{"offset " + std::string(offsetText) + " is not aligned for " + name};
    return Error{"offset " + std::string(offsetText) + " is out of range for " + name + " (buffer of " +
                 std::to_string(size) + " bytes)"};
  }
  return Place{*t, size_t(*n)};
}

}  // namespace

std::optional<FieldType> ParseFieldType(std::string_view text) {
  for (const TypeRow& r : kTypes)
    if (r.name == text) return r.type;
  return std::nullopt;
}

size_t FieldSize(FieldType type) { return Row(type).size; }

std::string_view FieldTypeName(FieldType type) { return Row(type).name; }

Result<int64_t> GetField(const uint8_t* base, size_t size, std::string_view offset, std::string_view type) {
  Result<Place> p = Locate(size, offset, type);
  if (!p) return Error{p.error()};
  const size_t at = p.value().offset;
  // Each type loads at its own width and sign before widening. int64_t holds all six ranges, so a
  // u32 of 4294967295 stays positive.
  switch (p.value().type) {
    case FieldType::U8: return int64_t(engine::Load<uint8_t>(base, at));
    case FieldType::I8: return int64_t(engine::Load<int8_t>(base, at));
    case FieldType::U16: return int64_t(engine::Load<uint16_t>(base, at));
    case FieldType::I16: return int64_t(engine::Load<int16_t>(base, at));
    case FieldType::U32: return int64_t(engine::Load<uint32_t>(base, at));
    case FieldType::I32: return int64_t(engine::Load<int32_t>(base, at));
  }
  return Error{"unknown field type"};
}

// An empty result means the value was stored; on an error the buffer is unchanged.
std::optional<Error> SetField(uint8_t* base, size_t size, std::string_view offset, std::string_view type,
                              std::string_view value) {
  Result<Place> p = Locate(size, offset, type);
  if (!p) return Error{p.error()};
  const TypeRow& row = Row(p.value().type);
  Result<int64_t> v = ParseInteger(value);
  if (!v) return Error{"value " + v.error()};
  // Keeps the narrowing casts below from altering the value: 200 for i8 is above 127 and is
  // refused, where a bare cast would store -56.
  if (*v < row.lo || *v > row.hi)
    return Error{"value " + std::string(value) + " does not fit " + std::string(row.name)};
  const size_t at = p.value().offset;
  switch (row.type) {
    case FieldType::U8: engine::Store<uint8_t>(base, at, uint8_t(*v)); break;
    case FieldType::I8: engine::Store<int8_t>(base, at, int8_t(*v)); break;
    case FieldType::U16: engine::Store<uint16_t>(base, at, uint16_t(*v)); break;
    case FieldType::I16: engine::Store<int16_t>(base, at, int16_t(*v)); break;
    case FieldType::U32: engine::Store<uint32_t>(base, at, uint32_t(*v)); break;
    case FieldType::I32: engine::Store<int32_t>(base, at, int32_t(*v)); break;
  }
  return std::nullopt;
}

}  // namespace quarn::quarnsh
