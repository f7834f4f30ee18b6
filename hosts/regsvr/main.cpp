// quarn-regsvr [-u] PATH
//
// Loads a server module and calls its DllRegisterServer (or, with -u,
// DllUnregisterServer), which writes (or removes) its classes and type
// library in the per-user class registry. Prints one line: the result on
// stdout and exit status 0, or "quarn-regsvr: <reason> (0x%08X)" on stderr
// and exit status 1. Bad usage exits with 2.
#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/automation/class_registry.h"

using namespace quarn::automation;

namespace {

constexpr char kUsage[] = "usage: quarn-regsvr [-u] PATH\n";

std::string Reason(HRESULT hr, const std::string& path, bool unregister) {
  const std::string entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  const std::string verb = unregister ? "unregister" : "register";
  switch (hr) {
    case CO_E_DLLNOTFOUND: return "cannot load " + LastModuleError();
    case CO_E_ERRORINDLL: return path + " has no " + entry + " entry point";
    case SELFREG_E_TYPELIB: return entry + " in " + path + " could not " + verb + " the type library";
    case SELFREG_E_CLASS: return entry + " in " + path + " could not " + verb + " a class";
    case E_UNEXPECTED: return entry + " in " + path + " failed unexpectedly";
    default: return entry + " in " + path + " failed";
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  bool optionsDone = false;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsDone && (arg == "-h" || arg == "--help")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (!optionsDone && arg == "--") {
      optionsDone = true;
    } else if (!optionsDone && arg == "-u" && !unregister) {
      unregister = true;
    } else if ((!optionsDone && arg.starts_with('-')) || !path.empty() || arg.empty()) {
      std::fputs(kUsage, stderr);
      return 2;
    } else {
      path = arg;
    }
  }
  if (path.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  // Some modules create Qt objects while they register; give them an application.
  QCoreApplication app(argc, argv);
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  const std::string shown = ec ? path : absolute.lexically_normal().string();
  const HRESULT hr = RegisterServerModule(path, unregister);
  if (Failed(hr)) {
    std::fprintf(stderr, "quarn-regsvr: %s (0x%08X)\n", Reason(hr, shown, unregister).c_str(), uint32_t(hr));
    return 1;
  }
  std::printf("quarn-regsvr: %s %s\n", unregister ? "unregistered" : "registered", shown.c_str());
  return 0;
}
