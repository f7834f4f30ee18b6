// Fuzz target for the device wire decoder: any packet a peer might send.
// Whatever decodes must encode back to the very same bytes, and nothing may
// read outside the packet.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/device/wire.h"

namespace wire = quarn::device::wire;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> packet(data, size);
  (void)wire::KindOf(packet);
  (void)wire::RequestSequence(packet);

  wire::Hello hello;
  if (wire::DecodeHello(packet, &hello) == wire::WireError::None) {
    auto again = wire::EncodeHello(hello);
    Check(size == again.size() && std::memcmp(again.data(), data, size) == 0);
  }
  wire::Request request;
  if (wire::DecodeRequest(packet, &request) == wire::WireError::None) {
    Check(request.input.size() <= wire::kMaxPayload);
    Check(request.input.data() >= data && request.input.data() + request.input.size() <= data + size);
    auto again = wire::EncodeRequest(request);
    Check(again.size() == size && std::memcmp(again.data(), data, size) == 0);
  }
  wire::Reply reply;
  if (wire::DecodeReply(packet, &reply) == wire::WireError::None) {
    Check(reply.payload.size() <= wire::kMaxPayload);
    Check(reply.payload.empty() || reply.payload.size() == reply.returned);
    auto again = wire::EncodeReply(reply);
    Check(again.size() == size && std::memcmp(again.data(), data, size) == 0);
  }
  return 0;
}
