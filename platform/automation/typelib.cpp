#include "platform/automation/typelib.h"

#include "platform/automation/ascii_case.h"

namespace quarn::automation {

const MethodInfo* InterfaceInfo::FindListed(DISPID id) const {
  for (const MethodInfo& m : methods)
    if (m.id == id) return &m;
  return nullptr;
}

const MethodInfo* InterfaceInfo::FindByName(std::string_view name) const {
  for (const MethodInfo& m : methods)
    if (EqualsIgnoreCase(m.name, name)) return &m;
  return nullptr;
}

std::string_view TypeName(uint16_t type) {
  switch (type) {
    case VT_EMPTY: return "void";
    case VT_I2: return "short";
    case VT_I4: return "long";
    case VT_R8: return "double";
    case VT_BOOL: return "bool";
    case VT_BSTR: return "string";
    // Both flags must match together: VT_BYREF alone, or with another base type, gives "unknown".
    case VT_BYREF | VT_BSTR: return "string*";
    default: return "unknown";
  }
}

std::string FormatSignature(const MethodInfo& m) {
  std::string out = std::to_string(m.id);
  out += ' ';
  out += m.name;
  out += '(';
  for (size_t i = 0; i < m.params.size(); ++i) {
    if (i) out += ", ";
    out += TypeName(m.params[i].type);
    out += ' ';
    out += m.params[i].name;
  }
  out += ") -> ";
  out += TypeName(m.result);
  return out;
}

}  // namespace quarn::automation
