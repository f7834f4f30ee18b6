/*
 * Plays a parsed script against a host window and can stand in for the user at prompts. The first
 * paint starts RunSteps, which walks steps_ with next_ as its place and hands each step to Run; a
 * wait leaves the loop and a single-shot timer enters it again. Mouse and key steps become Qt
 * events sent to widgets, while jogs go to motion_, which a repeating timer ticks against the
 * engine block. After an answer step this object is the prompt handler, and Message, File and
 * Modal reply for a person. Steps that cannot be done are reported and the script goes on.
 */
#include "hosts/shared/demo_runner.h"

#include <ostream>
#include <string_view>

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>

#include "control/host_access.h"
#include "engine/engine_block.h"
#include "hosts/shared/key_names.h"
#include "hosts/shared/quarnocx.h"
#include "hosts/shared/quarnocx_calls.h"
#include "platform/automation/com_ptr.h"
#include "platform/files/whole_file.h"
#include "platform/ui/control_id.h"

namespace quarn::hosts {

namespace {

constexpr int kMotionPeriodMs = 100;
// A script is a few hundred lines; anything past this is no script.
constexpr size_t kMaxScriptBytes = 1 << 20;

}  // namespace

DemoRunner::DemoRunner(ScriptHost& host, std::vector<DemoStep> steps, std::ostream& out)
    : host_(host), window_(host.Window()), steps_(std::move(steps)), out_(out) {
  clock_.start();
  // Only the interval is set here. StartMotion starts the timer, so a script without a jog step
  // never ticks the motion.
  motionTimer_.setInterval(kMotionPeriodMs);
  window_.installEventFilter(this);
}

DemoRunner::~DemoRunner() {
  window_.removeEventFilter(this);
  // An answer step leaves this object installed until it is destroyed, so it must be taken out
  // here or later prompts would call a dead handler. The comparison leaves a handler set by
  // someone else in place.
  if (&ui::CurrentPromptHandler() == this) ui::SetPromptHandler(nullptr);
}

std::unique_ptr<DemoRunner> DemoRunner::FromEnvironment(ScriptHost& host, std::ostream& out, std::string* error) {
  const QString path = qEnvironmentVariable(kEnvironment);
  // Null with *error untouched: a caller can tell "no script" from a bad one by looking at the
  // error text.
  if (path.isEmpty()) return nullptr;
  // Read with read(2): a first file stream would set up the C++ library's
  // locale machinery just for these few lines.
  const files::FileText text = files::ReadFile(QFile::encodeName(path).toStdString(), kMaxScriptBytes);
  if (text.status != files::ReadStatus::Ok) {
    if (error) *error = "cannot read the demo script \"" + path.toStdString() + "\"";
    return nullptr;
  }
  DemoScript script = ParseDemoScript(text.bytes);
  if (script.error) {
    if (error)
      *error = "demo script \"" + path.toStdString() + "\" line " + std::to_string(script.error->line) + ": " +
               script.error->reason;
    return nullptr;
  }
  return std::make_unique<DemoRunner>(host, std::move(script.steps), out);
}

bool DemoRunner::eventFilter(QObject* watched, QEvent* event) {
  // The window paints many times, and started_ lets only the first paint begin the script. The
  // event is passed on, so painting itself is not held up.
  if (!started_ && watched == &window_ && event->type() == QEvent::Paint) {
    started_ = true;
    // After the frame: the children paint behind the dialog.
    QTimer::singleShot(0, this, [this] { RunSteps(); });
  }
  return QObject::eventFilter(watched, event);
}

void DemoRunner::RunSteps() {
  while (next_ < steps_.size()) {
    // A hidden or closed window ends the script for good, since no timer is left to call RunSteps
    // again.
    if (!window_.isVisible()) return;
    // next_ moves on before the step runs, so a later entry from a timer begins at the following
    // step. steps_ does not change after construction, which keeps the reference valid.
    const DemoStep& step = steps_[next_++];
    if (step.kind == DemoStep::Kind::Wait) {
      // Returning to the event loop lets the host paint and its timers fire during the pause. With
      // this object as context, the call is dropped if the runner is destroyed first.
      QTimer::singleShot(step.a, this, [this] { RunSteps(); });
      return;
    }
    if (!Run(step)) return;
  }
}

bool DemoRunner::Run(const DemoStep& step) {
  using Kind = DemoStep::Kind;
  switch (step.kind) {
    // RunSteps times waits itself, so this case only completes the switch.
    case Kind::Wait: return false;
    case Kind::Click: Click(step); break;
    case Kind::ClickAt: ClickAt(step.a, step.b); break;
    case Kind::Jog: StartMotion(step); break;
    case Kind::Answer: ui::SetPromptHandler(this); break;
    case Kind::Picture: Picture(step.text); break;
    case Kind::JogPad: PlaceJogPad(step); break;
    case Kind::Mouse: Mouse(step.a, step.b, step.c); break;
    case Kind::Key: Key(step.a, step.b); break;
    case Kind::Menu: Menu(step.text); break;
    case Kind::Print: Print(step.a); break;
    case Kind::Echo: Report(step.text); break;
    // False stops RunSteps, so steps written after quit do not run on a host that is closing.
    case Kind::Quit: host_.Quit(); return false;
  }
  return true;
}

void DemoRunner::Click(const DemoStep& step) {
  // A button of the host: the control's widgets carry ids of their own and
  // are no buttons. A dialog's buttons go by id, a form's by name.
  const QString name = QString::fromStdString(step.text);
  QAbstractButton* button = nullptr;
  // An empty name means the step carries an id: "click 7" compares control ids with 7, "click
  // StartEngine" compares object names. If several buttons match, the last one is taken.
  for (QAbstractButton* b : window_.findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
    if (name.isEmpty() ? ui::ControlId(b) == step.a : b->objectName() == name) button = b;
  if (!button || !button->isVisible() || !button->isEnabled()) {
    Report("demo: no button " + (name.isEmpty() ? std::to_string(step.a) : step.text));
    return;
  }
  // click() runs the button's handlers before it returns, so a modal dialog opened directly by one
  // holds back the next step until it closes. Menu avoids this with a timer.
  button->click();
}

void DemoRunner::ClickAt(int x, int y) {
  const QPoint at(x, y);
  QWidget* target = window_.childAt(at);
  if (!target) target = &window_;
  // Qt wants the position in the receiver's own coordinates: a click at (120, 80) on a child whose
  // corner is at (100, 50) of the window arrives as (20, 30).
  const QPointF local = target->mapFrom(&window_, at);
  const QPointF global = window_.mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QPointer<QWidget> guard(target);
  if (!guard) return;
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

void DemoRunner::Mouse(int action, int x, int y) {
  const QPoint at(x, y);
  // As with a real held button, the widget that took the press also gets the moves and the
  // release, even when the pointer has left it. A target destroyed in between reads as null, and
  // the widget now under the point takes over.
  if (action == DemoStep::kDown || !mouseTarget_) {
    QWidget* under = window_.childAt(at);
    mouseTarget_ = under ? under : &window_;
  }
  QWidget* target = mouseTarget_;
  const QPointF local = target->mapFrom(&window_, at);
  const QPointF global = window_.mapToGlobal(at);
  const bool up = action == DemoStep::kUp;
  const QEvent::Type type = action == DemoStep::kDown ? QEvent::MouseButtonPress
                            : up                      ? QEvent::MouseButtonRelease
                                                      : QEvent::MouseMove;
  // Qt tells the button that caused the event from the buttons held after it: a move has no
  // causing button but left held, a release has left as its cause and none held.
  QMouseEvent event(type, local, global, action == DemoStep::kMove ? Qt::NoButton : Qt::LeftButton,
                    up ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
  if (up) mouseTarget_ = nullptr;
}

void DemoRunner::Key(int key, int action) {
  // Where the keyboard goes: a modal dialog takes it from every other window.
  QWidget* target = QApplication::activeModalWidget();
  if (target) {
    // A dialog without a focused child gets the key itself.
    if (QWidget* focus = target->focusWidget()) target = focus;
  } else {
    target = QApplication::focusWidget();
  }
  if (!target) target = &window_;
  const auto k = Qt::Key(key);
  const bool up = action == DemoStep::kKeyUp;
  QKeyEvent event(up ? QEvent::KeyRelease : QEvent::KeyPress, k, Qt::NoModifier, KeyText(k),
                  action == DemoStep::kKeyRepeat);
  QApplication::sendEvent(target, &event);
}

namespace {

QString Plain(QString text) { return text.remove(u'&'); }

// The item `path` names in `menu`: an item of that text, else one in the
// submenu whose title and a slash begin it (an item's text may hold a slash
// itself, "Machine I/O...").
QAction* MenuItem(QMenu& menu, const QString& path) {
  QAction* found = nullptr;
  // Items of this menu are compared in full before any path is split, so a slash inside an item's
  // own text is not taken for a submenu.
  for (QAction* a : menu.actions())
    if (Plain(a->text()) == path) found = a;
  if (found) return found;
  for (QAction* a : menu.actions()) {
    const QString title = Plain(a->text()) + u'/';
    // Each level cuts its title and the slash off the path: "Tools/Setup" in a menu with a submenu
    // "Tools" searches that submenu for "Setup".
    if (a->menu() && path.startsWith(title))
      if (QAction* inner = MenuItem(*a->menu(), path.mid(title.size()))) return inner;
  }
  return nullptr;
}

}  // namespace

void DemoRunner::Menu(const std::string& path) {
  const QString full = QString::fromStdString(path);
  // The parser has made sure of a slash with text on both sides. Only the first one splits off the
  // menu bar title; the rest, slashes included, is left to MenuItem.
  const qsizetype slash = full.indexOf(u'/');
  const QString title = full.left(slash), item = full.mid(slash + 1);
  QAction* found = nullptr;
  if (auto* bar = window_.findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    for (QAction* top : bar->actions()) {
      if (!top->menu() || Plain(top->text()) != title) continue;
      if (QAction* a = MenuItem(*top->menu(), item)) found = a;
    }
  }
  if (!found || !found->isEnabled()) {
    Report("demo: no menu item " + path);
    return;
  }
  // After this step: a dialog the item opens runs its own loop, in which
  // the script's next steps still run.
  QPointer<QAction> guard(found);
  QTimer::singleShot(0, this, [guard] {
    if (guard) guard->trigger();
  });
}

void DemoRunner::Print(int what) {
  // The parser stores -1 for status and 0 to 5 for an axis, which is also what keeps the index
  // into kAxes in range: 2 prints "steps Z: ".
  if (what < 0) {
    Report("status: " + host_.StatusText());
    return;
  }
  automation::ComPtr<control::IQuarnocxHostAccess> access =
      automation::ComPtr<automation::IUnknown>(host_.Control().Control()).As<control::IQuarnocxHostAccess>();
  static constexpr char kAxes[] = "XYZABC";
  const std::string name = std::string("steps ") + kAxes[what] + ": ";
  if (!access) {
    Report(name + "no engine block");
    return;
  }
  const engine::EngineBlock block(access->EngineBlockData());
  Report(name + std::to_string(block.AxisPosition(what)));
}

void DemoRunner::PlaceJogPad(const DemoStep& step) {
  automation::IUnknown* control = host_.Control().Control();
  automation::ComPtr<automation::IDispatch> panel;
  if (control) control->QueryInterface(kIidQuarnocxPanel, panel.Out());
  // The parser limits all four numbers to 32767, the largest int16_t, so the casts lose nothing.
  if (!panel || !calls::AddJogPad(panel.Get(), int16_t(step.a), int16_t(step.b), int16_t(step.c), int16_t(step.d)))
    Report("demo: no jog pad was placed");
}

void DemoRunner::Picture(const std::string& file) {
  const QString path = QString::fromStdString(file);
  // The format is given outright, so the file is a PNG whatever its name ends in.
  if (!window_.grab().save(path, "PNG")) {
    Report("demo: cannot write the picture \"" + file + "\"");
    return;
  }
  Report("picture: " + QFileInfo(path).absoluteFilePath().toStdString());
}

void DemoRunner::StartMotion(const DemoStep& step) {
  using automation::ComPtr;
  ComPtr<control::IQuarnocxHostAccess> access =
      ComPtr<automation::IUnknown>(host_.Control().Control()).As<control::IQuarnocxHostAccess>();
  if (!access) {
    Report("demo: the control gives no access to its engine block; nothing is jogged");
    return;
  }
  // Axis, speed and turn time in the order of DemoJog's fields: "jog X 500 2.5" arrives as {0,
  // 500, 2500}.
  motion_.Add({step.a, step.b, step.c});
  // One timer serves all axes. Returning here keeps a second jog step from connecting the slot
  // again, which would tick the motion twice per period.
  if (motionTimer_.isActive()) return;
  // The block lives as long as the control, which outlives this runner's timer.
  uint8_t* block = access->EngineBlockData();
  connect(&motionTimer_, &QTimer::timeout, this, [this, block] { motion_.Tick(block, clock_.elapsed()); });
  motionTimer_.start();
}

int DemoRunner::Message(const QString& text, const QString& /*caption*/, int buttons) {
  Report("message: " + text.toStdString());
  // A yes/no box gets Yes, and any other set of buttons gets OK.
  return buttons == ui::MB_YESNO ? ui::IDYES : ui::IDOK;
}

std::optional<QString> DemoRunner::File(const ui::FileDialogRequest& request) {
  Report(std::string("dialog: ") + (request.save ? "Save As" : "Open") + " (cancelled)");
  return std::nullopt;
}

int DemoRunner::Modal(QDialog& dialog) {
  QPointer<QDialog> guard(&dialog);
  // Inside the dialog's own loop, once it is shown.
  QTimer::singleShot(0, &dialog, [this, guard] {
    if (!guard) return;
    // Read before the click, which may destroy the dialog.
    const std::string caption = guard->windowTitle().toStdString();
    // The OK button is looked up by control id 1. Its handler may open a message box, which
    // Message then answers.
    if (auto* ok = ui::FindControl<QAbstractButton>(guard.data(), 1); ok && ok->isEnabled()) ok->click();
    if (guard && guard->isVisible()) {
      // No OK, or OK refused: nobody is there to answer it.
      guard->reject();
      Report("dialog: " + caption + " (closed)");
    } else {
      Report("dialog: " + caption + " (OK)");
    }
  });
  const int result = dialog.exec();
  // A rejected dialog is turned into the IDCANCEL that callers of a prompt handler compare with;
  // other results pass unchanged.
  return result == QDialog::Rejected ? ui::IDCANCEL : result;
}

// std::endl flushes each line, so a reader of the stream sees it while the script is still
// running.
void DemoRunner::Report(const std::string& line) { out_ << line << std::endl; }

}  // namespace quarn::hosts
