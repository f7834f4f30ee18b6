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
// `get` reads instead of acting: its line goes to `shown`.
//
// Pages of a property sheet reuse control ids, so of several controls with
// the id the one shown is meant, as an operator would see it.
std::optional<std::string> ApplyDialogAction(QDialog& dialog, const DialogAction& action, std::string* shown = nullptr);

// What `get <id>` prints for a control: "control <id>: <value> enabled" or
// "... greyed", where the value is a check box's or radio button's state
// (0, 1, or 2 for a third state), a slider's position, or the quoted text
// of an edit field, a list's current entry, a label, a button or a group.
Result<std::string> DescribeDialogControl(QDialog& dialog, int id);

// Delivers what the dialog posted to itself (deferred requests), so the next
// action sees the dialog as an operator would after a moment.
void SettleDialog();

}  // namespace quarn::quarnsh
