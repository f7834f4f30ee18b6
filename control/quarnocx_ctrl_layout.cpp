// Widget placement and layout files.
#include "control/quarnocx_ctrl.h"

#include <type_traits>

#include <QFile>
#include <QString>
#include <QWidget>

#include "control/module_settings.h"
#include "layout/layout_file.h"
#include "layout/layout_file_io.h"
#include "platform/files/whole_file.h"
#include "platform/ui/prompt.h"
#include "settings/settings_snapshot.h"
#include "widgets/emerg_button.h"
#include "widgets/led_display.h"
#include "widgets/posted_events.h"
#include "widgets/vari_jog_display.h"

namespace quarn::control {

namespace {

constexpr int kFirstDroControlId = 1024;
constexpr int kEmergencyControlId = 1;
constexpr char kDroFailed[] = "DRO creation Failed";
constexpr char kEmergencyFailed[] = "Emergency Button Creation Failed";
constexpr int kFirstJogPadControlId = 1300;
constexpr char kJogPadFailed[] = "Jog Pad Creation Failed";
constexpr char kLayoutFilter[] = "(*.lay)|*.lay|All Files (*.*)|*.*||";
constexpr char kLayoutInitialName[] = "*.lay";
// A name typed without it would be hidden by the open dialog's filter.
constexpr char kLayoutSuffix[] = "lay";

// The platform's default caption, as every message box of the control.
void ShowFailure(const char* text) { ui::MessageBox(QString::fromLatin1(text)); }

// (x, y, x + width, y + height) from the sign-extended 16-bit arguments.
QRect PlacementRect(int16_t x, int16_t y, int16_t width, int16_t height) {
  return QRect(QPoint(x, y), QSize(width, height));
}

// A value from a file goes to AddDRO and AddEmergency through their 16-bit
// arguments: it keeps its low 16 bits, as the automation call would.
int16_t To16(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }

layout::Rect RecordRect(const QWidget& w) {
  const QRect g = w.geometry();  // the restored rectangle in the host's client area
  return {g.x(), g.x() + g.width(), g.y(), g.y() + g.height()};
}

// Replaced whole (files::ReplaceFile): a save that fails (a full disk)
// leaves the old layout whole, and a hard link to the old file keeps the
// old bytes. A FIFO or device in the file's place is left alone rather than
// replaced by a regular file.
bool WriteLayoutFile(const QString& path, const std::string& text) {
  return bool(files::ReplaceFile(QFile::encodeName(path).toStdString(), text));
}

std::optional<QString> ChooseLayoutFile(bool save) {
  ui::FileDialogRequest request;
  request.save = save;
  request.filter = QString::fromLatin1(kLayoutFilter);
  request.initialName = QString::fromLatin1(kLayoutInitialName);
  if (save) request.defaultExtension = QString::fromLatin1(kLayoutSuffix);
  return ui::FileDialog(request);
}

}  // namespace

template <class Widget>
Widget* CQuarnocxCtrl::PlaceWidget(Widget* widget, QWidget* host, int16_t x, int16_t y, int16_t width, int16_t height,
                                   int controlId, const char* failure, bool select) {
  // Only a DRO or jog pad at the end of the list gives up its sizer.
  if (widgets::PanelWidget* last = widgets_.Tail(); last && last->kind() != widgets::PanelWidget::Kind::Emergency)
    last->CloseSizer();
  widget->SetEngineBlock(engineBlock_.data());
  bool created = false;
  if (host && !WidgetsFull()) {
    if constexpr (std::is_same_v<Widget, widgets::LedDisplay>)
      created = widget->Create(host, PlacementRect(x, y, width, height), controlId, select);
    else
      created = widget->Create(host, PlacementRect(x, y, width, height), controlId);
  }
  if (!created) {
    ShowFailure(failure);
    delete widget;
    return nullptr;
  }
  AppendWidget(widget);
  return widget;
}

bool CQuarnocxCtrl::AddDRO(int16_t x, int16_t y, int16_t width, int16_t height) {
  return PlaceDro(x, y, width, height) != nullptr;
}

bool CQuarnocxCtrl::AddEmergency(int16_t x, int16_t y, int16_t width, int16_t height) {
  return PlaceEmergency(x, y, width, height) != nullptr;
}

widgets::LedDisplay* CQuarnocxCtrl::PlaceDro(int16_t x, int16_t y, int16_t width, int16_t height, bool select) {
  const int id = kFirstDroControlId + static_cast<int>(widgets_.Count());
  QWidget* host = HostWindow();
  return PlaceWidget(new widgets::LedDisplay(ModuleSettings(), host), host, x, y, width, height, id, kDroFailed,
                     select);
}

widgets::EmergButton* CQuarnocxCtrl::PlaceEmergency(int16_t x, int16_t y, int16_t width, int16_t height) {
  // Adding a button is what starts (or restarts) the sweep.
  StartSweepTimer();
  auto* button = new widgets::EmergButton();
  button->SetHeartbeatWatch(&heartbeat_);
  return PlaceWidget(button, HostWindow(), x, y, width, height, kEmergencyControlId, kEmergencyFailed);
}

widgets::VariJogDisplay* CQuarnocxCtrl::PlaceJogPad(int16_t x, int16_t y, int16_t width, int16_t height) {
  int pads = 0;
  for (WidgetList::Position pos = widgets_.HeadPosition(); pos;)
    if (widgets_.GetNext(pos)->kind() == widgets::PanelWidget::Kind::Jog) ++pads;
  auto* pad = new widgets::VariJogDisplay(ModuleSettings());
  pad->SetJogGate(&jogs_);
  pad->ReadSpeedTables();
  return PlaceWidget(pad, HostWindow(), x, y, width, height, kFirstJogPadControlId + pads, kJogPadFailed);
}

bool CQuarnocxCtrl::DeleteLayout() {
  EndAllJogs();
  return DestroyWidgets();
}

bool CQuarnocxCtrl::SaveLayout() {
  if (widgets_.IsEmpty()) return false;
  const std::optional<QString> path = ChooseLayoutFile(/*save=*/true);
  if (!path) return false;
  return WriteLayoutTo(*path);
}

bool CQuarnocxCtrl::WriteLayoutTo(const QString& path) {
  if (widgets_.IsEmpty()) return false;
  std::vector<layout::LayoutRecord> records;
  records.reserve(widgets_.Count());
  for (WidgetList::Position pos = widgets_.HeadPosition(); pos;) {
    widgets::PanelWidget* w = widgets_.GetNext(pos);
    switch (w->kind()) {
      case widgets::PanelWidget::Kind::Dro: {
        auto* dro = static_cast<widgets::LedDisplay*>(w);
        records.push_back(layout::DroRecord{RecordRect(*dro), dro->Source(), dro->DisplayMode(), dro->Incremental(),
                                            dro->Locked() != 0});
        break;
      }
      case widgets::PanelWidget::Kind::Emergency: {
        auto* button = static_cast<widgets::EmergButton*>(w);
        records.push_back(layout::EmgRecord{RecordRect(*button), button->Locked() != 0, button->Reserved1(),
                                            button->Reserved2(), button->Reserved3()});
        break;
      }
      case widgets::PanelWidget::Kind::Jog: {
        layout::JogRecord jog;
        jog.rect = RecordRect(*w);
        jog.locked = w->Locked() != 0;
        if (auto* pad = qobject_cast<widgets::VariJogDisplay*>(w)) {
          jog.horizontalAxis = pad->HorizontalAxis();
          jog.verticalAxis = pad->VerticalAxis();
          jog.hotKeys = pad->HotKeysSet() ? 1 : 0;
          for (size_t k = 0; k < pad->Keys().size(); ++k) jog.keys[k] = pad->Keys()[k];
        }
        records.push_back(jog);
        break;
      }
    }
  }

  return WriteLayoutFile(path, layout::WriteLayout(records));
}

bool CQuarnocxCtrl::LoadLayout(const automation::BSTR& fileName) { return LoadLayoutFile(fileName, false); }

bool CQuarnocxCtrl::LoadLayoutFile(const automation::BSTR& fileName, bool jogPads) {
  QString path = QString::fromStdU16String(fileName);
  const bool ask = path == QLatin1String("dialog");
  // The current widgets go whatever happens next. A named file is read at
  // once and the end decides about the emergency; the open dialog leaves the
  // screen without an e-stop for as long as it is up, so that latches now.
  latchHeld_ = !ask;
  DeleteLayout();
  latchHeld_ = false;
  const bool loaded = ReadLayoutIntoWidgets(path, ask, jogPads);
  // No e-stop on the screen after a load, whatever was read: latched.
  LatchWithoutEmergencyButton();
  return loaded;
}

bool CQuarnocxCtrl::ReadLayoutIntoWidgets(QString path, bool ask, bool jogPads) {
  if (ask) {
    const std::optional<QString> chosen = ChooseLayoutFile(/*save=*/false);
    if (!chosen) return false;
    path = *chosen;
  }
  // Missing, not a regular file, unreadable or too long: no widget is made.
  const std::optional<layout::LayoutRead> read = layout::ReadLayoutFile(
      QFile::encodeName(path).toStdString(), {}, jogPads ? layout::JogRecords::Read : layout::JogRecords::Skip);
  if (!read || !read->complete) return false;

  const settings::SettingsSnapshot snapshot(ModuleSettings());
  // One repaint of the host for the whole layout, not one per widget.
  const widgets::ShowRepaintBatch repaintOnce;
  for (const layout::LayoutRecord& record : read->records) {
    bool placed = false;
    if (const auto* d = std::get_if<layout::DroRecord>(&record)) {
      const auto& r = d->rect;
      // A record whose widget could not be made changes nothing else.
      if (auto* dro = PlaceDro(To16(r.left), To16(r.top), To16(int64_t(r.right) - r.left),
                               To16(int64_t(r.bottom) - r.top), /*select=*/false)) {
        dro->SetSource(d->source);
        dro->SetDisplayMode(d->displayMode);
        dro->SetIncremental(d->incremental);
        // One selection, with the settings read once for the whole file.
        dro->SelectSource(snapshot);
        dro->SetLocked(d->locked ? 1 : 0);
        placed = true;
      }
    } else if (const auto* e = std::get_if<layout::EmgRecord>(&record)) {
      const auto& r = e->rect;
      if (auto* button = PlaceEmergency(To16(r.left), To16(r.top), To16(int64_t(r.right) - r.left),
                                        To16(int64_t(r.bottom) - r.top))) {
        button->SetLocked(e->locked ? 1 : 0);
        button->SetReserved1(e->reserved1);
        button->SetReserved2(e->reserved2);
        button->SetReserved3(e->reserved3);
        placed = true;
      }
    } else if (const auto* j = std::get_if<layout::JogRecord>(&record)) {
      const auto& r = j->rect;
      if (auto* pad = PlaceJogPad(To16(r.left), To16(r.top), To16(int64_t(r.right) - r.left),
                                  To16(int64_t(r.bottom) - r.top))) {
        pad->SetAxes(j->horizontalAxis, j->verticalAxis);
        pad->SetLocked(j->locked ? 1 : 0);
        pad->SetHotKeysSet(j->hotKeys != 0);
        pad->SetKeys({j->keys[0], j->keys[1], j->keys[2], j->keys[3]});
        placed = true;
      }
    }
    // At the cap every further record would fail too: one message, not
    // one per record left.
    if (!placed && WidgetsFull()) return false;
  }
  return true;
}

}  // namespace quarn::control
