#pragma once
// A tabbed property sheet and its pages, with the page protocol the
// configuration dialogs are written against:
// - a page's controls are made the first time its tab is selected
//   (CreateControls, then OnInitDialog); a page never selected has no window
//   and takes part in nothing;
// - leaving a page (another tab, Apply, OK) first asks it OnKillActive, which
//   by default transfers and validates its controls; a refusal keeps it;
// - the page that becomes active gets OnSetActive, and the pages shown and
//   hidden get OnShowWindow;
// - SetModified enables Apply while any page is modified;
// - Apply and OK call OnApply (by default OnOK) of every page that has a
//   window, in page order, then the sheet's OnPagesApplied; Apply then
//   clears the modified flags, OK closes;
// - Cancel, Escape and the close box call no page's OnOK.
// Buttons carry the control ids OK 1, Cancel 2, Apply 0x3021, and the tabs
// are a TabStrip, worked as a tab bar, so tests and scripting hosts drive
// the sheet as an operator would.
#include <functional>
#include <vector>

#include <QDialog>
#include <QString>
#include <QWidget>

#include "platform/ui/tab_strip.h"

class QPushButton;
class QStackedWidget;

namespace quarn::ui {

class PropertySheet;

inline constexpr int kIdApplyNow = 0x3021;

// Set-wizard-buttons flags. A tabbed sheet accepts the request and keeps its
// OK, Cancel and Apply buttons as they are.
enum WizardButtonFlags { PSWIZB_BACK = 1, PSWIZB_NEXT = 2, PSWIZB_FINISH = 4, PSWIZB_DISABLEDFINISH = 8 };

class PropertyPage : public QWidget {
  Q_OBJECT
 public:
  // `caption` is the tab's text; `templateId` the page's dialog id.
  PropertyPage(int templateId, const QString& caption, QWidget* parent = nullptr);
  ~PropertyPage() override;

  int TemplateId() const { return templateId_; }
  const QString& Caption() const { return caption_; }
  // True once the page's controls have been made.
  bool HasWindow() const { return hasWindow_; }
  bool IsModified() const { return modified_; }
  // Marks the page changed (or unchanged); Apply is enabled while any page
  // of the sheet is changed. Ignored before the page has a window.
  void SetModified(bool changed = true);
  PropertySheet* Sheet() const { return sheet_; }

  // Moves the members to the controls (false) or the controls to the
  // members with validation (true); false when a field was refused.
  bool UpdateData(bool save = true) { return DoDataExchange(save); }

  // Notifications; public so a sheet subclass or test can forward them.
  // Builds the page's controls; called once, just before OnInitDialog.
  virtual void CreateControls() {}
  // Default: the initial transfer of the members to the controls.
  virtual bool OnInitDialog();
  virtual bool DoDataExchange(bool save);
  // The page becomes active; false refuses the activation.
  virtual bool OnSetActive() { return true; }
  // The page is left; default: transfer and validate.
  virtual bool OnKillActive() { return UpdateData(true); }
  // Apply or OK; default: OnOK.
  virtual bool OnApply();
  virtual void OnOK() {}
  virtual bool OnQueryCancel() { return true; }
  // Cancel; default: OnCancel.
  virtual void OnReset() { OnCancel(); }
  virtual void OnCancel() {}
  virtual bool OnWizardFinish() { return true; }
  // The page's window is shown (tab selected) or hidden (tab left).
  virtual void OnShowWindow(bool /*show*/) {}

 protected:
  // The size of the page's dialog template, in dialog units; sets the
  // page's minimum size so the sheet is as large as its largest page.
  void SetTemplateSize(int widthDu, int heightDu);

 private:
  friend class PropertySheet;
  void EnsureWindow();

  int templateId_;
  QString caption_;
  PropertySheet* sheet_ = nullptr;
  bool hasWindow_ = false;
  bool modified_ = false;
};

class PropertySheet : public QDialog {
  Q_OBJECT
 public:
  // No parent makes a top-level sheet, as the configuration client wants.
  explicit PropertySheet(const QString& caption, QWidget* parent = nullptr, int selectPage = 0);
  ~PropertySheet() override;

  // Adds a page at the end; the sheet owns it from here on.
  void AddPage(PropertyPage* page);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  PropertyPage* GetPage(int index) const;
  int GetPageIndex(const PropertyPage* page) const;
  PropertyPage* GetActivePage() const { return GetPage(active_); }
  int GetActiveIndex() const { return active_; }

  // Before the sheet is shown this only chooses the start page; afterwards
  // it is a tab change with the whole protocol. False when it was refused.
  bool SetActivePage(int index);
  bool SetActivePage(PropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

  // What the Apply button does; false when the active page refused.
  bool Apply();
  // Runs the sheet modally through the prompt service; IDOK or IDCANCEL.
  int DoModal();

  // The set-wizard-buttons request: remembered, otherwise harmless here.
  void SetWizardButtons(int flags) { wizardButtons_ = flags; }
  // The same request, delivered from the event loop.
  void PostWizardButtons(int flags);
  int WizardButtons() const { return wizardButtons_; }

  TabStrip* TabBar() const { return tabBar_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  QPushButton* ApplyButton() const { return apply_; }

  void accept() override;  // OK
  void reject() override;  // Cancel, Escape, the close box

 protected:
  // The sheet's window is made: creates and activates the start page.
  // Subclasses call the base first.
  virtual bool OnInitDialog();
  // Every page has saved for Apply or OK; false keeps the sheet open with
  // the pages still modified, as a page's refusal does.
  virtual bool OnPagesApplied() { return true; }
  void setVisible(bool visible) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class PropertyPage;
  void PageModifiedChanged();
  bool ActivatePage(int index);
  bool ApplyPages();
  void ShowPage(int index);

  std::vector<PropertyPage*> pages_;
  TabStrip* tabBar_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* apply_ = nullptr;
  int startPage_ = 0;
  int active_ = -1;
  int wizardButtons_ = 0;
  bool initialized_ = false;
  bool closing_ = false;
};

}  // namespace quarn::ui
