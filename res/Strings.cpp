/*
 * Maps string resource ids to their texts.
 */
#include <QString>

#include "res/Resource.h"
#include "ui/Resources.h"

namespace ui {

QString LoadStringResource(int id) {
    switch (id) {
    case res::IDS_ABOUTBOX: return QStringLiteral("&About DuzaziDedovu...");
    case res::IDP_SOCKETS_INIT_FAILED: return QStringLiteral("Windows sockets initialization failed.");
    // Any id without a case returns an empty QString.
    default: return {};
    }
}

}  // namespace ui
