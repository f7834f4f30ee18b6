#include "widgets/heartbeat_watch.h"

namespace quarn::widgets {

void HeartbeatWatch::BeginSweep() {
  armed_ = true;
  read_ = false;
}

bool HeartbeatWatch::Beat(const engine::EngineBlock& block) {
  if (!read_) {
    beat_ = ConsumeHeartbeat(block);
    // Before any sweep has begun there is nothing to share the reading with.
    read_ = armed_;
  }
  return beat_;
}

}  // namespace quarn::widgets
