#include <QIcon>

#include "ui/Resources.h"

// Resources compiled into a static library are registered explicitly.
static void RegisterResources() { Q_INIT_RESOURCE(res); }

namespace ui {

QIcon LoadAppIcon() {
    static const QIcon icon = [] {
        RegisterResources();
        QIcon i;
        for (int size : {16, 32, 48, 128, 256})
            i.addFile(QStringLiteral(":/icons/duzazidedovu-%1.png").arg(size), QSize(size, size));
        return i;
    }();
    return icon;
}

}  // namespace ui
