#pragma once
// The quarn component in HAL: its pins made in HAL's shared memory as
// BridgePins, announced ready, and taken down safe. HAL's library is opened
// at run time, so a machine without it gets one line saying what to install
// (and --write-hal works without it).
#include <memory>
#include <string>

#include "driver/hal_bridge.h"

namespace quarn::driver {

inline constexpr char kHalMissing[] = "HAL is not installed: install the Debian package linuxcnc-uspace";

class HalComponent {
 public:
  // The component `name` with its pins named <name>.<pin>; nullptr and one
  // line in `error` when HAL is missing or refuses.
  static std::unique_ptr<HalComponent> Create(const std::string& name, std::string* error);
  // Outputs safe, then the component leaves HAL.
  ~HalComponent();
  HalComponent(const HalComponent&) = delete;
  HalComponent& operator=(const HalComponent&) = delete;

  // Tells HAL (and loadusr -W) that the pins are there.
  bool Ready(std::string* error);
  const BridgePins& pins() const { return pins_; }

 private:
  struct Api;
  HalComponent(std::shared_ptr<Api> api, int id) : api_(std::move(api)), id_(id) {}
  bool MakePins(const std::string& name, std::string* error);

  std::shared_ptr<Api> api_;
  int id_;
  BridgePins pins_;
};

}  // namespace quarn::driver
