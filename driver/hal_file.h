#pragma once
// The HAL file that runs a machine on quarn-hal, written from a pin plan
// that engine::CheckPinPlan accepted: the threads, the port driver, one stepgen per
// enabled axis, the inputs, outputs and encoders netted to the chosen pins,
// the real-time side's clock, and quarn-hal itself.
#include <cstdint>
#include <string>

#include "engine/pin_plan.h"

namespace quarn::driver {

struct HalFileOptions {
  bool sim = false;              // sim_parport instead of hal_parport: no hardware
  int64_t clockHz = 1500000000;  // the processor clock the pulse timing ticks count
};

// Thread periods, nanoseconds.
inline constexpr int64_t kBasePeriodNs = 50000;
inline constexpr int64_t kServoPeriodNs = 1000000;

std::string WriteHalText(const engine::PinPlan& plan, const HalFileOptions& options);

}  // namespace quarn::driver
