#include "driver/engine_service.h"

#include <algorithm>
#include <utility>

#include "engine/engine_block.h"

namespace quarn::driver {

namespace {

bool Listed(const std::vector<uint32_t>& codes, uint32_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// A buffered answer, written into the request's room: up to `size` bytes
// (never more than the caller takes), zero but for the first little-endian
// word.
device::DeviceReply BufferedAnswer(const device::DeviceRequest& request, uint32_t size, uint32_t word) {
  device::DeviceReply reply;
  // The clamp keeps first() within the caller's room. With only 2 bytes of room, the low two bytes
  // of the word are written and 2 is returned.
  const std::span<uint8_t> out = request.output.first(std::min<size_t>(request.output.size(), size));
  std::fill(out.begin(), out.end(), uint8_t(0));
  for (size_t i = 0; i < 4 && i < out.size(); ++i) out[i] = uint8_t(word >> (8 * i));
  reply.returned = uint32_t(out.size());
  return reply;
}

device::DeviceReply Failed() {
  device::DeviceReply r;
  r.disposition = device::Disposition::Fail;
  return r;
}

}  // namespace

// The options are copied; the log is only pointed at, must outlive the service, and may be null
// for no logging.
EngineService::EngineService(const EngineOptions& options, CoreFactory core, RequestLog* log)
    : options_(options), makeCore_(std::move(core)), log_(log) {}

EngineService::EngineService(const EngineOptions& options, int64_t clockHz, RequestLog* log)
    : EngineService(options, MachineFactory(MachineOptions{options.heartbeat, clockHz}), log) {}

device::DeviceReply EngineService::Handle(const device::DeviceRequest& request) {
  device::DeviceReply reply;
  std::optional<uint32_t> word;
  // Codes listed to fail or stay pending never reach Answer, so they change no state; a code in
  // both lists fails.
  if (Listed(options_.fail, request.code)) {
    reply = Failed();
  } else if (Listed(options_.pending, request.code)) {
    reply.disposition = device::Disposition::Pending;
  } else {
    reply = Answer(request, &word);
  }
  // An empty word compares unequal to 0, so a failed or pending run wakes nobody. Answer has
  // released the mutex by now, so the callback may take locks of its own.
  if (request.code == kRunRequest && word == 0u && runStarted_) runStarted_();
  if (log_) {
    LogEntry e;
    e.code = request.code;
    e.inLength = uint32_t(request.input.size());
    e.outLength = request.outputLength;
    e.result = reply.disposition == device::Disposition::Complete ? LogResult::Complete
               : reply.disposition == device::Disposition::Fail   ? LogResult::Fail
                                                                  : LogResult::Pending;
    e.returned = reply.returned;
    // Set only by start and run requests that got an answer; it stays empty for the others.
    e.reply = word;
    log_->Write(e);
  }
  return reply;
}

device::DeviceReply EngineService::Answer(const device::DeviceRequest& request, std::optional<uint32_t>* word) {
  // Touches nothing of the machine, so it never waits for a tick: the
  // request a host times its link with costs what the link costs.
  if (request.code == kTimeFillRequest) return BufferedAnswer(request, engine::kInfoBytes, 0);
  std::lock_guard lock(mutex_);
  device::DeviceReply reply;
  // Another connection's machine: this one may not touch it.
  if (holder_ && *holder_ != request.client && connected_ && !connected_(*holder_)) HolderGone();
  const bool heldByOther = holder_ && *holder_ != request.client;
  switch (request.code) {
    case kStartRequest: {
      // The caller reads the first word: it must fit.
      if (request.outputLength < 4) return Failed();
      const bool refused = options_.refuseStart || heldByOther;
      if (!refused) holder_ = request.client;
      *word = refused ? 1 : 0;
      return BufferedAnswer(request, engine::kInfoBytes, **word);
    }
    case kBlockRequest:
      if (heldByOther || !request.region || request.region->size() < engine::kEngineBlockSize) return Failed();
      // A new hand-over is a restart: jogs on the old block end there, and
      // the old core goes before the old mapping does.
      if (core_) core_->Halt();
      core_.reset();
      block_ = request.region;
      core_ = makeCore_(block_->data());
      reply.returned = uint32_t(engine::kEngineBlockSize);
      return reply;
    case kFillRequest:
      if (heldByOther || !request.region || request.region->size() < engine::kTimeFillSize) return Failed();
      fill_ = request.region;
      reply.returned = uint32_t(engine::kTimeFillSize);
      return reply;
    case kRunRequest:
      if (heldByOther || request.outputLength < 4) return Failed();
      // Without a block there is nothing to run on.
      running_ = core_ != nullptr;
      if (running_)
        holder_ = request.client;
      else
        holder_.reset();
      *word = running_ ? 0 : 1;
      return BufferedAnswer(request, engine::kRunReplyBytes, **word);
    case kStopRequest:
      if (!heldByOther) {
        running_ = false;
        holder_.reset();
        if (core_) core_->Halt();
      }
      return BufferedAnswer(request, engine::kInfoBytes, 0);
    default: return Failed();
  }
}

void EngineService::ClientGone(uint64_t client) {
  std::lock_guard lock(mutex_);
  if (holder_ == client) HolderGone();
}

void EngineService::HolderGone() {
  holder_.reset();
  if (core_ && running_) core_->HostGone();
}

EngineService::Pace EngineService::Tick(int64_t micros, int64_t nowMicros) {
  std::lock_guard lock(mutex_);
  if (!core_) return Pace::Stopped;
  if (!running_) {
    core_->Idle();
    return Pace::Stopped;
  }
  core_->Step(micros, nowMicros);
  return core_->Moving() ? Pace::Moving : Pace::Idle;
}

std::shared_ptr<device::MappedRegion> EngineService::Block() const {
  std::lock_guard lock(mutex_);
  return block_;
}

bool EngineService::Running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

// Stays true after a stop, since block_ is replaced by a later hand-over but not cleared.
bool EngineService::HasBlock() const {
  std::lock_guard lock(mutex_);
  return block_ != nullptr;
}

}  // namespace quarn::driver
