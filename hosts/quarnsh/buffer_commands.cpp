// block, fill, sweep: the shared buffers and the widget sweep.
#include <limits>
#include <ostream>

#include "engine/engine_block.h"
#include "hosts/quarnsh/buffer_fields.h"
#include "hosts/quarnsh/session.h"
#include "hosts/quarnsh/values.h"

namespace quarn::quarnsh {

namespace {

// Serves both block and fill; the flag picks the buffer and its size together. The table admits
// three or four words for either form, so the count is checked again per verb: "get 0 u8 5" passes
// the table but ends in the usage error.
void Buffer(Session& s, Words args, bool fill) {
  control::IQuarnocxHostAccess& access = s.HostAccess();
  uint8_t* base = fill ? access.TimeFillData() : access.EngineBlockData();
  const size_t size = fill ? engine::kTimeFillSize : engine::kEngineBlockSize;
  // GetField and SetField do not test the base pointer, so a null buffer has to be refused here.
  if (!base) throw ScriptError(fill ? "the control has no time-fill buffer" : "the control has no engine block");
  if (args[0] == "get" && args.size() == 3) {
    Result<int64_t> v = GetField(base, size, args[1], args[2]);
    if (!v) throw ScriptError(v.error());
    s.Out() << "= " << *v << "\n";
  } else if (args[0] == "set" && args.size() == 4) {
    if (std::optional<Error> e = SetField(base, size, args[1], args[2], args[3])) throw ScriptError(e->reason);
  } else {
    ThrowUsage();
  }
}

void Sweep(Session& s, Words args) {
  int64_t count = 1;
  if (!args.empty()) {
    // A count of 0 is accepted and delivers nothing; without an argument the timer is delivered
    // once.
    Result<int64_t> n = ParseIntegerIn(args[0], 0, std::numeric_limits<int32_t>::max(), "sweep count");
    if (!n) throw ScriptError(n.error());
    count = *n;
  }
  control::IQuarnocxHostAccess& access = s.HostAccess();
  // Timer 1 is the control's sweep timer.
  for (int64_t i = 0; i < count; ++i) access.DeliverTimer(1);
}

}  // namespace

void AddBufferCommands(Session& s) {
  CommandTable& t = s.Commands();
  // The lambdas hold the session by reference, so it must outlive any use of these table entries.
  t.Add({"block", "block get <offset> <type> | block set <offset> <type> <value>", 3, 4,
         [&s](Words a) { Buffer(s, a, false); }});
  t.Add({"fill", "fill get <offset> <type> | fill set <offset> <type> <value>", 3, 4,
         [&s](Words a) { Buffer(s, a, true); }});
  t.Add({"sweep", "sweep [N]", 0, 1, [&s](Words a) { Sweep(s, a); }});
}

}  // namespace quarn::quarnsh
