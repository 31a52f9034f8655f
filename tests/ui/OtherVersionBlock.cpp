// A version block whose product version differs from its file version.
#include "ui/VersionBlock.h"

VANTOR_VERSION_BLOCK((ui::version::Version{1, 0, 0, 0}), (ui::version::Version{2, 3, 4, 5}),
                     "CompanyName\0Quendal\0");
