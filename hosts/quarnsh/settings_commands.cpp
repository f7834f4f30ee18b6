// settings: the control's per-user settings store, section "Preferences".
#include <ostream>

#include "hosts/quarnsh/session.h"
#include "platform/profile/profile.h"

namespace quarn::quarnsh {

namespace {

constexpr char kSection[] = "Preferences";

// The store keeps '/' and '\' as section separators: such a key would
// reach outside "Preferences".
void CheckKey(const std::string& key) {
  // Each verb runs this check before it uses the key, so a refused key is neither read nor
  // written.
  if (key.empty()) throw ScriptError("a settings key cannot be empty");
  if (key.find_first_of("/\\") != std::string::npos) throw ScriptError("settings key \"" + key + "\" holds / or \\");
}

void Settings(Session& s, Words args) {
  // Fetched before the verb is looked at, so without a control even a misspelt verb reports the
  // missing control, not the usage.
  control::IQuarnocxHostAccess& access = s.HostAccess();
  profile::Profile store(access.ProfileCompany(), access.ProfileApplication());
  const std::string& verb = args[0];
  // The table admits two or three words whatever the verb, so each branch tests its own count:
  // "settings get Key extra" matches none and ends in the usage error.
  if (verb == "get" && args.size() == 2) {
    CheckKey(args[1]);
    const std::optional<std::string> v = store.GetString(kSection, args[1]);
    s.Out() << "= " << (v ? *v : std::string("(absent)")) << "\n";
  } else if (verb == "set" && args.size() == 3) {
    CheckKey(args[1]);
    // A quoted "" counts as the third word, so an empty text is passed on as a value to write;
    // taking a key out is left to unset.
    if (!store.WriteString(kSection, args[1], args[2]))
      throw ScriptError("cannot write the settings store " + store.FilePath());
  } else if (verb == "unset" && args.size() == 2) {
    CheckKey(args[1]);
    if (!store.Remove(kSection, args[1])) throw ScriptError("cannot write the settings store " + store.FilePath());
  } else {
    ThrowUsage();
  }
}

}  // namespace

void AddSettingsCommands(Session& s) {
  CommandTable& t = s.Commands();
  t.Add({"settings", "settings get <Key> | settings set <Key> <text> | settings unset <Key>", 2, 3,
         [&s](Words a) { Settings(s, a); }});
}

}  // namespace quarn::quarnsh
