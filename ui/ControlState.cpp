/*
 * Walks the dialog's controls in the order controls() yields them, skips negative ids, and turns
 * each line edit, combo box, IP-address control or checkable button into one string; other widgets
 * add nothing. Two lists taken at different times differ if any of these values changed.
 */
#include "ui/ControlState.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include "ui/Dialog.h"
#include "ui/IpAddressWidget.h"

namespace ui {

QStringList ControlState(const Dialog& dialog) {
    QStringList state;
    for (const auto& [id, widget] : dialog.controls()) {
        if (id < 0) continue;
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            state << edit->text();
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // The entry has the form "index:text", e.g. "2:Even", so a change to either the
            // selection or the edited text shows.
            state << QString::number(combo->currentIndex()) + QLatin1Char(':') + combo->currentText();
        } else if (auto* ip = qobject_cast<IpAddressWidget*>(widget)) {
            QStringList fields;
            for (int f = 0; f < 4; ++f) fields << ip->field(f)->text();
            state << fields.join(QLatin1Char('.'));
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->isCheckable()) {
            state << QString::number(button->isChecked());
        }
    }
    return state;
}

}  // namespace ui
