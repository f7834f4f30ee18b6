/*
 * Opens HAL's library at run time, joins HAL as a component and registers the pins that the bridge
 * works through. Create resolves the library's functions, takes a component id, has MakePins
 * register the pins and puts the outputs at rest; Ready is a separate step, for when the caller
 * can serve. The pin pointers live in HAL's shared memory and pins_ holds their addresses, so a
 * copy of pins_ must not be used once the component is destroyed.
 */
#include "driver/hal_component.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "driver/hal_names.h"

#ifndef ULAPI
#define ULAPI
#endif
#include <hal.h>

namespace quarn::driver {

// BridgePins holds HAL's pin storage as plain volatile types (the pointers
// below convert only when they are the same).
static_assert(sizeof(hal_float_t) == sizeof(double));
static_assert(std::is_same_v<hal_s32_t, volatile int32_t>);
static_assert(std::is_same_v<hal_bit_t, volatile bool>);

// The few entry points we use, from HAL's library opened at run time.
struct HalComponent::Api {
  void* library = nullptr;
  decltype(&hal_init) init = nullptr;
  decltype(&hal_ready) ready = nullptr;
  decltype(&hal_exit) exit = nullptr;
  decltype(&hal_malloc) malloc = nullptr;
  decltype(&hal_pin_float_new) pinFloat = nullptr;
  decltype(&hal_pin_s32_new) pinS32 = nullptr;
  decltype(&hal_pin_bit_new) pinBit = nullptr;
  // Runs when the last owner lets go, so a Create that fails before the component exists also
  // closes the library. The function pointers above are dead from then on.
  ~Api() {
    if (library) dlclose(library);
  }
};

namespace {

// F is deduced from the Api member, so the looked-up symbol gets the signature declared in hal.h.
// A missing symbol gives false, which ends the chain of lookups in Create.
template <class F>
bool Resolve(void* library, const char* name, F* out) {
  *out = reinterpret_cast<F>(dlsym(library, name));
  return *out != nullptr;
}

}  // namespace

std::unique_ptr<HalComponent> HalComponent::Create(const std::string& name, std::string* error) {
  auto api = std::make_shared<Api>();
  // QUARN_HAL_LIBRARY names another build of LinuxCNC's HAL library.
  const char* library = std::getenv("QUARN_HAL_LIBRARY");
  // An empty variable counts as unset. RTLD_NOW makes a library with unresolved symbols fail here,
  // where it can be reported, and not at a later call.
  api->library = dlopen(library && *library ? library : "liblinuxcnchal.so.0", RTLD_NOW | RTLD_GLOBAL);
  if (!api->library || !Resolve(api->library, "hal_init", &api->init) ||
      !Resolve(api->library, "hal_ready", &api->ready) || !Resolve(api->library, "hal_exit", &api->exit) ||
      !Resolve(api->library, "hal_malloc", &api->malloc) ||
      !Resolve(api->library, "hal_pin_float_new", &api->pinFloat) ||
      !Resolve(api->library, "hal_pin_s32_new", &api->pinS32) ||
      !Resolve(api->library, "hal_pin_bit_new", &api->pinBit)) {
    *error = kHalMissing;
    return nullptr;
  }
  const int id = api->init(name.c_str());
  if (id < 0) {
    *error = "HAL refused the component " + name + " (is one of that name running?)";
    return nullptr;
  }
  // From here the object owns the id: a return without it runs the destructor, which gives the id
  // back to HAL.
  std::unique_ptr<HalComponent> c(new HalComponent(std::move(api), id));
  if (!c->MakePins(name, error)) return nullptr;
  SafeOutputs(c->pins_);
  return c;
}

bool HalComponent::MakePins(const std::string& name, std::string* error) {
  // HAL keeps the pointers to the pin storage in its own shared memory.
  struct Storage {
    hal_float_t* velocityCmd[7];
    hal_float_t* maxAccel[7];
    hal_bit_t* enable[7];
    hal_s32_t* counts[7];
    hal_float_t* velocityFb[7];
    hal_bit_t* in[26];
    hal_bit_t* out[10];
    hal_s32_t* encoder[3];
    hal_bit_t* estop;
    hal_float_t* alive;
    hal_bit_t* watchdog;
  };
  // One block holds the pointers for the whole set of pins. HAL has no call to free it, so the
  // failure paths below leave it as it is.
  auto* s = static_cast<Storage*>(api_->malloc(sizeof(Storage)));
  if (!s) {
    *error = "HAL has no memory for the pins";
    return false;
  }
  // Gathers the results by OR: a nonzero result stays nonzero whatever follows, so one test after
  // the last pin is enough.
  int failed = 0;
  const auto pinName = [&](const std::string& rest) { return name + "." + rest; };
  for (size_t a = 0; a < kHalAxes.size(); ++a) {
    const std::string axis = kHalAxes[a];
    failed |= api_->pinFloat(pinName(axis + ".velocity-cmd").c_str(), HAL_OUT, &s->velocityCmd[a], id_);
    failed |= api_->pinFloat(pinName(axis + ".max-accel").c_str(), HAL_OUT, &s->maxAccel[a], id_);
    failed |= api_->pinBit(pinName(axis + ".enable").c_str(), HAL_OUT, &s->enable[a], id_);
    failed |= api_->pinS32(pinName(axis + ".counts").c_str(), HAL_IN, &s->counts[a], id_);
    failed |= api_->pinFloat(pinName(axis + ".velocity-fb").c_str(), HAL_IN, &s->velocityFb[a], id_);
  }
  for (size_t n = 0; n < kHalInputs.size(); ++n)
    failed |= api_->pinBit(pinName(std::string("in.") + kHalInputs[n]).c_str(), HAL_IN, &s->in[n], id_);
  for (size_t n = 0; n < kHalOutputs.size(); ++n)
    failed |= api_->pinBit(pinName(std::string("out.") + kHalOutputs[n]).c_str(), HAL_OUT, &s->out[n], id_);
  // Pin names count from 1 and storage from 0: e = 0 makes encoder.1.counts, kept in encoder[0].
  for (int e = 0; e < kHalEncoders; ++e)
    failed |=
        api_->pinS32(pinName("encoder." + std::to_string(e + 1) + ".counts").c_str(), HAL_IN, &s->encoder[e], id_);
  failed |= api_->pinBit(pinName("estop").c_str(), HAL_OUT, &s->estop, id_);
  failed |= api_->pinFloat(pinName("alive").c_str(), HAL_IN, &s->alive, id_);
  failed |= api_->pinBit(pinName("watchdog").c_str(), HAL_OUT, &s->watchdog, id_);
  if (failed) {
    *error = "HAL refused the pins of " + name;
    return false;
  }
  // Filled in only after HAL has accepted the whole set, because a non-null pins_.estop tells the
  // destructor that the outputs can be written. The values in braces must keep the member order of
  // BridgePins::Axis.
  for (size_t a = 0; a < 7; ++a)
    pins_.axes[a] = {&s->velocityCmd[a], &s->maxAccel[a], &s->enable[a], &s->counts[a], &s->velocityFb[a]};
  for (size_t n = 0; n < 26; ++n) pins_.in[n] = &s->in[n];
  for (size_t n = 0; n < 10; ++n) pins_.out[n] = &s->out[n];
  for (size_t e = 0; e < 3; ++e) pins_.encoderCounts[e] = &s->encoder[e];
  pins_.estop = &s->estop;
  pins_.alive = &s->alive;
  pins_.watchdog = &s->watchdog;
  return true;
}

bool HalComponent::Ready(std::string* error) {
  if (api_->ready(id_) == 0) return true;
  *error = "HAL refused to make the component ready";
  return false;
}

HalComponent::~HalComponent() {
  // Signals keep their last value once the pins are gone: leave them at rest.
  if (pins_.estop) SafeOutputs(pins_);
  // Members are destroyed after this body, so api_ still keeps the library loaded during the call.
  api_->exit(id_);
}

}  // namespace quarn::driver
