// block, fill, sweep: the shared buffers and the widget sweep.
#include <limits>
#include <ostream>

#include "engine/engine_block.h"
#include "hosts/quarnsh/block_names.h"
#include "hosts/quarnsh/buffer_fields.h"
#include "hosts/quarnsh/session.h"
#include "hosts/quarnsh/values.h"

namespace quarn::quarnsh {

namespace {

// Runs both commands; `fill` picks the buffer and its size. Field names exist only for the engine
// block, so the time-fill buffer takes just the offset and type form.
void Buffer(Session& s, Words args, bool fill) {
  control::IQuarnocxHostAccess& access = s.HostAccess();
  uint8_t* base = fill ? access.TimeFillData() : access.EngineBlockData();
  const size_t size = fill ? engine::kTimeFillSize : engine::kEngineBlockSize;
  if (!base) throw ScriptError(fill ? "the control has no time-fill buffer" : "the control has no engine block");
  const bool get = args[0] == "get", set = args[0] == "set";
  if (!get && !set) ThrowUsage();
  // The field's place, "<offset> <type>" or a block field's name, and the
  // words after it.
  std::string offset, type;
  Words rest;
  // The word count tells the two forms apart: with a name, get has 2 words and set has 3. So
  // "block set 16 u32" is read as a field named "16", and the integer test below turns that into a
  // usage error.
  if (!fill && args.size() == (set ? 3u : 2u)) {
    const NamedField* f = FindBlockField(args[1]);
    if (!f && ParseInteger(args[1])) ThrowUsage();  // an offset without its type
    if (!f) throw ScriptError("unknown block field \"" + args[1] + "\"");
    // The offset goes back to text so that named fields pass through the same checks as typed
    // offsets.
    offset = std::to_string(f->offset);
    type = FieldTypeName(f->type);
    rest = args.subspan(2);
  } else if (args.size() >= 3) {
    offset = args[1];
    type = args[2];
    rest = args.subspan(3);
  } else {
    ThrowUsage();
  }
  if (get && rest.empty()) {
    Result<int64_t> v = GetField(base, size, offset, type);
    if (!v) throw ScriptError(v.error());
    s.Out() << "= " << *v << "\n";
  } else if (set && rest.size() == 1) {
    if (std::optional<Error> e = SetField(base, size, offset, type, rest[0])) throw ScriptError(e->reason);
  } else {
    ThrowUsage();
  }
}

void Sweep(Session& s, Words args) {
  // Without an argument one tick is delivered; a count of 0 delivers none.
  int64_t count = 1;
  if (!args.empty()) {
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
  // The limits only span the shortest and longest form; Buffer itself rejects wrong mixes, such as
  // a get with a value. The lambdas hold `s` by reference, so the session must outlive them.
  t.Add({"block",
         "block get <name> | block get <offset> <type> | block set <name> <value> | block set <offset> <type> <value>",
         2, 4, [&s](Words a) { Buffer(s, a, false); }});
  t.Add({"fill", "fill get <offset> <type> | fill set <offset> <type> <value>", 3, 4,
         [&s](Words a) { Buffer(s, a, true); }});
  t.Add({"sweep", "sweep [N]", 0, 1, [&s](Words a) { Sweep(s, a); }});
}

}  // namespace quarn::quarnsh
