#pragma once
// The engine block's fields as scripts name them: "estop", "heartbeat",
// "x.position", "in.x-limit-plus.level", "ext.lease", "x.homed", ... Each
// name stands for an offset and the field's type, as engine/engine_block.h
// lays them out.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/quarnsh/buffer_fields.h"

namespace quarn::quarnsh {

struct NamedField {
  std::string name;
  size_t offset;
  FieldType type;
};

// Every named field of the block, in block order.
const std::vector<NamedField>& BlockFields();
// Null for a name the block does not have.
const NamedField* FindBlockField(std::string_view name);

}  // namespace quarn::quarnsh
