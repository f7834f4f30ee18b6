/*
 * Finds the loaded file by asking the loader which module holds a local function's address, and
 * feeds the resulting path and file stem into a singleton built on first use.
 */
#include "control/quarnocx_module.h"

#include <dlfcn.h>

#include <filesystem>

namespace quarn::control {

namespace {
// Any address inside this module will do.
void Anchor() {}
const void* AnchorAddress() { return reinterpret_cast<const void*>(&Anchor); }
}  // namespace

std::string ThisModuleStem() {
  std::string stem = profile::ModuleStem(AnchorAddress());
  return stem.empty() ? std::string("Quarnocx") : stem;
}

std::string ThisModulePath() {
  Dl_info info{};
  if (!dladdr(AnchorAddress(), &info) || !info.dli_fname || !*info.dli_fname) return {};
  std::error_code ec;
  // The loader may report a relative name, so it is resolved against the current directory; the
  // singleton keeps the answer from its construction.
  std::filesystem::path p = std::filesystem::absolute(info.dli_fname, ec);
  if (ec) return info.dli_fname;
  return p.lexically_normal().string();
}

QuarnocxModule::QuarnocxModule() : path_(ThisModulePath()), profile_(kCompany, ThisModuleStem()) {}

QuarnocxModule& QuarnocxModule::Instance() {
  static QuarnocxModule module;
  return module;
}

}  // namespace quarn::control
