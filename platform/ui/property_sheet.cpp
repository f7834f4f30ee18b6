#include "platform/ui/property_sheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "platform/ui/control_id.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/prompt.h"
#include "platform/ui/tab_strip.h"

namespace quarn::ui {

// --- PropertyPage ---

PropertyPage::PropertyPage(int templateId, const QString& caption, QWidget* parent)
    : QWidget(parent), templateId_(templateId), caption_(caption) {
  setFont(DialogFont());
}

PropertyPage::~PropertyPage() = default;

void PropertyPage::SetModified(bool changed) {
  if (!hasWindow_) return;
  modified_ = changed;
  if (sheet_) sheet_->PageModifiedChanged();
}

bool PropertyPage::OnInitDialog() {
  UpdateData(false);
  return true;
}

bool PropertyPage::DoDataExchange(bool /*save*/) { return true; }

bool PropertyPage::OnApply() {
  OnOK();
  return true;
}

void PropertyPage::SetTemplateSize(int widthDu, int heightDu) {
  const DialogBaseUnits units = DialogUnits();
  setMinimumSize(DuToPxX(widthDu, units), DuToPxY(heightDu, units));
}

void PropertyPage::EnsureWindow() {
  if (hasWindow_) return;
  // The window counts as made before the page initialises, so a page that
  // marks itself modified while it loads enables Apply.
  hasWindow_ = true;
  CreateControls();
  // Controls made under a page that is already on screen would stay hidden.
  if (isVisible()) {
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide)) child->show();
  }
  OnInitDialog();
}

// --- PropertySheet ---

PropertySheet::PropertySheet(const QString& caption, QWidget* parent, int selectPage)
    : QDialog(parent), startPage_(selectPage) {
  setWindowTitle(caption);
  setFont(DialogFont());

  // Every caption whole, in rows when they do not fit: pages whose captions
  // begin alike cannot be told apart elided.
  tabBar_ = new TabStrip([this](int index) { SetActivePage(index); }, this);
  stack_ = new QStackedWidget(this);
  stack_->setFrameShape(QFrame::StyledPanel);

  ok_ = new QPushButton(QStringLiteral("OK"), this);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  apply_ = new QPushButton(QStringLiteral("&Apply"), this);
  SetControlId(ok_, IDOK);
  SetControlId(cancel_, IDCANCEL);
  SetControlId(apply_, kIdApplyNow);
  ok_->setDefault(true);
  apply_->setEnabled(false);
  connect(ok_, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
  connect(apply_, &QPushButton::clicked, this, [this] { Apply(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  buttons->addWidget(apply_);

  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(0);
  layout->addWidget(tabBar_);
  layout->addWidget(stack_, 1);
  layout->addSpacing(DuToPxY(7, DialogUnits()));
  layout->addLayout(buttons);
}

PropertySheet::~PropertySheet() {
  // Pages go first, while the sheet they may look at is still whole.
  std::vector<PropertyPage*> pages;
  pages.swap(pages_);
  for (PropertyPage* page : pages) {
    page->sheet_ = nullptr;
    delete page;
  }
}

void PropertySheet::AddPage(PropertyPage* page) {
  if (!page) return;
  page->sheet_ = this;
  pages_.push_back(page);
  stack_->addWidget(page);
  const int tab = tabBar_->addTab(page->Caption());
  tabBar_->setTabToolTip(tab, page->Caption());
  if (active_ >= 0) tabBar_->setCurrentIndex(active_);
}

PropertyPage* PropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

int PropertySheet::GetPageIndex(const PropertyPage* page) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (pages_[static_cast<size_t>(i)] == page) return i;
  return -1;
}

bool PropertySheet::SetActivePage(int index) {
  if (!GetPage(index)) return false;
  if (!initialized_) {
    startPage_ = index;
    return true;
  }
  if (index == active_) return true;
  if (PropertyPage* current = GetActivePage(); current && !current->OnKillActive()) return false;
  return ActivatePage(index);
}

bool PropertySheet::ActivatePage(int index) {
  PropertyPage* page = GetPage(index);
  if (!page) return false;
  page->EnsureWindow();
  if (!page->OnSetActive()) {
    // The page turned the activation down: the one that was left stays.
    if (PropertyPage* current = GetActivePage()) current->OnSetActive();
    return false;
  }
  ShowPage(index);
  return true;
}

void PropertySheet::ShowPage(int index) {
  const int previous = active_;
  active_ = index;
  tabBar_->setCurrentIndex(index);
  stack_->setCurrentIndex(index);
  if (PropertyPage* old = GetPage(previous); old && previous != index) old->OnShowWindow(false);
  GetPage(index)->OnShowWindow(true);
}

void PropertySheet::PageModifiedChanged() {
  bool any = false;
  for (const PropertyPage* page : pages_) any = any || (page->HasWindow() && page->IsModified());
  apply_->setEnabled(any);
}

bool PropertySheet::ApplyPages() {
  if (!initialized_) return false;
  if (PropertyPage* current = GetActivePage(); current && !current->OnKillActive()) return false;
  for (int i = 0; i < GetPageCount(); ++i) {
    PropertyPage* page = GetPage(i);
    if (!page->HasWindow()) continue;
    if (!page->OnApply()) {
      if (i == active_)
        page->OnSetActive();
      else
        ActivatePage(i);
      return false;
    }
  }
  if (!OnPagesApplied()) {
    if (PropertyPage* current = GetActivePage()) current->OnSetActive();
    return false;
  }
  for (PropertyPage* page : pages_) page->modified_ = false;
  PageModifiedChanged();
  return true;
}

bool PropertySheet::Apply() {
  if (!ApplyPages()) return false;
  // The active page was left for the apply; it is active again.
  if (PropertyPage* current = GetActivePage()) current->OnSetActive();
  return true;
}

void PropertySheet::accept() {
  if (ApplyPages()) done(IDOK);
}

void PropertySheet::reject() {
  if (PropertyPage* current = GetActivePage(); current && !current->OnQueryCancel()) return;
  for (PropertyPage* page : pages_)
    if (page->HasWindow()) page->OnReset();
  done(IDCANCEL);
}

int PropertySheet::DoModal() { return RunModal(*this); }

void PropertySheet::PostWizardButtons(int flags) {
  QMetaObject::invokeMethod(
      this, [this, flags] { SetWizardButtons(flags); }, Qt::QueuedConnection);
}

bool PropertySheet::OnInitDialog() {
  if (pages_.empty()) return true;
  ActivatePage(GetPage(startPage_) ? startPage_ : 0);
  return true;
}

void PropertySheet::setVisible(bool visible) {
  // The start page is made before anything is shown, so its controls come
  // up with the sheet and the window is sized with them in place.
  if (visible && !initialized_) {
    initialized_ = true;
    OnInitDialog();
  }
  QDialog::setVisible(visible);
}

void PropertySheet::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  int step = 0;
  if (ctrl && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_PageDown)) step = 1;
  if (ctrl && (event->key() == Qt::Key_Backtab || event->key() == Qt::Key_PageUp)) step = -1;
  if (ctrl && event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier)) step = -1;
  if (step == 0 || GetPageCount() == 0) return QDialog::keyPressEvent(event);
  event->accept();
  const int count = GetPageCount();
  SetActivePage(((active_ < 0 ? 0 : active_) + step + count) % count);
}

}  // namespace quarn::ui
