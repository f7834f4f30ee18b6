#pragma once
// Carries out dialog actions on a shown dialog the way an operator would:
// key presses into line edits, clicks on buttons and tabs, a user's choice
// in combo boxes and lists, so the dialog's own notifications and checks
// run. Controls are found by their control id.
#include <optional>
#include <string>

#include "hosts/quarnsh/dialog_actions.h"

class QDialog;

namespace quarn::quarnsh {

// The reason when the action cannot be done (no such control, a control of
// another kind, disabled or hidden, an index or position out of range).
std::optional<std::string> ApplyDialogAction(QDialog& dialog, const DialogAction& action);

// Delivers what the dialog posted to itself (deferred requests), so the next
// action sees the dialog as an operator would after a moment.
void SettleDialog();

}  // namespace quarn::quarnsh
