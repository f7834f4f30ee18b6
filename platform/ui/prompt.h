#pragma once
// The one way the system asks the operator something: message boxes, file
// dialogs and modal dialogs all go through here, so that tests and quarnsh
// can answer them. The default handler shows the real Qt dialogs.
#include <optional>

#include <QString>
#include <QStringList>

class QDialog;

namespace quarn::ui {

enum MessageButtons { MB_OK = 0, MB_OKCANCEL = 1, MB_YESNO = 4 };
enum DialogResult { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

struct FileDialogRequest {
  bool save = false;    // Save As rather than Open
  QString filter;       // the platform's filter text, e.g. "Layout Files (*.lay)|*.lay||"
  QString initialName;  // file name proposed in the box
  // Added (without its dot) to a name typed without an extension, before
  // a save dialog asks whether to replace the file.
  QString defaultExtension;
};

class PromptHandler {
 public:
  virtual ~PromptHandler() = default;
  // Returns the button pressed (IDOK, ...).
  virtual int Message(const QString& text, const QString& caption, int buttons) = 0;
  // The chosen path, or nullopt for Cancel.
  virtual std::optional<QString> File(const FileDialogRequest& request) = 0;
  // Runs `dialog` modally and returns its result code (IDOK, IDCANCEL or
  // what the dialog ended with). A handler may act on the dialog while it
  // is shown, then close it.
  virtual int Modal(QDialog& dialog) = 0;
};

// Told before every message box, file dialog and modal dialog opens,
// whoever handles it: its loop takes the operator's input from every other
// window, so what a held key or button keeps going must end first.
class ModalWatcher {
 public:
  virtual void BeforeModal() = 0;

 protected:
  ~ModalWatcher() = default;
};
// Not owned; a watcher removes itself before it goes.
void AddModalWatcher(ModalWatcher* watcher);
void RemoveModalWatcher(ModalWatcher* watcher);

// Installs a handler (null restores the default). Not owned.
void SetPromptHandler(PromptHandler* handler);
PromptHandler& CurrentPromptHandler();

// The caption used when a caller gives none: the application's name.
QString DefaultCaption();

// Convenience calls through the current handler.
int MessageBox(const QString& text, const QString& caption = {}, int buttons = MB_OK);
std::optional<QString> FileDialog(const FileDialogRequest& request);
int RunModal(QDialog& dialog);

// The platform's filter text ("Name (*.ext)|*.ext|...||", patterns of one
// entry separated by ';') as Qt name filters ("Name (*.ext)"). The patterns
// of each pair win over any in its name; text without '|' is taken as one
// filter.
QStringList ToQtNameFilters(const QString& filter);

}  // namespace quarn::ui
