#pragma once
// Shows a snap-in's modal dialog (platform/console/dialog.h) with widgets built from its control set:
// labels, edit fields, combo boxes (with an edit field when the control is editable) and list boxes in
// a form, the buttons in a row below it (IDOK and IDCANCEL among them). Each widget's object name is
// its control id. The user's edits go into the control set as they happen and run the dialog's hooks;
// the widgets then follow the controls' enabled flags. Closing the window counts as Cancel. The dialog
// belongs to the window it was raised from (`parent` when none is active), which has the keyboard back
// when it closes.

#include "platform/console/dialog.h"

class QWidget;

namespace qvnx::console {

[[nodiscard]] int RunQtDialog(DialogBase& dialog, QWidget* parent);

}  // namespace qvnx::console
