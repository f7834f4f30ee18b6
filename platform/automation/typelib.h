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

  // Tables mostly number their methods in order from the first: the place
  // the id would have then is looked at first (inline, for Invoke), and the
  // rest only after.
  const MethodInfo* Find(DISPID id) const {
    if (!methods.empty()) {
      const int64_t at = int64_t(id) - int64_t(methods.front().id);
      if (at >= 0 && at < int64_t(methods.size()) && methods[size_t(at)].id == id) return &methods[size_t(at)];
    }
    return FindListed(id);
  }
  const MethodInfo* FindListed(DISPID id) const;              // in list order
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
