/*
 * Runs the operator's window around the control. The constructor creates the control and the
 * menus; Start then looks for an engine, loads a layout and starts the status timer, whose Refresh
 * polls the control and rewrites the status line and the labels. Keys and right clicks come in
 * through PanelKeyFilter ahead of the widgets and become calls on the control. Layouts pass to and
 * from the control as files, and savedLayout_ holds the text that closeEvent compares against to
 * decide whether to save.
 */
#include "hosts/panel/panel_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>

#include "hosts/panel/first_layout.h"
#include "hosts/panel/panel_keys.h"
#include "hosts/panel/status_line.h"
#include "hosts/panel/touch_off_dlg.h"
#include "hosts/shared/quarnocx_calls.h"
#include "platform/ui/prompt.h"
#include "settings/signal_names.h"

namespace quarn::panel {

namespace calls = hosts::calls;

namespace {

using state::kLatched, state::kLimit, state::kLost, state::kUnconfigured;
constexpr int kStatusMs = 100;  // the sweep's pace
constexpr int kRetryMs = 2000;
constexpr int kControlId = 1000;
constexpr char kLayoutFilter[] = "Layout Files (*.lay)|*.lay|All Files (*.*)|*.*||";
// Indexed by a read-out's source: 0 to 5 are the axes, 6 the spindle, 7 to 9 the encoders and 10
// the path.
constexpr const char* kLetters[] = {"X", "Y", "Z", "A", "B", "C", "Spindle", "Enc1", "Enc2", "Enc3", "Path"};

// One widget as the control describes it. Source and mode are filled only for a DRO and stay 0 for
// the other kinds, so check the kind before using them.
struct Placed {
  QString kind;
  int x = 0, y = 0, w = 0, h = 0, source = 0, mode = 0;
};

// "DRO x y w h source mode", "EMG x y w h", "JOG x y w h hAxis vAxis".
std::optional<Placed> ParseInfo(const QString& info) {
  const QStringList words = info.split(u' ', Qt::SkipEmptyParts);
  // Fewer than five words means no widget, which the loops over WidgetInfo take as the end of the
  // list. "DRO 66 10 240 44 0 1" gives x 66, source 0 and mode 1.
  if (words.size() < 5) return std::nullopt;
  Placed p{words[0], words[1].toInt(), words[2].toInt(), words[3].toInt(), words[4].toInt()};
  if (p.kind == u"DRO" && words.size() >= 7) {
    p.source = words[5].toInt();
    p.mode = words[6].toInt();
  }
  return p;
}

QString Utf(const automation::BSTR& s) { return QString::fromStdU16String(s); }

}  // namespace

PanelWindow::PanelWindow(QString layoutFile) : layoutFile_(std::move(layoutFile)) {
  setWindowTitle(QStringLiteral("quarn-panel"));
  area_ = new QWidget(this);
  area_->setMinimumSize(560, 400);
  setCentralWidget(area_);
  status_ = new QLabel(this);
  statusBar()->addWidget(status_, 1);
  noAxis_ = new QLabel(QString::fromLatin1(kNoAxis), area_);
  noAxis_->hide();

  control_ = std::make_unique<hosts::CQuarnocx>(area_);
  createResult_ = control_->Create(QRect(0, 0, 1, 1), kControlId);
  if (automation::Succeeded(createResult_) && control_->Control())
    control_->Control()->QueryInterface(hosts::kIidQuarnocxPanel, panel_.Out());
  // Both the control and its panel interface are needed. Start, Refresh, the key handling and
  // closeEvent do nothing with the control while this is false.
  created_ = automation::Succeeded(createResult_) && panel_;
  BuildMenus();
  statusTimer_.setInterval(kStatusMs);
  connect(&statusTimer_, &QTimer::timeout, this, [this] { Refresh(); });
  retryTimer_.setInterval(kRetryMs);
  // Keeps trying every two seconds until an engine answers, then stops itself; Refresh starts it
  // again when the engine is lost.
  connect(&retryTimer_, &QTimer::timeout, this, [this] {
    if (TryEngine()) retryTimer_.stop();
  });
}

PanelWindow::~PanelWindow() {
  statusTimer_.stop();
  retryTimer_.stop();
  // The control's widgets live on the area; the control goes first.
  panel_ = nullptr;
  // The area is a child of this window and is deleted only after this body, so the host of the
  // control's widgets still exists here.
  control_.reset();
}

// Entries that may change what the window shows call Refresh themselves, so the result does not
// wait for the next timer tick.
void PanelWindow::BuildMenus() {
  QMenu* machine = menuBar()->addMenu(QStringLiteral("&Machine"));
  machine->addAction(QStringLiteral("&Configure..."), this, [this] {
    calls::ConfigEngine(control_->Dispatch());
    Refresh();
  });
  machine->addAction(QStringLiteral("&Motors..."), this, [this] { calls::SetupMotor(control_->Dispatch()); });
  machine->addAction(QStringLiteral("&Units..."), this, [this] {
    calls::SetupUnits(control_->Dispatch());
    Refresh();
  });
  machine->addAction(QStringLiteral("&Encoder calibration..."), this,
                     [this] { calls::CalibrateEncoders(control_->Dispatch()); });
  machine->addAction(QStringLiteral("Machine &I/O..."), this, [this] { calls::TestMachineIO(panel_.Get()); });
  machine->addSeparator();
  machine->addAction(QStringLiteral("&Homing and travel..."), this, [this] {
    calls::SetupHoming(panel_.Get());
    Refresh();
  });
  // No shortcuts on these: the key filter has the home keys, and only a
  // fresh press from the main window.
  machine->addAction(QStringLiteral("Home &X"), this, [this] { Home(0); });
  machine->addAction(QStringLiteral("Home &Y"), this, [this] { Home(1); });
  machine->addAction(QStringLiteral("Home &Z"), this, [this] { Home(2); });
  machine->addAction(QStringLiteral("Home &All"), this, [this] { Home(-1); });
  QMenu* sets = machine->addMenu(QStringLiteral("&Offset set"));
  offsetSets_ = new QActionGroup(this);
  // Checking one set unchecks the others, so Refresh only has to check the active one.
  offsetSets_->setExclusive(true);
  for (int n = 1; n <= 6; ++n) {
    QAction* a = sets->addAction(QStringLiteral("&%1").arg(n), this, [this, n] { UseOffsetSet(n); });
    a->setCheckable(true);
    offsetSets_->addAction(a);
  }
  // Another host or the homing dialog may have chosen one since.
  connect(sets, &QMenu::aboutToShow, this, [this] { Refresh(); });
  QMenu* layout = menuBar()->addMenu(QStringLiteral("&Layout"));
  layout->addAction(QStringLiteral("&Open..."), this, [this] { OpenLayout(); });
  // After a successful save savedLayout_ is read again, so closing the window finds no difference
  // and does not write the file a second time.
  layout->addAction(QStringLiteral("&Save"), this, [this] {
    if (QFileInfo::exists(layoutFile_) && !Confirm(QStringLiteral("Overwrite %1?").arg(layoutFile_))) return;
    QDir().mkpath(QFileInfo(layoutFile_).absolutePath());
    if (calls::SaveLayoutTo(panel_.Get(), layoutFile_.toStdU16String()))
      savedLayout_ = SavedLayoutText();
    else
      ui::MessageBox(QStringLiteral("The layout could not be saved to %1.").arg(layoutFile_));
  });
  layout->addAction(QStringLiteral("Save &As..."), this, [this] { SaveLayoutAs(); });
  layout->addSeparator();
  layout->addAction(QStringLiteral("Add &read-out"), this, [this] { AddWidget(0); });
  layout->addAction(QStringLiteral("Add &e-stop button"), this, [this] { AddWidget(1); });
  layout->addAction(QStringLiteral("Add &jog pad"), this, [this] { AddWidget(2); });
  layout->addSeparator();
  layout->addAction(QStringLiteral("Remove &all..."), this, [this] { RemoveAll(); });
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(QStringLiteral("&Keys"), this, [this] { ShowKeys(); });
  help->addAction(QStringLiteral("&About"), this, [this] { calls::AboutBox(control_->Dispatch()); });
}

// Called after the first paint, so its dialogs and messages appear over a visible window. The
// layout comes after the configuration sheet and the engine, because a generated layout depends on
// the enabled axes and the display unit, which those steps may change.
void PanelWindow::Start() {
  if (!created_) return;
  // The sheet needs no engine; an engine then loads what was confirmed.
  if (calls::EngineState(panel_.Get()) & kUnconfigured) calls::ConfigEngine(control_->Dispatch());
  if (!TryEngine()) retryTimer_.start();
  LoadUserLayout();
  Refresh();
  statusTimer_.start();
}

bool PanelWindow::TryEngine() {
  // Never an engine of our own: it would take the device name that
  // ./quarn machine wants.
  if (!calls::InitEngine(control_->Dispatch())) return false;
  // started_ tells closeEvent that this window has an engine to stop. When InitEngine fails above,
  // both flags keep their earlier values.
  engineFound_ = calls::StartEngine(control_->Dispatch());
  started_ = engineFound_;
  return engineFound_;
}

bool PanelWindow::LoadFile(const QString& path) {
  return calls::LoadLayoutWithJogPads(panel_.Get(), path.toStdU16String());
}

void PanelWindow::LoadUserLayout() {
  if (QFileInfo::exists(layoutFile_)) {
    if (LoadFile(layoutFile_)) {
      // Taken back from the control rather than from the file, so that closeEvent compares two
      // texts written by the same writer. With a generated layout savedLayout_ stays empty, and
      // closing then writes that layout to the user's file.
      savedLayout_ = SavedLayoutText();
      return;
    }
    ui::MessageBox(QStringLiteral("The layout %1 could not be loaded (unreadable or past the limits); "
                                  "the panel's own layout is shown instead.")
                       .arg(layoutFile_));
  }
  LoadGenerated();
}

std::array<bool, 6> PanelWindow::EnabledAxes() {
  std::array<bool, 6> enabled{};
  for (int a = 0; a < 6; ++a) enabled[size_t(a)] = calls::AxisEnabled(panel_.Get(), int16_t(a));
  return enabled;
}

// Any answer other than 1 counts as millimetres.
int PanelWindow::Units() { return calls::DisplayUnits(panel_.Get()) == 1 ? 1 : 0; }

// The temporary directory is removed when this returns, so the file exists only for the duration
// of the load.
bool PanelWindow::LoadText(const std::string& text) {
  // Through a file, as every layout reaches the control.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("panel.lay"));
  QFile file(path);
  // A short write counts as a failure, so a truncated layout is not handed to the control. The
  // close below flushes the file before the control reads it.
  if (!dir.isValid() || !file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), qint64(text.size())) != qint64(text.size()))
    return false;
  file.close();
  return LoadFile(path);
}

void PanelWindow::LoadGenerated() { LoadText(FirstLayoutText(EnabledAxes(), Units())); }

QString PanelWindow::StatusText() const { return status_->text(); }

// The layout now on the window, as the text the control would save. Empty means it could not be
// obtained, and closeEvent then leaves the user's file alone.
QByteArray PanelWindow::SavedLayoutText() {
  QTemporaryDir dir;
  if (!dir.isValid()) return {};
  const QString path = dir.filePath(QStringLiteral("now.lay"));
  if (!calls::SaveLayoutTo(panel_.Get(), path.toStdU16String())) return {};
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One snapshot of the control's state, used for the status line and for the messages that explain
// a refused homing or touch-off.
StatusFacts PanelWindow::Facts() {
  StatusFacts facts;
  facts.engineFound = engineFound_;
  facts.state = calls::EngineState(panel_.Get());
  // The inputs are asked one by one only while the limit flag is set, which spares the sweep those
  // calls the rest of the time.
  if (facts.state & kLimit) {
    for (int s = 0; s < int(settings::kInputNames.size()); ++s)
      if (IsLimitSignal(s) && calls::InputLevel(panel_.Get(), int16_t(s)) == 1)
        facts.limits.emplace_back(settings::kInputNames[size_t(s)]);
  }
  facts.units = calls::DisplayUnits(panel_.Get()) == 1 ? 1 : 0;
  facts.increment = increment_;
  facts.speedPercent = speedPercent_;
  for (int a = 0; a < kAxisCount; ++a) {
    facts.enabled[size_t(a)] = calls::AxisEnabled(panel_.Get(), int16_t(a));
    facts.homed[size_t(a)] = calls::AxisHomed(panel_.Get(), int16_t(a));
  }
  facts.offsetSet = calls::ActiveOffsetSet(panel_.Get());
  return facts;
}

void PanelWindow::Refresh() {
  if (!created_) return;
  const StatusFacts facts = Facts();
  status_->setText(QString::fromStdString(StatusLine(facts)));
  const QList<QAction*> sets = offsetSets_->actions();
  // Sets count from 1 and actions from 0; a number outside 1 to 6 leaves the mark where it was.
  // setChecked does not emit triggered, so this does not choose the set again.
  if (facts.offsetSet >= 1 && facts.offsetSet <= int(sets.size())) sets[facts.offsetSet - 1]->setChecked(true);
  // Lost while running: found again the way it was found at start.
  if (engineFound_ && (facts.state & kLost) && !retryTimer_.isActive()) retryTimer_.start();
  RefreshLabels();
}

// Labels are a pool reused in widget order: added when there are more read-outs than labels,
// hidden when there are fewer. Placing them anew on each call keeps them beside their read-outs
// after any layout change.
void PanelWindow::RefreshLabels() {
  size_t used = 0;
  int bottom = 0;
  bool anyAxis = false;
  for (int16_t i = 0;; ++i) {
    const std::optional<Placed> p = ParseInfo(Utf(calls::WidgetInfo(panel_.Get(), i)));
    if (!p) break;
    bottom = std::max(bottom, p->y + p->h);
    if (p->kind != u"DRO") continue;
    if (used == labels_.size()) {
      auto* label = new QLabel(area_);
      label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      labels_.push_back(label);
    }
    QLabel* label = labels_[used++];
    // Only axes carry a unit: source 1 in mode 1 reads "Y in", source 6 just "Spindle".
    const bool axis = p->source >= 0 && p->source < 6;
    const QString name = p->source >= 0 && p->source < 11 ? QString::fromLatin1(kLetters[p->source]) : QString();
    // The unit the read-out itself shows (a layout may hold either).
    const QString unit = p->mode == 0 ? QStringLiteral("mm") : p->mode == 1 ? QStringLiteral("in") : QString();
    label->setText(axis && !unit.isEmpty() ? name + u' ' + unit : name);
    // Right-aligned in the room left of the read-out, with 4 pixels between: a read-out at x 66
    // gets a label from 10 to 62.
    label->setGeometry(p->x - kLabelWidth, p->y, kLabelWidth - 4, p->h);
    label->show();
  }
  for (size_t k = used; k < labels_.size(); ++k) labels_[k]->hide();
  for (int a = 0; a < 6; ++a) anyAxis = anyAxis || calls::AxisEnabled(panel_.Get(), int16_t(a));
  noAxis_->setVisible(!anyAxis);
  // The notice goes below the lowest widget, so it covers none of them.
  if (!anyAxis) noAxis_->setGeometry(10, bottom + 10, area_->width() - 20, 24);
}

void PanelWindow::Home(int axis) {
  if (!created_) return;
  const bool started = axis < 0 ? calls::HomeAll(panel_.Get()) : calls::HomeAxis(panel_.Get(), int16_t(axis));
  // The reason is worked out from facts read after the refusal; a negative axis stands for homing
  // all of them.
  if (!started) ui::MessageBox(QString::fromStdString(HomeRefusal(Facts(), axis)));
  Refresh();
}

void PanelWindow::UseOffsetSet(int set) {
  if (!created_) return;
  // The click has already moved the check mark. After a refusal the Refresh below puts it back on
  // the set the control reports.
  if (!calls::UseOffsetSet(panel_.Get(), int16_t(set)))
    ui::MessageBox(QStringLiteral("Offset set %1 could not be chosen: the control refused it.").arg(set));
  // The read-outs follow the set's memories on the control's next sweep.
  Refresh();
}

// True swallows the press and shows the menu instead; false lets it go on to the widget.
// passRightClick_ is set while ReadOutOptions sends its own press, which comes through this same
// filter and must not open the menu again.
bool PanelWindow::ReadOutPress(QObject* watched, QMouseEvent* event) {
  if (!created_ || passRightClick_ || event->button() != Qt::RightButton || !watched->isWidgetType()) return false;
  // The read-out itself, or its digits: the widget placed on the area.
  auto* readOut = static_cast<QWidget*>(watched);
  while (readOut && readOut->parentWidget() != area_) readOut = readOut->parentWidget();
  // The walk up the parents ran out, so the press was outside the area, on the menu bar or in a
  // dialog for instance.
  if (!readOut) return false;
  std::optional<Placed> found;
  for (int16_t i = 0; !found; ++i) {
    const std::optional<Placed> p = ParseInfo(Utf(calls::WidgetInfo(panel_.Get(), i)));
    if (!p) break;
    // The control lists widgets by index and not by QWidget, so the read-out is recognised by its
    // rectangle; of two with the same rectangle the first is taken.
    if (p->kind == u"DRO" && QRect(p->x, p->y, p->w, p->h) == readOut->geometry()) found = p;
  }
  // The spindle's and the encoders' read-outs keep their own right click.
  if (!found || found->source < 0 || found->source >= kAxisCount) return false;
  const int axis = found->source, mode = found->mode;
  const QPoint global = event->globalPosition().toPoint();
  const QPoint at = readOut->mapFromGlobal(global);
  // popup returns at once, so the actions run after this function has ended. They therefore
  // capture values, and a QPointer that turns null if the read-out is deleted meanwhile; the menu
  // deletes itself on closing.
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(QStringLiteral("&Touch off..."), this, [this, axis, mode] { TouchOffAxis(axis, mode); });
  menu->addAction(QStringLiteral("Read-out &options..."), this,
                  [this, guard = QPointer<QWidget>(readOut), at] { ReadOutOptions(guard, at); });
  menu->popup(global);
  return true;
}

void PanelWindow::ReadOutOptions(QWidget* readOut, QPoint at) {
  // Null when a layout change removed the read-out while the menu was open.
  if (!readOut) return;
  // The press the read-out would have had: it opens its options dialog.
  passRightClick_ = true;
  QMouseEvent press(QEvent::MouseButtonPress, at, readOut->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                    Qt::NoModifier);
  // sendEvent returns only once the press has been handled, so the flag is up for exactly that
  // time.
  QApplication::sendEvent(readOut, &press);
  passRightClick_ = false;
  Refresh();
}

void PanelWindow::TouchOffAxis(int axis, int readOutMode) {
  if (!created_) return;
  const int machine = Units();
  const int unit = TouchOffUnit(readOutMode, machine);
  // The control works in the display unit and the dialog in the read-out's. With millimetres
  // outside and inches in the dialog, 25.4 is offered as 1, and an entry of 2 goes back as 50.8.
  const double now = ConvertUnit(calls::AxisPosition(panel_.Get(), int16_t(axis)), machine, unit);
  TouchOffDlg dialog(AxisName(axis), unit, now, this);
  if (ui::RunModal(dialog) != ui::IDOK) return;
  if (!calls::TouchOff(panel_.Get(), int16_t(axis), ConvertUnit(dialog.Value(), unit, machine)))
    ui::MessageBox(QString::fromStdString(TouchOffRefusal(Facts(), axis)));
  Refresh();
}

bool PanelWindow::ModalUp() const { return QApplication::activeModalWidget() != nullptr; }

// Any answer but Yes counts as no.
bool PanelWindow::Confirm(const QString& text) { return ui::MessageBox(text, {}, ui::MB_YESNO) == ui::IDYES; }

// Stops all six axes, whoever started them, while StopKeyboardJogs stops only what the keys began.
void PanelWindow::StopAll() {
  for (int16_t a = 0; a < 6; ++a) calls::JogStop(panel_.Get(), a);
  held_ = {};
  keyboardAxes_ = {};
}

// held_ marks axes whose key is down in a continuous jog; keyboardAxes_ also marks those given a
// step move, so a step still under way is stopped too. Three axes suffice because the jog keys
// cover X, Y and Z.
void PanelWindow::StopKeyboardJogs() {
  for (int a = 0; a < 3; ++a)
    if (keyboardAxes_[size_t(a)] || held_[size_t(a)]) calls::JogStop(panel_.Get(), int16_t(a));
  held_ = {};
  keyboardAxes_ = {};
}

// Once the keyboard goes elsewhere the release of a held key may never arrive here, and the axis
// would run on without this stop.
void PanelWindow::KeyboardLost() {
  if (created_) StopKeyboardJogs();
}

// True swallows the key, false passes it on. The e-stop is handled before the tests for dialogs,
// menus and other windows, so that it can be latched from any of them.
bool PanelWindow::Key(QObject* watched, QKeyEvent* event) {
  // Qt can deliver one key press to the native window object and then to the widget; taking only
  // widgets keeps it from acting twice.
  if (!created_ || !watched->isWidgetType()) return false;
  const PanelKey key = PanelKeyFor(event->key(), event->modifiers());
  if (key.action == KeyAction::None) return false;
  const bool press = event->type() == QEvent::KeyPress;
  const bool fresh = !event->isAutoRepeat();
  if (key.action == KeyAction::EmergencyStop) {
    if (press && fresh) {
      // The same click call latches and releases, so the present state decides whether the
      // conditions for a release apply.
      const bool latched = calls::EngineState(panel_.Get()) & kLatched;
      // Latching is always right; releasing wants the operator at the panel.
      const QWidget* active = QApplication::activeWindow();
      if (!latched || (!ModalUp() && (!active || active == this))) calls::EmergencyClick(panel_.Get());
      Refresh();
    }
    return true;
  }
  // A dialog, an open menu or another window has the keyboard: nothing
  // reaches the machine (an arrow walks the menu, it jogs nothing).
  const QWidget* active = QApplication::activeWindow();
  if (ModalUp() || QApplication::activePopupWidget() != nullptr || (active && active != this)) return false;
  switch (key.action) {
    case KeyAction::StopAll:
      if (press) StopAll();
      return false;  // a widget may still want its Escape
    case KeyAction::Jog: {
      // Auto-repeat is swallowed: a repeated press would add step after step, and a repeated
      // release would break off a held jog.
      if (!fresh) return true;
      const auto axis = size_t(key.axis);
      const double speed = speedPercent_ / 100.0;
      if (press) {
        // Increment 1 has no distance and falls to the continuous jog below. The flags are set
        // only when the control accepted the move.
        if (const std::optional<double> d = IncrementDistance(increment_, calls::DisplayUnits(panel_.Get()))) {
          if (calls::JogStep(panel_.Get(), int16_t(key.axis), int16_t(key.direction), *d, speed))
            keyboardAxes_[axis] = true;
        } else if (calls::JogStart(panel_.Get(), int16_t(key.axis), int16_t(key.direction), speed)) {
          held_[axis] = keyboardAxes_[axis] = true;
        }
      } else if (held_[axis]) {
        calls::JogStop(panel_.Get(), int16_t(key.axis));
        held_[axis] = false;
      }
      return true;
    }
    case KeyAction::Increment:
      if (press) increment_ = key.increment;
      Refresh();
      return true;
    case KeyAction::Home:
      // Only a fresh press: a held key homes once, never again after it.
      if (press && fresh) Home(key.axis);
      return true;
    case KeyAction::Faster:
    case KeyAction::Slower:
      // The speed goes to the control only with a new jog or step, so one already running keeps
      // its own.
      if (press && fresh)
        speedPercent_ = key.action == KeyAction::Faster ? FasterSpeed(speedPercent_) : SlowerSpeed(speedPercent_);
      Refresh();
      return true;
    default: return false;
  }
}

// Neither layoutFile_ nor savedLayout_ changes here, so an opened layout counts as a change, and
// closing the window stores it as the user's own.
void PanelWindow::OpenLayout() {
  ui::FileDialogRequest request;
  request.filter = QString::fromLatin1(kLayoutFilter);
  request.initialName = QStringLiteral("*.lay");
  const std::optional<QString> path = ui::FileDialog(request);
  if (!path) return;
  if (!Confirm(QStringLiteral("Replace the layout on the window with %1?").arg(*path))) return;
  if (!LoadFile(*path)) {
    ui::MessageBox(QStringLiteral("The layout %1 could not be loaded (missing, unreadable or past the limits); "
                                  "the panel's own layout is shown instead.")
                       .arg(*path));
    LoadGenerated();
  }
  Refresh();
}

void PanelWindow::SaveLayoutAs() {
  ui::FileDialogRequest request;
  request.save = true;
  request.filter = QString::fromLatin1(kLayoutFilter);
  request.initialName = QStringLiteral("*.lay");
  request.defaultExtension = QStringLiteral("lay");
  const std::optional<QString> path = ui::FileDialog(request);
  if (!path) return;
  if (QFileInfo::exists(*path) && !Confirm(QStringLiteral("Overwrite %1?").arg(*path))) return;
  // Writes a copy elsewhere. savedLayout_ stays as it is, since it describes the panel's own file.
  if (!calls::SaveLayoutTo(panel_.Get(), path->toStdU16String()))
    ui::MessageBox(QStringLiteral("The layout could not be saved to %1.").arg(*path));
}

void PanelWindow::AddWidget(int kind) {
  int bottom = 0;
  for (int16_t i = 0;; ++i) {
    const std::optional<Placed> p = ParseInfo(Utf(calls::WidgetInfo(panel_.Get(), i)));
    if (!p) break;
    bottom = std::max(bottom, p->y + p->h);
  }
  // Ten pixels below the lowest widget, or at 10 in an empty window; the cap keeps the value
  // within int16_t.
  const auto y = int16_t(std::min(bottom + 10, 30000));
  automation::IDispatch* control = control_->Dispatch();
  // A read-out of its own axis and unit, which only a layout record can
  // choose: the window's layout again with one more.
  if (kind == 0) LoadText(WithReadOut(SavedLayoutText().toStdString(), EnabledAxes(), Units()));
  if (kind == 1) calls::AddEmergency(control, 10, y, 128, 96);
  if (kind == 2) calls::AddJogPad(panel_.Get(), 10, y, 160, 160);
  Refresh();
}

void PanelWindow::RemoveAll() {
  if (!Confirm(QStringLiteral("Remove every widget from the window?"))) return;
  calls::DeleteLayout(control_->Dispatch());
  Refresh();
}

// Every help line ends in a newline, and trimmed takes off the last one.
void PanelWindow::ShowKeys() {
  QString text;
  for (const KeyHelp& k : KeyHelpLines()) text += QStringLiteral("%1: %2\n").arg(k.keys, k.does);
  ui::MessageBox(text.trimmed(), QStringLiteral("Keys"));
}

void PanelWindow::closeEvent(QCloseEvent* event) {
  if (created_) {
    // Nothing the window started goes on without it.
    StopAll();
    const QByteArray now = SavedLayoutText();
    // An empty text means reading the layout failed, and saving on that basis could replace a good
    // file.
    if (!now.isEmpty() && now != savedLayout_) {
      QDir().mkpath(QFileInfo(layoutFile_).absolutePath());
      calls::SaveLayoutTo(panel_.Get(), layoutFile_.toStdU16String());
    }
    // The timers stop before the engine does, so that no retry can start it again.
    statusTimer_.stop();
    retryTimer_.stop();
    // A lost engine is not there to be stopped, and one this window did not start is left running.
    if (started_ && !(calls::EngineState(panel_.Get()) & kLost)) calls::StopEngine(control_->Dispatch());
  }
  event->accept();
}

// Keys and right clicks may be swallowed here. The other cases only watch for the moment the
// keyboard leaves the window, then stop the keyboard's jogs and let the event through.
bool PanelKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return window_.Key(watched, static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress:
      if (window_.ReadOutPress(watched, static_cast<QMouseEvent*>(event))) return true;
      break;
    case QEvent::ApplicationDeactivate: window_.KeyboardLost(); break;
    case QEvent::Show:
      // A menu that opens takes the keys, a held key's release among them.
      if (const auto* w = qobject_cast<const QWidget*>(watched); w && w->windowType() == Qt::Popup)
        window_.KeyboardLost();
      break;
    case QEvent::WindowDeactivate:
      // Only the main window counts, since the filter also sees other windows being deactivated.
      if (watched == &window_) window_.KeyboardLost();
      break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quarn::panel
