/*
 * Runs a modal test dialog around one hosted control. The constructor lays out the buttons, the
 * control's place and a system menu; DoModal then creates the control through OnInitDialog and
 * enters the modal loop only if that worked. Buttons and menu items pass numeric ids to OnCommand
 * and OnSysCommand, which call the control or close the dialog. Starting, ExitTest and closing by
 * signal share engineStarted_, which decides whether the engine is stopped on the way out.
 */
#include "hosts/panelbench/panelbench_dlg.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

#include "hosts/panelbench/about_dlg.h"
#include "hosts/panelbench/panelbench_icon.h"
#include "hosts/panelbench/panelbench_resources.h"
#include "hosts/shared/quarnocx.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/prompt.h"

namespace quarn::panelbench {

namespace {

constexpr int kScClose = 0xF060;
constexpr int kIconSize = 32;

QRect Du(const DuRectTemplate& r) { return ui::DuRect(r.x, r.y, r.width, r.height, ui::DialogUnits()); }

void ShowMessage(const char* text) {
  ui::MessageBox(QString::fromLatin1(text), QString::fromLatin1(kProgramName), ui::MB_OK);
}

}  // namespace

PanelbenchDlg::PanelbenchDlg(QWidget* parent) : QDialog(parent, ui::kDialogFlags), icon_(PanelbenchIcon()) {
  ui::SetUpDialog(this, QString::fromLatin1(kDialogCaption), kDialogId, kDialogWidthDu, kDialogHeightDu);

  // The template: ExitTest, the control, then the command buttons.
  auto addButton = [this](const ButtonTemplate& t) {
    QPushButton* button =
        ui::AddButton(this, QString::fromLatin1(t.text), t.id, t.rect.x, t.rect.y, t.rect.width, t.rect.height);
    button->setDefault(t.isDefault);
    // The id is copied because the click handler outlives the reference t.
    const int id = t.id;
    connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
  };
  addButton(kExitTestButton);
  control_ = new CQuarnocx(this);
  ui::PlaceControl(control_, kIdControl, kControlRect.x, kControlRect.y, kControlRect.width, kControlRect.height);
  for (const ButtonTemplate& t : kCommandButtons) addButton(t);

  systemMenu_ = new QMenu(this);
  AddSystemMenuItem(QStringLiteral("&Close"), kScClose);
}

PanelbenchDlg::~PanelbenchDlg() = default;

void PanelbenchDlg::AddSystemMenuItem(const QString& text, int id) {
  QAction* action = systemMenu_->addAction(text);
  action->setData(id);
  connect(action, &QAction::triggered, this, [this, id] { OnSysCommand(id); });
}

QAction* PanelbenchDlg::SystemMenuAction(int id) const {
  // A separator carries no data, which reads as 0, so without the check a lookup of id 0 would
  // return it.
  for (QAction* action : systemMenu_->actions())
    if (!action->isSeparator() && action->data().toInt() == id) return action;
  return nullptr;
}

// Creation comes first, so a failure leaves the menu with Close alone and loads no layout. Each
// successful call appends the about item again, so call it once per dialog.
bool PanelbenchDlg::OnInitDialog() {
  createResult_ = control_->Create(Du(kControlRect), kIdControl);
  if (automation::Failed(createResult_)) return false;

  const QString about = QString::fromLatin1(kAboutMenuText);
  if (!about.isEmpty()) {
    systemMenu_->addSeparator();
    AddSystemMenuItem(about, kIdmAboutBox);
  }
  setWindowIcon(icon_);
  engineStarted_ = false;

  // A missing file is not an error here: the control reports nothing.
  automation::BSTR name = u"default.lay";
  control_->LoadLayout(&name);
  return true;
}

int PanelbenchDlg::DoModal() {
  // exec() gives 1 after accept and 0 after reject, so -1 stays distinct.
  if (!OnInitDialog()) return -1;
  return exec();
}

void PanelbenchDlg::OnCommand(int id) {
  switch (id) {
    case kIdStartEngine: OnStartEngine(); break;
    case kIdAddReset: control_->AddEmergency(10, 10, 50, 20); break;
    case kIdAddDro: control_->AddDRO(30, 30, 150, 25); break;
    case kIdSaveLayout: control_->SaveLayout(); break;
    case kIdLoadLayout: {
      automation::BSTR name = u"dialog";
      control_->LoadLayout(&name);
      break;
    }
    case kIdDeleteLayout: control_->DeleteLayout(); break;
    case kIdSetEncoder1: control_->EncoderSetABSCount(0, 999999); break;
    case kIdSetEncoder2: control_->EncoderSetABSCount(1, 888888); break;
    case kIdExitTest: OnExitTest(); break;
    default: break;
  }
}

void PanelbenchDlg::OnStartEngine() {
  if (!control_->InitEngine()) {
    ShowMessage(kInitFailed);
    return;
  }
  if (!control_->StartEngine()) {
    ShowMessage(kStartFailed);
    return;
  }
  // Reached only when both calls succeeded; a failed attempt leaves the flag as it was, so an
  // earlier start is still stopped on exit.
  engineStarted_ = true;
}

void PanelbenchDlg::OnExitTest() {
  // Only an engine this dialog started is stopped; Escape and the close box
  // leave it running.
  if (engineStarted_) control_->StopEngine();
  accept();
}

void PanelbenchDlg::CloseBySignal() {
  if (engineStarted_) control_->StopEngine();
  // Cleared so that a second signal does not stop the engine again.
  engineStarted_ = false;
  close();
}

void PanelbenchDlg::OnSysCommand(int id) {
  // The low four bits of a system command are the platform's own and are masked off: 0xF063 still
  // matches 0xF060. An id handled here must therefore have those bits zero.
  if ((id & 0xFFF0) == kIdmAboutBox) {
    AboutDlg about;
    ui::RunModal(about);
    return;
  }
  if ((id & 0xFFF0) == kScClose) close();
}

void PanelbenchDlg::paintEvent(QPaintEvent* event) {
  if (!isMinimized()) {
    QDialog::paintEvent(event);
    return;
  }
  QPainter painter(this);
  // The base class has not painted in this branch, so the background is filled before the icon is
  // drawn.
  painter.fillRect(rect(), palette().window());
  const QPoint at = CentredIconOrigin(size(), QSize(kIconSize, kIconSize));
  icon_.paint(&painter, QRect(at, QSize(kIconSize, kIconSize)));
}

void PanelbenchDlg::contextMenuEvent(QContextMenuEvent* event) {
  // Only the dialog's own surface: a widget's right click is its own.
  if (event->reason() != QContextMenuEvent::Keyboard && childAt(event->pos())) {
    event->ignore();
    return;
  }
  systemMenu_->popup(event->globalPos());
  event->accept();
}

void PanelbenchDlg::changeEvent(QEvent* event) {
  // Minimising and restoring switch between the two pictures in paintEvent, so each state change
  // asks for a repaint.
  if (event->type() == QEvent::WindowStateChange) update();
  QDialog::changeEvent(event);
}

}  // namespace quarn::panelbench
