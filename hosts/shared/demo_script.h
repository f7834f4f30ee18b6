#pragma once
// The host script: what `./quarn demo` and the tests make panelbench or
// formbench do by themselves when they run without a display, and the motion
// the demo keeps going with one. Read only when QUARN_DEMO_SCRIPT names a
// file; a normal run never sees it.
//
// One command a line; blank lines and lines starting with # are skipped:
//   wait MS                   pause MS milliseconds (0 to 600000)
//   click ID                  press the host's push button with control id ID
//   click NAME                press the host's button named NAME (a form's
//                             button names, e.g. StartEngine)
//   click-at X Y              left click at (X, Y) of the dialog's client area
//   jog AXIS SPEED SECONDS    once the machine is released, keep axis AXIS
//                             (X, Y, Z, A, B or C) jogging at SPEED steps per
//                             second (1 to 25000), turning every SECONDS
//                             (0.1 to 3600)
//   jog-pad X Y W H           place a jog pad at (X, Y), W x H pixels, through
//                             the control's IQuarnocxPanel
//   mouse down|move|up X Y    the left button at (X, Y) of the host window
//                             (its client area): down, moved while held, or up, so a drag
//                             can be held across waits
//   key NAME down|up|repeat   a key press, its release, or an auto-repeated
//                             press (NAME as quarnsh names keys: Right, F1,
//                             Plus, 3, ...), sent to the focused widget of
//                             the modal dialog that is up, else of the
//                             application, else to the host window
//   menu "TITLE/ITEM"         triggers the item of the host window's menu
//                             bar (titles without their & marks), after the
//                             step, so a dialog it opens runs while the
//                             script goes on; an item of a submenu is
//                             "TITLE/SUBMENU/ITEM"
//   print status              print "status: " and the host's status line
//                             (empty for a host without one)
//   print steps AXIS          print "steps AXIS: " and the axis's position
//                             in the engine block, in steps
//   answer                    from here on answer message boxes with OK and
//                             modal dialogs with their OK button, printing each
//   picture FILE              save a picture of the dialog (PNG)
//   echo TEXT                 print TEXT
//   quit                      end the host: a dialog closes as Escape does,
//                             a form is unloaded
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::hosts {

struct DemoStep {
  enum class Kind { Wait, Click, ClickAt, Jog, Answer, Picture, Echo, Quit, JogPad, Mouse, Key, Menu, Print };
  enum MouseAction : int32_t { kDown = 0, kMove = 1, kUp = 2 };
  enum KeyAction : int32_t { kKeyDown = 0, kKeyUp = 1, kKeyRepeat = 2 };
  Kind kind = Kind::Wait;
  int32_t a = 0;     // wait: ms; click: id (0 with a name); click-at, jog-pad: x; jog: axis 0 to 5; mouse: action;
                     // key: the Qt key; print: -1 status, else the axis 0 to 5
  int32_t b = 0;     // click-at, jog-pad: y; jog: steps per second; mouse: x; key: KeyAction
  int32_t c = 0;     // jog: milliseconds between turns; jog-pad: width; mouse: y
  int32_t d = 0;     // jog-pad: height
  std::string text;  // click: name; picture: file; echo: text; menu: TITLE/ITEM
  friend bool operator==(const DemoStep&, const DemoStep&) = default;
};

struct DemoScriptError {
  int line = 0;  // 1-based
  std::string reason;
  friend bool operator==(const DemoScriptError&, const DemoScriptError&) = default;
};

struct DemoScript {
  std::vector<DemoStep> steps;
  std::optional<DemoScriptError> error;  // the first; steps are then empty
};

DemoScript ParseDemoScript(std::string_view text);

}  // namespace quarn::hosts
