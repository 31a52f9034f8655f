#pragma once
// What the framework needs of the program's resources. Defined in res/.

#include <QIcon>
#include <QString>

namespace ui {

// String resource `id` (empty when there is none).
QString LoadStringResource(int id);

// The application icon, at every size it is drawn at.
QIcon LoadAppIcon();

}  // namespace ui
