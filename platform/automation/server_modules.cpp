/*
 * Loads server modules with dlopen, keeps them in one process-wide table keyed by real path, and
 * drops those that report themselves unused. The table is touched only under TableMutex, while
 * module code is called without it, because that code may come back into these functions and the
 * mutex is not recursive. Each step that follows such a call therefore allows for a changed table.
 */
#include "platform/automation/server_modules.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

namespace quarn::automation {

namespace {

struct Loaded {
  ServerModule module;
  void* handle = nullptr;
};

std::mutex& TableMutex() {
  static std::mutex m;
  return m;
}

std::map<std::string, Loaded>& Table() {
  static auto* table = new std::map<std::string, Loaded>;  // outlives static destructors of modules
  return *table;
}

// Kept per thread and written only on failure, so a later successful load leaves the old text in
// place.
thread_local std::string lastError;

template <class Fn>
Fn Symbol(void* handle, const char* name) {
  return reinterpret_cast<Fn>(::dlsym(handle, name));
}

}  // namespace

std::string LastModuleError() { return lastError; }

HRESULT LoadServerModule(const std::string& given, ServerModule* out) {
  // Never a bare name: dlopen would search the library path for it.
  std::error_code ec;
  const std::string path = given.empty() ? given : std::filesystem::absolute(given, ec).lexically_normal().string();
  char real[PATH_MAX];
  if (path.empty() || !::realpath(path.c_str(), real)) {
    lastError = given + ": " + std::strerror(path.empty() ? ENOENT : errno);
    return CO_E_DLLNOTFOUND;
  }
  struct stat st;
  if (::stat(real, &st) != 0 || !S_ISREG(st.st_mode)) {
    lastError = given + ": not a regular file";
    return CO_E_DLLNOTFOUND;
  }
  {
    std::lock_guard lock(TableMutex());
    // The real path is the key, so two links to one file share an entry.
    if (auto it = Table().find(real); it != Table().end()) {
      *out = it->second.module;
      return S_OK;
    }
  }
  // Loaded under the name given, which is the name the module sees for itself.
  ::dlerror();
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    const char* why = ::dlerror();
    lastError = why ? why : given + ": cannot be loaded";
    return CO_E_DLLNOTFOUND;
  }
  Loaded loaded;
  loaded.handle = handle;
  loaded.module.path = path;
  loaded.module.getClassObject = Symbol<DllGetClassObjectFn>(handle, "DllGetClassObject");
  loaded.module.canUnloadNow = Symbol<DllCanUnloadNowFn>(handle, "DllCanUnloadNow");
  loaded.module.registerServer = Symbol<DllRegisterServerFn>(handle, "DllRegisterServer");
  loaded.module.unregisterServer = Symbol<DllUnregisterServerFn>(handle, "DllUnregisterServer");
  std::lock_guard lock(TableMutex());
  auto [it, inserted] = Table().emplace(real, loaded);
  // Gives back the extra reference; the caller gets the entry that was there first.
  if (!inserted) ::dlclose(handle);  // loaded meanwhile by a module's own start-up
  *out = it->second.module;
  return S_OK;
}

int FreeUnusedServerModules() {
  // Copies the entry points under the lock so that they can be called after it is released.
  std::vector<std::pair<std::string, DllCanUnloadNowFn>> candidates;
  {
    std::lock_guard lock(TableMutex());
    for (const auto& [key, loaded] : Table())
      if (loaded.module.canUnloadNow) candidates.emplace_back(key, loaded.module.canUnloadNow);
  }
  int dropped = 0;
  for (const auto& [key, canUnloadNow] : candidates) {
    HRESULT hr;
    try {
      hr = canUnloadNow();
    } catch (...) {
      // A module that throws counts as still in use and stays loaded.
      hr = E_UNEXPECTED;
    }
    if (hr != S_OK) continue;
    std::lock_guard lock(TableMutex());
    // Looked up again because the entry may have gone while the lock was free.
    auto it = Table().find(key);
    if (it == Table().end()) continue;
    ::dlclose(it->second.handle);  // RTLD_NODELETE: the code stays mapped
    Table().erase(it);
    ++dropped;
  }
  return dropped;
}

}  // namespace quarn::automation
