#pragma once
// What a script does to a modal dialog once it is shown, in order:
//   set <id> <text>      type the text into a line edit (all of it replaced)
//   check <id> 0|1       click a check box or radio button if it differs
//   select <id> <index>  choose an item of a combo box or list (from 0)
//   tab <position>       click the tab at this position (from 1)
//   press <id>           click a button (1 OK, 2 Cancel, 0x3021 Apply)
//   close                the close box
//   key <name> down|up   press or release a key where the dialog's focus is
//   slide <id> <pos>     move a slider: redrawn at the position, then released
//   wait <ms>            let the dialog run (its timers, the engine) a while
//   get <id>             print what the control shows and whether it is greyed
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "hosts/quarnsh/result.h"

namespace quarn::quarnsh {

struct DialogAction {
  enum Kind { Set, Check, Select, Tab, Press, Close, Key, Slide, Wait, Get };
  Kind kind = Close;
  int id = 0;         // control id (set, check, select, press, slide, get)
  int number = 0;     // 0/1 (check), index (select), position (tab, slide), Qt::Key (key), ms (wait)
  std::string text;   // set; the key's name as written (key)
  bool down = false;  // key: pressed (true) or released
};

Result<std::vector<DialogAction>> ParseDialogActions(std::span<const std::string> words);

// "press 1", "set 1236 \"2.5\"": the action as a script writes it.
std::string DescribeAction(const DialogAction& action);

}  // namespace quarn::quarnsh
