#pragma once
// Static type-library descriptors compiled into a server module. They are
// plain constant data: hosts read names, dispids and parameter types from
// them, and registration writes the library's entry from them.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/automation/guid.h"
#include "platform/automation/interfaces.h"
#include "platform/automation/variant.h"

namespace quarn::automation {

struct ParamInfo {
  std::string_view name;
  uint16_t type;  // VarType
};

struct MethodInfo {
  DISPID id;
  std::string_view name;
  std::span<const ParamInfo> params;
  uint16_t result;  // VT_EMPTY: the method declares no result
  std::string_view doc;
};

struct InterfaceInfo {
  IID iid;
  std::string_view name;
  std::string_view doc;
  std::span<const MethodInfo> methods;

  const MethodInfo* Find(DISPID id) const;
  const MethodInfo* FindByName(std::string_view name) const;  // case-insensitive
};

struct CoClassInfo {
  CLSID clsid;
  std::string_view name;
  std::string_view doc;
  const InterfaceInfo* defaultInterface;
  const InterfaceInfo* eventInterface;
  // The further interfaces the class implements, beside its default one.
  std::span<const InterfaceInfo* const> otherInterfaces = {};
};

struct TypeLibInfo {
  GUID libid;
  std::string_view name;
  uint16_t major;
  uint16_t minor;
  uint32_t lcid;
  std::string_view helpString;
  std::string_view helpFile;
  std::span<const InterfaceInfo* const> interfaces;
  std::span<const CoClassInfo* const> coclasses;
};

// "short", "long", "double", "bool", "string", "string*", "void".
std::string_view TypeName(uint16_t type);

// "<dispid> <Name>(<type> <param>, ...) -> <type|void>"
std::string FormatSignature(const MethodInfo& m);

}  // namespace quarn::automation
