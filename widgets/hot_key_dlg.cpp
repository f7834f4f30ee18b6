#include "widgets/hot_key_dlg.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>

#include "platform/ui/ddx.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/prompt.h"
#include "widgets/virtual_keys.h"

namespace quarn::widgets {

namespace {

constexpr int kWidth = 121, kHeight = 49;

}  // namespace

HotKeyDlg::HotKeyDlg() : QDialog(nullptr, ui::kDialogFlags) {
  ui::SetUpDialog(this, QString::fromLatin1(kCaption), kDialogId, kWidth, kHeight);
  QLineEdit* edit = ui::AddEdit(this, kIdEdit, 14, 17, 93, 14);
  edit->installEventFilter(this);
}

bool HotKeyDlg::DoDataExchange(bool save) {
  ui::DataExchange dx(this, save);
  dx.Text(kIdEdit, text_);
  return dx.ok();
}

void HotKeyDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (initialised_) return;
  initialised_ = true;
  DoDataExchange(false);
}

bool HotKeyDlg::TakeKey(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // Keep the key from the host's shortcuts: it is ours to capture.
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & Qt::AltModifier) return false;
    event->accept();
    return true;
  }
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // The system's keys (held with Alt) go on as usual.
  if ((key->modifiers() & Qt::AltModifier) || key->key() == Qt::Key_Alt) return false;
  const int32_t code = VirtualKeyFromQt(key->key(), key->modifiers() & Qt::KeypadModifier);
  if (code == 0) {
    // Taken as no key it would leave the dialog open with nothing to say why.
    text_ = QString::fromLatin1(kCannotUse);
    DoDataExchange(false);
    return true;
  }
  key_ = code;
  update();
  // The next paint confirms.
  QTimer::singleShot(0, this, [this] { Confirm(); });
  return true;
}

bool HotKeyDlg::event(QEvent* event) {
  if (TakeKey(event)) return true;
  return QDialog::event(event);
}

bool HotKeyDlg::eventFilter(QObject* watched, QEvent* event) {
  if (TakeKey(event)) return true;
  return QDialog::eventFilter(watched, event);
}

void HotKeyDlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  if (key_ != 0) QTimer::singleShot(0, this, [this] { Confirm(); });
}

void HotKeyDlg::Confirm() {
  // One key can queue this twice, from TakeKey and from the repaint it asks for, and only the
  // first may finish the dialog. The visibility test keeps a confirmation still queued when the
  // dialog closes from turning that result into OK.
  if (confirmed_ || !isVisible()) return;
  confirmed_ = true;
  DoDataExchange(true);
  done(ui::IDOK);
}

}  // namespace quarn::widgets
