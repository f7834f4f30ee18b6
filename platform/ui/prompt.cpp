#include "platform/ui/prompt.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

#include <algorithm>
#include <vector>

namespace quarn::ui {

namespace {

// Widgets need a QApplication; without one (a plain core program) the
// default handler answers as if the operator had cancelled.
bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

class DefaultPromptHandler final : public PromptHandler {
 public:
  int Message(const QString& text, const QString& caption, int buttons) override {
    // The least committing answer the button set offers. It serves both when no widgets can be
    // shown and when the box closes without a recognised button.
    const int fallback = buttons == MB_YESNO ? IDNO : buttons == MB_OKCANCEL ? IDCANCEL : IDOK;
    if (!HaveWidgets()) return fallback;
    QMessageBox box;
    box.setWindowTitle(caption.isEmpty() ? DefaultCaption() : caption);
    box.setText(text);
    switch (buttons) {
      case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
      case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
      default:
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // clickedButton() can be null, for example when the box is closed by code; NoButton then leads
    // to the fallback.
    switch (clicked ? box.standardButton(clicked) : QMessageBox::NoButton) {
      case QMessageBox::Ok: return IDOK;
      case QMessageBox::Cancel: return IDCANCEL;
      case QMessageBox::Yes: return IDYES;
      case QMessageBox::No: return IDNO;
      default: return fallback;
    }
  }

  std::optional<QString> File(const FileDialogRequest& request) override {
    if (!HaveWidgets()) return std::nullopt;
    QFileDialog dialog;
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = ToQtNameFilters(request.filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    // A wildcard name such as "*.lay" is only a filter hint; the name filters
    // above already do that job.
    if (!request.initialName.isEmpty() && !request.initialName.contains(QLatin1Char('*')) &&
        !request.initialName.contains(QLatin1Char('?')))
      dialog.selectFile(request.initialName);
    if (!request.defaultExtension.isEmpty()) dialog.setDefaultSuffix(request.defaultExtension);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    return chosen.front();
  }

  int Modal(QDialog& dialog) override {
    const int result = dialog.exec();
    // Qt's Rejected is 0, which is no DialogResult, so it becomes IDCANCEL. Accepted is 1 and
    // already equals IDOK; other codes pass through unchanged.
    return result == QDialog::Rejected ? IDCANCEL : result;
  }
};

DefaultPromptHandler& DefaultHandler() {
  static DefaultPromptHandler handler;
  return handler;
}

// Not owned: whoever installs a handler must keep it alive until it is replaced or reset to null.
PromptHandler* g_handler = nullptr;

std::vector<ModalWatcher*>& Watchers() {
  static std::vector<ModalWatcher*> watchers;
  return watchers;
}

void TellWatchers() {
  // A copy: a watcher may add or remove one while it is told.
  const std::vector<ModalWatcher*> now = Watchers();
  for (ModalWatcher* w : now)
    if (std::find(Watchers().begin(), Watchers().end(), w) != Watchers().end()) w->BeforeModal();
}

// "Name (pattern)" without the trailing pattern group, trimmed.
QString FilterDescription(const QString& name) {
  QString d = name.trimmed();
  if (d.endsWith(QLatin1Char(')'))) {
    // Cuts at the last '(' so earlier brackets survive: "Data (old) (*.dat)" gives "Data (old)".
    const qsizetype open = d.lastIndexOf(QLatin1Char('('));
    if (open >= 0) d = d.left(open).trimmed();
  }
  return d;
}

}  // namespace

void AddModalWatcher(ModalWatcher* watcher) {
  if (watcher != nullptr) Watchers().push_back(watcher);
}

void RemoveModalWatcher(ModalWatcher* watcher) { std::erase(Watchers(), watcher); }

void SetPromptHandler(PromptHandler* handler) { g_handler = handler; }

PromptHandler& CurrentPromptHandler() { return g_handler ? *g_handler : DefaultHandler(); }

QString DefaultCaption() { return QGuiApplication::applicationDisplayName(); }

int MessageBox(const QString& text, const QString& caption, int buttons) {
  TellWatchers();
  return CurrentPromptHandler().Message(text, caption.isEmpty() ? DefaultCaption() : caption, buttons);
}

std::optional<QString> FileDialog(const FileDialogRequest& request) {
  TellWatchers();
  return CurrentPromptHandler().File(request);
}

int RunModal(QDialog& dialog) {
  TellWatchers();
  return CurrentPromptHandler().Modal(dialog);
}

QStringList ToQtNameFilters(const QString& filter) {
  // "Layout Files (*.lay)|*.lay||" splits into four parts; dropping the empty tail leaves one name
  // and pattern pair. Empty text leaves no parts and so gives an empty list.
  QStringList parts = filter.split(QLatin1Char('|'));
  while (!parts.isEmpty() && parts.back().isEmpty()) parts.removeLast();
  QStringList out;
  if (parts.size() == 1) {
    out << parts.front().trimmed();
    return out;
  }
  // Even positions hold names, odd ones their patterns.
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    if (i + 1 >= parts.size()) {  // a name without its pattern: keep it as written
      if (!parts[i].trimmed().isEmpty()) out << parts[i].trimmed();
      break;
    }
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
      if (!p.trimmed().isEmpty()) patterns << p.trimmed();
    const QString desc = FilterDescription(parts[i]);
    // An empty pattern between two names, as in "A||B|*.b", keeps "A" as written and moves on to
    // the next pair.
    if (patterns.isEmpty()) {
      if (!parts[i].trimmed().isEmpty()) out << parts[i].trimmed();
      continue;
    }
    // Qt separates patterns by blanks: "Images|*.png;*.bmp" becomes "Images (*.png *.bmp)".
    const QString group = QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    out << (desc.isEmpty() ? group : desc + QLatin1Char(' ') + group);
  }
  return out;
}

}  // namespace quarn::ui
