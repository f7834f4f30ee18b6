// widgets, click, drag, mouse, key, focus, hide, show, window, grab: the
// widgets the control placed on the host window, driven with the mouse and
// keys as an operator would, the ways a desktop takes the operator's hold
// away from them, and pictures of it.
#include <limits>
#include <memory>
#include <ostream>
#include <string>

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QStyleHints>

#include "hosts/quarnsh/mouse_gestures.h"
#include "hosts/quarnsh/script_syntax.h"
#include "hosts/quarnsh/session.h"
#include "hosts/quarnsh/values.h"
#include "hosts/shared/key_names.h"

namespace quarn::quarnsh {

using hosts::KeyFromName;
using hosts::KeyText;

namespace {

struct Placed {
  std::string kind;
  QWidget* window = nullptr;
  std::string state;
};

std::string WidgetCountText(int count) { return std::to_string(count) + (count == 1 ? " widget" : " widgets"); }

int ParseIndex(control::IQuarnocxHostAccess& access, const std::string& word) {
  Result<int64_t> n =
      ParseIntegerIn(word, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), "widget index");
  if (!n) throw ScriptError(n.error());
  const int count = access.WidgetCount();
  if (*n < 0 || *n >= count)
    throw ScriptError("no widget " + std::to_string(*n) + " (the control has " + WidgetCountText(count) + ")");
  return int(*n);
}

Placed Describe(control::IQuarnocxHostAccess& access, int index) {
  Placed w;
  if (!access.DescribeWidget(index, &w.kind, &w.window, &w.state) || !w.window)
    throw ScriptError("widget " + std::to_string(index) + " has no window");
  return w;
}

// Widget points are far inside int: nothing added to them later overflows.
int ParseCoordinate(const std::string& word, const char* what) {
  Result<int64_t> n = ParseIntegerIn(word, -32768, 32767, what);
  if (!n) throw ScriptError(n.error());
  return int(*n);
}

QPoint ToHost(QWidget& host, QWidget& w, QPoint p) {
  if (&w == &host) return p;
  if (host.isAncestorOf(&w)) return w.mapTo(&host, p);
  return host.mapFromGlobal(w.mapToGlobal(p));
}

// A point of widget `index` in host coordinates; the mouse cannot reach a
// point off the host window.
QPoint HostPoint(Session& s, int index, QWidget& w, QPoint p) {
  const QPoint at = ToHost(s.HostWindow(), w, p);
  if (!s.HostWindow().rect().contains(at))
    throw ScriptError("point (" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ") of widget " +
                      std::to_string(index) + " lies outside the host window");
  return at;
}

QEvent::Type EventType(MouseAction action) {
  switch (action) {
    case MouseAction::Press: return QEvent::MouseButtonPress;
    case MouseAction::Release: return QEvent::MouseButtonRelease;
    case MouseAction::DoubleClick: return QEvent::MouseButtonDblClick;
    case MouseAction::Move: break;
  }
  return QEvent::MouseMove;
}

// The event built as QTest builds it for a widget and sent the same way.
// QTest's own functions read the point (0, 0) as "the middle of the
// widget", which would move a click on a corner; and they stamp events
// with a clock of their own, where ours keeps separate clicks apart.
void Send(QWidget& target, const MouseStep& step, QPoint local) {
  const QPointF scene = QPointF(target.mapTo(target.window(), local));
  QMouseEvent event(EventType(step.action), QPointF(local), scene, QPointF(target.mapToGlobal(local)), step.button,
                    step.held, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
  event.setTimestamp(step.timestamp);
  // As from the platform: the press moves the focus like an operator's.
  QSpontaneKeyEvent::setSpontaneous(&event);
  qApp->notify(&target, &event);
}

// The window under the gesture's first point takes all of it, as the
// platform's implicit grab keeps a pressed button's events on the window it
// went down on. Each event is placed afresh: a dragged sizer moves under
// the pointer.
void Deliver(QWidget& host, const std::vector<MouseStep>& steps) {
  if (steps.empty()) return;
  QWidget* under = host.childAt(steps.front().at);
  const QPointer<QWidget> target(under ? under : &host);
  for (const MouseStep& step : steps) {
    // A dialog opened by the press may have let the sweep remove it.
    if (!target || (target != &host && !host.isAncestorOf(target))) return;
    Send(*target, step, target->mapFrom(&host, step.at));
  }
}

void Widgets(Session& s) {
  control::IQuarnocxHostAccess& access = s.HostAccess();
  const int count = access.WidgetCount();
  for (int i = 0; i < count; ++i) {
    const Placed w = Describe(access, i);
    const QRect r(ToHost(s.HostWindow(), *w.window, QPoint(0, 0)), w.window->size());
    s.Out() << i << ' ' << w.kind << ' ' << r.left() << ' ' << r.top() << ' ' << r.width() << ' ' << r.height();
    if (!w.state.empty()) s.Out() << ' ' << w.state;
    s.Out() << "\n";
  }
}

void Click(Session& s, MouseClock& clock, Words a) {
  control::IQuarnocxHostAccess& access = s.HostAccess();
  const int index = ParseIndex(access, a[0]);
  const QPoint p(ParseCoordinate(a[1], "x"), ParseCoordinate(a[2], "y"));
  ClickKind kind = ClickKind::Left;
  if (a.size() > 3) {
    const std::optional<ClickKind> k = ParseClickKind(a[3]);
    if (!k) throw ScriptError("unknown click " + Quote(a[3]) + " (left, right or double)");
    kind = *k;
  }
  const Placed w = Describe(access, index);
  Deliver(s.HostWindow(), ClickGesture(kind, HostPoint(s, index, *w.window, p), clock));
}

void Drag(Session& s, MouseClock& clock, Words a) {
  control::IQuarnocxHostAccess& access = s.HostAccess();
  const int index = ParseIndex(access, a[0]);
  const QPoint from(ParseCoordinate(a[1], "x1"), ParseCoordinate(a[2], "y1"));
  const QPoint to(ParseCoordinate(a[3], "x2"), ParseCoordinate(a[4], "y2"));
  const Placed w = Describe(access, index);
  // Both points where the widget lies as the drag starts; the end may be off
  // the window, as a real drag may leave it.
  const QPoint start = HostPoint(s, index, *w.window, from);
  const QPoint end = ToHost(s.HostWindow(), *w.window, to);
  Deliver(s.HostWindow(), DragGesture(start, end, clock));
}

// The button held by `mouse down` until `mouse up`, and the window that
// took the press: it gets every event until the release, as the platform's
// implicit grab gives them.
struct HeldMouse {
  QPointer<QWidget> target;
  bool down = false;
};

void Mouse(Session& s, MouseClock& clock, HeldMouse& held, Words a) {
  control::IQuarnocxHostAccess& access = s.HostAccess();
  const int index = ParseIndex(access, a[0]);
  const std::string& action = a[1];
  const QPoint p(ParseCoordinate(a[2], "x"), ParseCoordinate(a[3], "y"));
  const Placed w = Describe(access, index);
  QWidget& host = s.HostWindow();
  MouseStep step;
  if (action == "down") {
    if (held.down) throw ScriptError("the left button is down already (mouse up first)");
    step = {MouseAction::Press, Qt::LeftButton, Qt::LeftButton, HostPoint(s, index, *w.window, p),
            clock.StartGesture()};
    QWidget* under = host.childAt(step.at);
    held.target = under ? under : &host;
    held.down = true;
  } else if (action == "move" || action == "up") {
    const bool up = action == "up";
    // While the button is down the point may leave the window, as a drag may.
    const QPoint at = held.down ? ToHost(host, *w.window, p) : HostPoint(s, index, *w.window, p);
    if (up) {
      step = {MouseAction::Release, Qt::LeftButton, Qt::NoButton, at, held.down ? clock.Next() : clock.StartGesture()};
    } else {
      step = {MouseAction::Move, Qt::NoButton, held.down ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(), at,
              held.down ? clock.Next() : clock.StartGesture()};
    }
    if (!held.down) {
      QWidget* under = host.childAt(at);
      held.target = under ? under : &host;
    }
    if (up) held.down = false;
  } else {
    throw ScriptError("unknown mouse action " + Quote(action) + " (down, move or up)");
  }
  QPointer<QWidget> target = held.target;
  if (!held.down) held.target = nullptr;
  // The press's window may have gone (a sweep removed its widget).
  if (!target || (target != &host && !host.isAncestorOf(target))) return;
  Send(*target, step, target->mapFrom(&host, step.at));
}

void Key(Session& s, Words a) {
  control::IQuarnocxHostAccess& access = s.HostAccess();
  const int index = ParseIndex(access, a[0]);
  const std::optional<Qt::Key> key = KeyFromName(a[1]);
  if (!key) throw ScriptError("unknown key " + Quote(a[1]));
  QEvent::Type type = QEvent::KeyPress;
  bool repeat = false;
  if (a[2] == "up") {
    type = QEvent::KeyRelease;
  } else if (a[2] == "repeat") {
    repeat = true;  // a press the platform repeats while the key stays down
  } else if (a[2] != "down") {
    throw ScriptError("unknown key action " + Quote(a[2]) + " (down, up or repeat)");
  }
  const Placed w = Describe(access, index);
  // Addressed to the widget, as a key is while the widget has the focus.
  QKeyEvent event(type, *key, Qt::NoModifier, QString(), repeat);
  QSpontaneKeyEvent::setSpontaneous(&event);
  qApp->notify(w.window, &event);
}

// Keyboard focus to a widget, or away from every widget, as a click
// elsewhere moves it.
void Focus(Session& s, Words a) {
  if (a[0] == "none") {
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    return;
  }
  control::IQuarnocxHostAccess& access = s.HostAccess();
  const Placed w = Describe(access, ParseIndex(access, a[0]));
  w.window->setFocus(Qt::OtherFocusReason);
}

void ShowOrHide(Session& s, Words a, bool show) {
  control::IQuarnocxHostAccess& access = s.HostAccess();
  const Placed w = Describe(access, ParseIndex(access, a[0]));
  w.window->setVisible(show);
}

// The host window loses activation to another window, as when another
// application is raised or the screen is locked, and gets it back. A window
// manager moves the activation when it likes: the event loop runs until it
// has (at most kActivationWaitMs); without one, Qt is told directly.
constexpr int kActivationWaitMs = 2000;

bool WaitForActivation(QWidget& host, bool active) {
  QDeadlineTimer deadline(kActivationWaitMs);
  while (host.isActiveWindow() != active && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  return host.isActiveWindow() == active;
}

void Window(Session& s, std::unique_ptr<QWidget>& other, Words a) {
  QWidget& host = s.HostWindow();
  if (a[0] == "deactivate") {
    if (!other) {
      other = std::make_unique<QWidget>(nullptr, Qt::Window);
      other->setWindowTitle(QStringLiteral("quarnsh: another window"));
      other->setGeometry(40, 40, 200, 150);
    }
    other->show();
    other->raise();
    other->activateWindow();
    if (!WaitForActivation(host, false)) QApplication::setActiveWindow(nullptr);
  } else if (a[0] == "activate") {
    if (other) other->hide();
    host.raise();
    host.activateWindow();
    if (!WaitForActivation(host, true)) QApplication::setActiveWindow(&host);
  } else {
    throw ScriptError("unknown window action " + Quote(a[0]) + " (deactivate or activate)");
  }
}

void Grab(Session& s, Words a) {
  const QPixmap picture = s.HostWindow().grab();
  if (picture.isNull() || !picture.save(QString::fromStdString(a[0]), "PNG"))
    throw ScriptError("cannot write the picture " + Quote(a[0]));
}

}  // namespace

void AddWidgetCommands(Session& s) {
  auto clock = std::make_shared<MouseClock>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
  CommandTable& t = s.Commands();
  t.Add({"widgets", "widgets", 0, 0, [&s](Words) { Widgets(s); }});
  t.Add({"click", "click <index> <x> <y> [left|right|double]", 3, 4, [&s, clock](Words a) { Click(s, *clock, a); }});
  t.Add({"drag", "drag <index> <x1> <y1> <x2> <y2>", 5, 5, [&s, clock](Words a) { Drag(s, *clock, a); }});
  auto held = std::make_shared<HeldMouse>();
  t.Add({"mouse", "mouse <index> down|move|up <x> <y>", 4, 4,
         [&s, clock, held](Words a) { Mouse(s, *clock, *held, a); }});
  t.Add({"key", "key <index> <name> down|up|repeat", 3, 3, [&s](Words a) { Key(s, a); }});
  t.Add({"focus", "focus <index>|none", 1, 1, [&s](Words a) { Focus(s, a); }});
  t.Add({"hide", "hide <index>", 1, 1, [&s](Words a) { ShowOrHide(s, a, false); }});
  t.Add({"show", "show <index>", 1, 1, [&s](Words a) { ShowOrHide(s, a, true); }});
  auto other = std::make_shared<std::unique_ptr<QWidget>>();
  t.Add({"window", "window deactivate|activate", 1, 1, [&s, other](Words a) { Window(s, *other, a); }});
  t.Add({"grab", "grab <file.png>", 1, 1, [&s](Words a) { Grab(s, a); }});
}

}  // namespace quarn::quarnsh
