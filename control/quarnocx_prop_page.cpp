/*
 * Supplies a reference-counted page object that reports its class id, and a modal frame that shows
 * the page's window without creating that object. The window and its caption come from static
 * functions, which ShowPropertyFrame calls directly. Each page object counts toward the module's
 * objects from constructor to destructor, so a page still referenced keeps CanUnload false.
 */
#include "control/quarnocx_prop_page.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "control/quarnocx_ids.h"
#include "control/quarnocx_module.h"
#include "control/resources.h"
#include "platform/ui/control_id.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/prompt.h"

namespace quarn::control {

using namespace automation;

CQuarnocxPropPage::CQuarnocxPropPage() { QuarnocxModule::Instance().ObjectCreated(); }

CQuarnocxPropPage::~CQuarnocxPropPage() { QuarnocxModule::Instance().ObjectDestroyed(); }

HRESULT CQuarnocxPropPage::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Clearing *out beforehand leaves the caller with null when the interface is refused. Both
  // accepted ids get the same pointer.
  if (iid != IUnknown::kIID && iid != IPersist::kIID) return E_NOINTERFACE;
  *out = static_cast<IPersist*>(this);
  AddRef();
  return S_OK;
}

uint32_t CQuarnocxPropPage::AddRef() { return ++refs_; }

uint32_t CQuarnocxPropPage::Release() {
  const uint32_t left = --refs_;
  // The count was copied to left before the delete, so returning it reads no member of the
  // destroyed object.
  if (left == 0) delete this;
  return left;
}

HRESULT CQuarnocxPropPage::GetClassID(CLSID* out) {
  if (!out) return E_POINTER;
  *out = kClsidPropPage;
  return S_OK;
}

QString CQuarnocxPropPage::Caption() {
  const std::string_view text = LoadResString(IDS_QUARNOCX_PPG_CAPTION);
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QWidget* CQuarnocxPropPage::CreatePage(QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setFont(ui::DialogFont());
  // 250 by 62 are dialog units, which DuRect turns into pixels; the fixed size keeps the page from
  // stretching with the tab widget.
  page->setFixedSize(ui::DuRect(0, 0, 250, 62, ui::DialogUnits()).size());
  QLabel* note =
      ui::AddStatic(page, QStringLiteral("Controls for the properties of the Quarnocx Control belong on this dialog."),
                    0, 7, 25, 229, 16);
  note->setWordWrap(true);
  return page;
}

int ShowPropertyFrame(std::string_view objectName) {
  // The frame lives on the stack and owns its children through Qt parenting, so tabs, page and
  // buttons are destroyed when the function returns.
  QDialog frame(nullptr, ui::kDialogFlags);
  frame.setWindowTitle(QString::fromUtf8(objectName.data(), qsizetype(objectName.size())) +
                       QStringLiteral(" Properties"));
  frame.setFont(ui::DialogFont());
  auto* layout = new QVBoxLayout(&frame);
  auto* tabs = new QTabWidget(&frame);
  tabs->addTab(CQuarnocxPropPage::CreatePage(tabs), CQuarnocxPropPage::Caption());
  layout->addWidget(tabs);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &frame);
  ui::SetControlId(buttons->button(QDialogButtonBox::Ok), ui::IDOK);
  ui::SetControlId(buttons->button(QDialogButtonBox::Cancel), ui::IDCANCEL);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &frame, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &frame, &QDialog::reject);
  layout->addWidget(buttons);
  return ui::RunModal(frame);
}

}  // namespace quarn::control
