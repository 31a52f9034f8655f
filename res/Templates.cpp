/*
 * Finds a dialog template by its id.
 */
#include "res/Templates.h"

namespace ui {

const DialogTemplate* FindDialogTemplate(int id) {
    static const DialogTemplate* const kAll[] = {
        &res::kAboutDialog,    &res::kMainDialog,        &res::kInfoPage,  &res::kWiFiPage,
        &res::kPortRoutingPage, &res::kPortSettingsPage, &res::kAlignPage,
    };
    // Linear search of the seven templates; the first matching id wins, and an unknown id gives
    // nullptr.
    for (const DialogTemplate* t : kAll)
        if (t->id == id) return t;
    return nullptr;
}

}  // namespace ui
