#pragma once
// The module object: one per loaded copy of the library. It names where the
// settings live (company "Quarn", application = this module's file name
// without extension, so renaming Quarnocx.so moves the store) and counts the
// objects and server locks that keep the module loaded.
#include <cstdint>
#include <string>

#include "platform/profile/profile.h"

namespace quarn::control {

class QuarnocxModule {
 public:
  static constexpr char kCompany[] = "Quarn";
  static constexpr char kSection[] = "Preferences";

  static QuarnocxModule& Instance();

  const std::string& Company() const { return profile_.company(); }
  const std::string& Application() const { return profile_.application(); }
  // The per-user profile; the settings store keeps its values in kSection.
  profile::Profile& Profile() { return profile_; }

  // Absolute path of the file this module was loaded from.
  const std::string& ModulePath() const { return path_; }

  // Objects handed out and server locks, for DllCanUnloadNow.
  void ObjectCreated() { ++objects_; }
  void ObjectDestroyed() { --objects_; }
  void Lock() { ++locks_; }
  void Unlock() { --locks_; }
  long Objects() const { return objects_; }
  long Locks() const { return locks_; }
  bool CanUnload() const { return objects_ <= 0 && locks_ <= 0; }

 private:
  QuarnocxModule();

  std::string path_;
  profile::Profile profile_;
  long objects_ = 0;  // user-interface thread only
  long locks_ = 0;
};

// The stem and path of the module that holds this code (dladdr); the stem
// falls back to "Quarnocx" when the loader cannot tell.
std::string ThisModuleStem();
std::string ThisModulePath();

}  // namespace quarn::control
