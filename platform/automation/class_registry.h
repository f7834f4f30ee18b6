#pragma once
// The per-user class registry: an INI file at
// $QUARN_AUTOMATION_REGISTRY, else $XDG_DATA_HOME/quarn/automation/registry.ini
// (XDG_DATA_HOME defaults to ~/.local/share). It holds CLSID entries
// (server path, ProgID, threading model, misc status, type library),
// ProgID entries and TypeLib entries (text form in registry_file.h). Every
// call reads or writes the file anew, so another process sees a
// registration at once. Writes replace the file atomically under a lock,
// creating missing directories with mode 0700; a file that is not a
// registry (garbage) is never overwritten: lookups then fail with
// REGDB_E_READREGDB and registrations with their write error.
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
  int toolboxBitmap = 0;  // resource number
  std::optional<GUID> typeLib;
  std::string typeLibVersion;  // "1.0"
  bool propertyPage = false;
};

// Writes the class and its ProgID (replacing earlier entries of either);
// REGDB_E_WRITEREGDB when the file cannot be written, E_INVALIDARG for a
// ProgID with blanks, control characters or brackets. A relative server
// path is made absolute.
HRESULT RegisterClassEntry(const ClassEntry& entry);
// Removes the class and its ProgID entry; S_OK also when they were absent.
HRESULT UnregisterClassEntry(const CLSID& clsid);
std::optional<ClassEntry> LookupClass(const CLSID& clsid);

// One entry per library and version. TYPE_E_REGISTRYACCESS when the file
// cannot be written.
HRESULT RegisterTypeLibEntry(const TypeLibInfo& lib, const std::string& modulePath);
// Removes that version's entry when it was registered for `lcid`; lcid 0
// (the neutral locale) removes it whatever its locale. S_OK also when absent.
HRESULT UnregisterTypeLibEntry(const GUID& libid, uint16_t major, uint16_t minor, uint32_t lcid);
struct TypeLibEntry {
  GUID libid;
  std::string name;
  std::string version;  // "1.0"
  std::string helpString;
  std::string path;
};
// The highest registered version.
std::optional<TypeLibEntry> LookupTypeLib(const GUID& libid);

// ProgIDs compare case-insensitively. CO_E_CLASSSTRING for an unknown or
// malformed ProgID, REGDB_E_READREGDB when the registry cannot be read.
HRESULT CLSIDFromProgID(std::string_view progId, CLSID* out);

// Looks the class up, loads its module (once per process), asks the
// module's DllGetClassObject for the factory and creates the object.
// REGDB_E_CLASSNOTREG (unknown class, or no server path), CO_E_DLLNOTFOUND
// (module missing or not loadable, or a relative server path),
// CO_E_ERRORINDLL (no entry point), REGDB_E_READREGDB (registry unreadable
// or garbage), E_UNEXPECTED (the module claimed success but handed out
// nothing, or threw), or the factory's result.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** out);
HRESULT CoGetClassObject(const CLSID& clsid, const IID& iid, void** out);

// Unloads the modules whose DllCanUnloadNow answers S_OK. Called by hosts
// after releasing their objects; returns how many modules were unloaded.
//
// Unloading drops the module from this process's table and closes our
// handle, but modules are loaded with RTLD_NODELETE, so their code stays
// mapped until exit: a module may have registered Qt metatypes or
// resources, or left a QObject or timer alive, and unmapping code those
// still point into would crash the host later, far from the cause. A class
// of an unloaded module can be created again; the module is found again
// with its static state as it was.
int CoFreeUnusedLibraries();

// Loads a server module and calls DllRegisterServer or DllUnregisterServer.
// A relative path is made absolute first (the module registers the path it
// was loaded from). CO_E_DLLNOTFOUND when it cannot be loaded,
// CO_E_ERRORINDLL when the entry point is missing, else the entry point's result.
HRESULT RegisterServerModule(const std::string& path, bool unregister);

// Why the last module load on this thread failed (the loader's message),
// for reports such as quarn-regsvr's.
std::string LastModuleError();

}  // namespace quarn::automation
