/*
 * Keeps classes, ProgIDs and type libraries as named sections of one registry file, and uses them
 * to load server modules and create objects. Lookups read the file anew each time, while changes
 * are made in a callback given to UpdateRegistryFile. CoCreateInstance takes its factory from
 * CoGetClassObject, which finds the class entry, checks the module's file and directories and only
 * then loads it. RegisterServerModule takes a path instead of a class id and runs the module's own
 * registration entry point. Exceptions thrown by these module calls become E_UNEXPECTED.
 */
#include "platform/automation/class_registry.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/automation/ascii_case.h"
#include "platform/automation/com_ptr.h"
#include "platform/automation/registry_file.h"
#include "platform/automation/server_modules.h"

namespace quarn::automation {

std::string RegistryPath() {
  // The override is taken as it stands, without the absolute-path test XDG_DATA_HOME gets; an
  // empty value counts as unset.
  if (const char* p = std::getenv("QUARN_AUTOMATION_REGISTRY"); p && *p) return p;
  std::string base;
  // Relative XDG directories are invalid and ignored.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/') {
    base = x;
  } else {
    std::string home;
    // HOME comes before the password database. If neither gives a directory, `home` stays empty
    // and the path starts at /.local/share.
    if (const char* h = std::getenv("HOME"); h && *h) {
      home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
      home = pw->pw_dir;
    }
    base = home + "/.local/share";
  }
  return base + "/quarn/automation/registry.ini";
}

namespace {

constexpr std::string_view kClassKind = "CLSID";
constexpr std::string_view kProgIdKind = "ProgID";
constexpr std::string_view kTypeLibKind = "TypeLib";

// "CLSID {...}" -> ("CLSID", "{...}")
std::pair<std::string_view, std::string_view> SplitName(std::string_view name) {
  // Cuts at the first space only: "TypeLib {...} 1.0" gives "TypeLib" and "{...} 1.0", and a
  // second call splits that rest into GUID and version.
  size_t space = name.find(' ');
  if (space == std::string_view::npos) return {name, {}};
  return {name.substr(0, space), name.substr(space + 1)};
}

std::string Version(uint32_t major, uint32_t minor) { return std::to_string(major) + "." + std::to_string(minor); }

// Both numbers must fill their side of the first dot: "1.0" gives 1 and 0, while "1", "1." and
// "1.0.2" give nullopt.
std::optional<std::pair<uint32_t, uint32_t>> ParseVersion(std::string_view s) {
  size_t dot = s.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  uint32_t major = 0, minor = 0;
  auto a = std::from_chars(s.data(), s.data() + dot, major);
  auto b = std::from_chars(s.data() + dot + 1, s.data() + s.size(), minor);
  if (a.ec != std::errc() || a.ptr != s.data() + dot || b.ec != std::errc() || b.ptr != s.data() + s.size())
    return std::nullopt;
  return std::pair{major, minor};
}

template <class Int>
Int ParseNumber(const std::string* s, Int fallback = 0) {
  Int v = fallback;
  if (!s) return fallback;
  auto r = std::from_chars(s->data(), s->data() + s->size(), v);
  // The whole text must be a number in range: "12x" reads as the fallback, not as 12.
  return r.ec == std::errc() && r.ptr == s->data() + s->size() ? v : fallback;
}

// A missing key and an empty value read alike.
std::string Text(const RegistrySection& s, std::string_view key) {
  const std::string* v = s.Get(key);
  return v ? *v : std::string();
}

bool Flag(const RegistrySection& s, std::string_view key) { return Text(s, key) == "1"; }

bool IsClassSection(const RegistrySection& s, const CLSID& clsid) {
  auto [kind, rest] = SplitName(s.name);
  // Compared as GUIDs, not as text. A name without a readable GUID matches no class.
  return kind == kClassKind && GuidFromString(rest) == clsid;
}

bool IsProgIdSection(const RegistrySection& s, std::string_view progId) {
  auto [kind, rest] = SplitName(s.name);
  return kind == kProgIdKind && EqualsIgnoreCase(rest, progId);
}

// Goes by the CLSID stored in the section, so a ProgID that now leads to another class does not
// match.
bool PointsAt(const RegistrySection& s, const CLSID& clsid) {
  auto [kind, rest] = SplitName(s.name);
  const std::string* target = s.Get("CLSID");
  return kind == kProgIdKind && target && GuidFromString(*target) == clsid;
}

// The library and version of a "TypeLib {...} 1.0" section.
struct TypeLibKey {
  GUID libid;
  uint32_t major, minor;
};
// A section with a malformed GUID or version yields nullopt, so the type library functions pass
// over it.
std::optional<TypeLibKey> ParseTypeLibName(std::string_view name) {
  auto [kind, rest] = SplitName(name);
  if (kind != kTypeLibKind) return std::nullopt;
  auto [guidText, versionText] = SplitName(rest);
  auto guid = GuidFromString(guidText);
  auto version = ParseVersion(versionText);
  if (!guid || !version) return std::nullopt;
  return TypeLibKey{*guid, version->first, version->second};
}

// Overwrites the first section that matches in place (so registering again
// rewrites the same file), drops other matches, or appends a new one.
template <class Match>
RegistrySection& Replace(RegistryDoc& doc, Match match, const std::string& name) {
  // An index equal to the size means no match yet. Sections are erased only after the first match
  // and only behind it, so the index stays right: with matches at 1 and 3 of four sections, 1 is
  // kept, 3 goes and the size drops to 3.
  size_t first = doc.sections.size();
  for (size_t i = 0; i < doc.sections.size();) {
    if (!match(doc.sections[i])) {
      ++i;
    } else if (first == doc.sections.size()) {
      first = i++;
    } else {
      doc.sections.erase(doc.sections.begin() + std::ptrdiff_t(i));
    }
  }
  if (first == doc.sections.size()) doc.sections.push_back({});
  // The reference points into the vector, so it holds only until sections are next added or
  // erased. RegisterClassEntry is done with one before it calls Replace again.
  RegistrySection& s = doc.sections[first];
  s.name = name;
  // Old values are cleared so that a key not set this time, such as an optional TypeLib, does not
  // linger from the last registration.
  s.values.clear();
  return s;
}

template <class Match>
bool RemoveAll(RegistryDoc& doc, Match match) {
  size_t before = doc.sections.size();
  std::erase_if(doc.sections, match);
  return doc.sections.size() != before;
}

// An empty ProgID passes, as a class may be registered without one; CLSIDFromProgID tests for
// empty itself.
bool ValidProgId(std::string_view p) {
  if (p.size() > 255) return false;
  for (char c : p) {
    auto u = static_cast<unsigned char>(c);
    // Admits printable ASCII without the space. Brackets and the equals sign are section and key
    // syntax in an INI file.
    if (u <= 0x20 || u >= 0x7F || c == '[' || c == ']' || c == '=') return false;
  }
  return true;
}

// A relative path is resolved against the current directory at registration, because
// CoGetClassObject refuses a server path that does not start with a slash. If that fails, the path
// is returned unchanged.
std::string Absolute(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::error_code ec;
  auto abs = std::filesystem::absolute(path, ec);
  return ec ? path : abs.lexically_normal().string();
}

// A refused file (not a regular file, or not to be trusted) has no entries.
HRESULT ReadDoc(RegistryDoc* doc) {
  const RegistryRead read = ReadRegistryFile(RegistryPath(), doc);
  return read == RegistryRead::Ok || read == RegistryRead::Refused ? S_OK : REGDB_E_READREGDB;
}

HRESULT FindClass(const CLSID& clsid, ClassEntry* out) {
  RegistryDoc doc;
  if (HRESULT hr = ReadDoc(&doc); Failed(hr)) return hr;
  // The first section for the class wins; later duplicates are not looked at.
  for (const RegistrySection& s : doc.sections) {
    if (!IsClassSection(s, clsid)) continue;
    ClassEntry e;
    e.clsid = clsid;
    e.typeName = Text(s, "TypeName");
    e.serverPath = Text(s, "Server");
    e.progId = Text(s, "ProgID");
    e.threadingModel = Text(s, "ThreadingModel");
    e.control = Flag(s, "Control");
    e.insertable = Flag(s, "Insertable");
    e.miscStatus = ParseNumber<uint32_t>(s.Get("MiscStatus"));
    e.toolboxBitmap = ParseNumber<int>(s.Get("ToolboxBitmap"));
    // A TypeLib value that is not a GUID leaves the entry without a type library instead of
    // failing the lookup.
    if (const std::string* lib = s.Get("TypeLib")) e.typeLib = GuidFromString(*lib);
    e.typeLibVersion = Text(s, "Version");
    e.propertyPage = Flag(s, "PropertyPage");
    *out = std::move(e);
    return S_OK;
  }
  return REGDB_E_CLASSNOTREG;
}

}  // namespace

HRESULT RegisterClassEntry(const ClassEntry& entry) {
  // Checked before the registry is touched, so a bad ProgID changes nothing.
  if (!ValidProgId(entry.progId)) return E_INVALIDARG;
  const std::string clsidText = ToString(entry.clsid);
  const std::string server = Absolute(entry.serverPath);
  bool ok = UpdateRegistryFile(RegistryPath(), [&](RegistryDoc& doc) {
    // A ProgID this class had before goes with it.
    std::vector<std::string> oldProgIds;
    // The old names are collected first because RemoveAll erases sections, which would invalidate
    // this loop. A name that differs only in case is not collected; the ProgID step below rewrites
    // its section.
    for (const RegistrySection& s : doc.sections)
      if (IsClassSection(s, entry.clsid))
        if (std::string old = Text(s, "ProgID"); !old.empty() && !EqualsIgnoreCase(old, entry.progId))
          oldProgIds.push_back(std::move(old));
    // Both tests are needed: an old name that another class has since taken over must stay.
    for (const std::string& old : oldProgIds)
      RemoveAll(doc, [&](const RegistrySection& p) { return IsProgIdSection(p, old) && PointsAt(p, entry.clsid); });

    RegistrySection& c = Replace(
        doc, [&](const RegistrySection& s) { return IsClassSection(s, entry.clsid); },
        std::string(kClassKind) + " " + clsidText);
    c.Set("TypeName", entry.typeName);
    c.Set("Server", server);
    c.Set("ProgID", entry.progId);
    c.Set("ThreadingModel", entry.threadingModel);
    c.Set("Control", entry.control ? "1" : "0");
    c.Set("Insertable", entry.insertable ? "1" : "0");
    c.Set("MiscStatus", std::to_string(entry.miscStatus));
    c.Set("ToolboxBitmap", std::to_string(entry.toolboxBitmap));
    if (entry.typeLib) c.Set("TypeLib", ToString(*entry.typeLib));
    c.Set("Version", entry.typeLibVersion);
    c.Set("PropertyPage", entry.propertyPage ? "1" : "0");

    // The match is by name alone, so a ProgID held by another class is redirected to this one: the
    // last registration wins. The other class's own section is left as it is and still lists the
    // name.
    if (!entry.progId.empty()) {
      RegistrySection& p = Replace(
          doc, [&](const RegistrySection& s) { return IsProgIdSection(s, entry.progId); },
          std::string(kProgIdKind) + " " + entry.progId);
      p.Set("CLSID", clsidText);
      p.Set("TypeName", entry.typeName);
    }
    return true;
  });
  return ok ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT UnregisterClassEntry(const CLSID& clsid) {
  // Takes the class section and every ProgID section leading to it, including ones the class
  // section does not list.
  auto match = [&](const RegistrySection& s) { return IsClassSection(s, clsid) || PointsAt(s, clsid); };
  RegistryDoc doc;
  if (HRESULT hr = ReadDoc(&doc); Failed(hr)) return hr;
  if (!RemoveAll(doc, match)) return S_OK;  // nothing to write, so nothing that can fail
  // The removal runs again on the document the update supplies; the copy read above served only to
  // find out whether a write is needed.
  bool ok = UpdateRegistryFile(RegistryPath(), [&](RegistryDoc& d) { return RemoveAll(d, match); });
  return ok ? S_OK : REGDB_E_WRITEREGDB;
}

// An unreadable registry and an unregistered class both give nullopt.
std::optional<ClassEntry> LookupClass(const CLSID& clsid) {
  ClassEntry e;
  if (Failed(FindClass(clsid, &e))) return std::nullopt;
  return e;
}

HRESULT RegisterTypeLibEntry(const TypeLibInfo& lib, const std::string& modulePath) {
  const std::string path = Absolute(modulePath);
  // LCID is not part of the match, so registering the same library and version in another language
  // replaces the earlier entry.
  auto match = [&](const RegistrySection& s) {
    auto key = ParseTypeLibName(s.name);
    return key && key->libid == lib.libid && key->major == lib.major && key->minor == lib.minor;
  };
  bool ok = UpdateRegistryFile(RegistryPath(), [&](RegistryDoc& doc) {
    RegistrySection& s = Replace(
        doc, match, std::string(kTypeLibKind) + " " + ToString(lib.libid) + " " + Version(lib.major, lib.minor));
    s.Set("Name", lib.name);
    s.Set("LCID", std::to_string(lib.lcid));
    s.Set("HelpString", lib.helpString);
    s.Set("HelpFile", lib.helpFile);
    s.Set("Path", path);
    return true;
  });
  return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}

HRESULT UnregisterTypeLibEntry(const GUID& libid, uint16_t major, uint16_t minor, uint32_t lcid) {
  auto match = [&](const RegistrySection& s) {
    auto key = ParseTypeLibName(s.name);
    if (!key || key->libid != libid || key->major != major || key->minor != minor) return false;
    // An lcid of 0 matches any language. A missing or malformed LCID reads as 0, so such a section
    // is not removed when a specific language is asked for.
    return lcid == 0 || ParseNumber<uint32_t>(s.Get("LCID")) == lcid;
  };
  RegistryDoc doc;
  // Does not go through ReadDoc, since a failed read must come back as a type library error here,
  // not as REGDB_E_READREGDB.
  if (const RegistryRead read = ReadRegistryFile(RegistryPath(), &doc); read == RegistryRead::Refused)
    return S_OK;  // nothing of ours is in it
  else if (read != RegistryRead::Ok)
    return TYPE_E_REGISTRYACCESS;
  if (!RemoveAll(doc, match)) return S_OK;
  bool ok = UpdateRegistryFile(RegistryPath(), [&](RegistryDoc& d) { return RemoveAll(d, match); });
  return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}

std::optional<TypeLibEntry> LookupTypeLib(const GUID& libid) {
  RegistryDoc doc;
  if (Failed(ReadDoc(&doc))) return std::nullopt;
  const RegistrySection* best = nullptr;
  TypeLibKey bestKey{};
  for (const RegistrySection& s : doc.sections) {
    auto key = ParseTypeLibName(s.name);
    if (!key || key->libid != libid) continue;
    // The highest version wins, compared as numbers: 1.10 beats 1.9, which a text comparison would
    // reverse. On a tie the earlier section stays.
    if (!best || std::pair(key->major, key->minor) > std::pair(bestKey.major, bestKey.minor)) {
      best = &s;
      bestKey = *key;
    }
  }
  if (!best) return std::nullopt;
  return TypeLibEntry{libid, Text(*best, "Name"), Version(bestKey.major, bestKey.minor), Text(*best, "HelpString"),
                      Text(*best, "Path")};
}

HRESULT CLSIDFromProgID(std::string_view progId, CLSID* out) {
  if (!out) return E_POINTER;
  *out = CLSID{};
  if (progId.empty() || !ValidProgId(progId)) return CO_E_CLASSSTRING;
  RegistryDoc doc;
  if (HRESULT hr = ReadDoc(&doc); Failed(hr)) return hr;
  const RegistrySection* found = nullptr;
  for (const RegistrySection& s : doc.sections) {
    if (!IsProgIdSection(s, progId)) continue;
    // With sections "Abc.X" and "abc.x" in that order, asking for "abc.x" gives the second, while
    // "ABC.X" matches neither exactly and gives the first.
    if (!found || SplitName(s.name).second == progId) found = &s;  // the exact spelling wins
  }
  const std::string* text = found ? found->Get("CLSID") : nullptr;
  auto clsid = text ? GuidFromString(*text) : std::nullopt;
  // An unknown ProgID, a section without a CLSID and one with an unreadable CLSID all give the
  // same error.
  if (!clsid) return CO_E_CLASSSTRING;
  *out = *clsid;
  return S_OK;
}

namespace {

// The module file and the directories that name it: the one of the path as
// registered (where a link could be swapped) and the one of the file the
// link leads to.
std::string WhyModuleUntrusted(const std::string& path, const struct stat& module) {
  // Answers the first objection found, as text for the refusal message; an empty string means
  // there was none.
  if (std::string why = WhyUntrusted(module.st_uid, module.st_mode); !why.empty()) return why;
  std::vector<std::string> dirs{std::filesystem::path(path).parent_path().string()};
  std::error_code ec;
  // The second directory is added only when it differs, so a module reached without links has its
  // directory examined once.
  if (const std::filesystem::path real = std::filesystem::canonical(path, ec); !ec)
    if (std::string dir = real.parent_path().string(); dir != dirs.front()) dirs.push_back(std::move(dir));
  for (const std::string& dir : dirs) {
    struct stat st {};
    // A directory we cannot look at cannot be vouched for.
    if (::stat(dir.c_str(), &st) != 0) return "its directory " + dir + " cannot be examined";
    // The module's owner is passed along, so the directory is judged in relation to who owns the
    // file in it.
    if (std::string why = WhyUntrustedDirectory(dir, st.st_uid, st.st_mode, module.st_uid); !why.empty()) return why;
  }
  return {};
}

}  // namespace

HRESULT CoGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ClassEntry entry;
  if (HRESULT hr = FindClass(clsid, &entry); Failed(hr)) return hr;
  if (entry.serverPath.empty()) return REGDB_E_CLASSNOTREG;
  // A registered server is always an absolute path; never search for one.
  if (entry.serverPath.front() != '/') return CO_E_DLLNOTFOUND;
  // Code that another user could have put there is not ours to run: the
  // entry counts as absent.
  if (struct stat st{}; ::stat(entry.serverPath.c_str(), &st) == 0) {
    if (const std::string why = WhyModuleUntrusted(entry.serverPath, st); !why.empty()) {
      // The caller sees only a class that is not registered; the reason goes to RefuseOnce.
      RefuseOnce("the module " + entry.serverPath + " of class " + ToString(clsid), why);
      return REGDB_E_CLASSNOTREG;
    }
  }
  ServerModule module;
  if (HRESULT hr = LoadServerModule(entry.serverPath, &module); Failed(hr)) return hr;
  // The module loaded but has no class object entry point, which is reported apart from a class
  // that is not registered.
  if (!module.getClassObject) return CO_E_ERRORINDLL;
  HRESULT hr;
  try {
    hr = module.getClassObject(clsid, iid, out);
  } catch (...) {
    hr = E_UNEXPECTED;
  }
  // The server may have written to `out` before it failed; clearing it keeps the caller from using
  // or releasing a stale pointer.
  if (Failed(hr)) {
    *out = nullptr;
    return hr;
  }
  // Success with a null pointer is turned into an error, so a caller that sees success has an
  // object. CoCreateInstance does the same and relies on it when it uses the factory.
  return *out ? hr : E_UNEXPECTED;
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The factory is needed for this one creation only and is not kept for the next call.
  ComPtr<IClassFactory> factory;
  if (HRESULT hr = CoGetClassObject(clsid, IClassFactory::kIID, factory.Out()); Failed(hr)) return hr;
  HRESULT hr;
  try {
    hr = factory->CreateInstance(outer, iid, out);
  } catch (...) {
    hr = E_UNEXPECTED;
  }
  if (Failed(hr)) {
    *out = nullptr;
    return hr;
  }
  return *out ? hr : E_UNEXPECTED;
}

int CoFreeUnusedLibraries() { return FreeUnusedServerModules(); }

HRESULT RegisterServerModule(const std::string& path, bool unregister) {
  ServerModule module;
  // The path goes to the loader as given: no registry lookup and no conversion to an absolute path
  // takes place here.
  if (HRESULT hr = LoadServerModule(path, &module); Failed(hr)) return hr;
  auto entry = unregister ? module.unregisterServer : module.registerServer;
  // A module may lack either entry point; the one asked for must be there, or nothing is run.
  if (!entry) return CO_E_ERRORINDLL;
  try {
    return entry();
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace quarn::automation
