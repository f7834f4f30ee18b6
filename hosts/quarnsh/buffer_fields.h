#pragma once
// Fields of the shared buffers as scripts name them: an offset from the
// buffer's start and one of six integer types. Every access is checked to
// lie inside the buffer and be naturally aligned, and every value to fit
// its type, before anything is read or written.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "hosts/quarnsh/result.h"

namespace quarn::quarnsh {

enum class FieldType { U8, I8, U16, I16, U32, I32 };

std::optional<FieldType> ParseFieldType(std::string_view text);  // "u8", "i8", ... "i32"
size_t FieldSize(FieldType type);
std::string_view FieldTypeName(FieldType type);

// Reads the field at `offset` (decimal or 0x hex text) of a buffer of
// `size` bytes.
Result<int64_t> GetField(const uint8_t* base, size_t size, std::string_view offset, std::string_view type);
// Writes `value` (decimal or hex, within the type's range) there.
std::optional<Error> SetField(uint8_t* base, size_t size, std::string_view offset, std::string_view type,
                              std::string_view value);

}  // namespace quarn::quarnsh
