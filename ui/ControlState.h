#pragma once
// What a dialog's controls show, as plain texts: taken once and compared later, it tells whether the
// user changed anything in between, without running the exchange and its prompts.

#include <QStringList>

namespace ui {

class Dialog;

// One entry per control with an id that the user can change: edits, combo boxes (selection and text),
// IP-address controls and check boxes, in template order.
QStringList ControlState(const Dialog& dialog);

}  // namespace ui
