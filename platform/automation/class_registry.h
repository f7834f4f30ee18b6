#pragma once
// The per-user class registry: an INI file at
// $QUARN_AUTOMATION_REGISTRY, else $XDG_DATA_HOME/quarn/automation/registry.ini
// (XDG_DATA_HOME defaults to ~/.local/share). It holds CLSID entries
// (server path, ProgID, threading model, misc status, type library),
// ProgID entries and TypeLib entries. Every call reads or writes the file
// anew, so another process sees a registration at once.
#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/guid.h"
#include "platform/automation/hresult.h"
#include "platform/automation/typelib.h"

namespace quarn::automation {

std::string RegistryPath();

struct ClassEntry {
  CLSID clsid;
  std::string typeName;        // the class's display name
  std::string serverPath;      // absolute path of the module
  std::string progId;          // may be empty
  std::string threadingModel;  // "Apartment"
  bool control = false;        // a control class (misc status, toolbox bitmap apply)
  bool insertable = false;
  uint32_t miscStatus = 0;
  int toolboxBitmap = 0;       // resource number
  std::optional<GUID> typeLib;
  std::string typeLibVersion;  // "1.0"
  bool propertyPage = false;
};

// Writes the class and its ProgID; REGDB_E_WRITEREGDB when the file cannot be written.
HRESULT RegisterClassEntry(const ClassEntry& entry);
// Removes the class and its ProgID entry; S_OK also when they were absent.
HRESULT UnregisterClassEntry(const CLSID& clsid);
std::optional<ClassEntry> LookupClass(const CLSID& clsid);

// TYPE_E_REGISTRYACCESS when the file cannot be written.
HRESULT RegisterTypeLibEntry(const TypeLibInfo& lib, const std::string& modulePath);
HRESULT UnregisterTypeLibEntry(const GUID& libid, uint16_t major, uint16_t minor, uint32_t lcid);
struct TypeLibEntry {
  GUID libid;
  std::string name;
  std::string version;  // "1.0"
  std::string helpString;
  std::string path;
};
std::optional<TypeLibEntry> LookupTypeLib(const GUID& libid);

// CO_E_CLASSSTRING for an unknown or malformed ProgID.
HRESULT CLSIDFromProgID(std::string_view progId, CLSID* out);

// Looks the class up, loads its module (once per process), asks the
// module's DllGetClassObject for the factory and creates the object.
// REGDB_E_CLASSNOTREG (unknown class), CO_E_DLLNOTFOUND (module missing or
// not loadable), CO_E_ERRORINDLL (no entry point), or the factory's result.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** out);
HRESULT CoGetClassObject(const CLSID& clsid, const IID& iid, void** out);

// Unloads the modules whose DllCanUnloadNow answers S_OK. Called by hosts
// after releasing their objects; returns how many modules were unloaded.
int CoFreeUnusedLibraries();

// Loads a server module and calls DllRegisterServer or DllUnregisterServer.
HRESULT RegisterServerModule(const std::string& path, bool unregister);

}  // namespace quarn::automation
