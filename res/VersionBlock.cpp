// The version block of the DuzaziDedovu executable. Compiled into the executable itself (not into a
// library), so the block is in the file that the running program reads back.
#include "ui/VersionBlock.h"

VANTOR_VERSION_BLOCK((ui::version::Version{1, 0, 0, 12}), (ui::version::Version{1, 0, 0, 12}),
                     "CompanyName\0Quendal\0"
                     "FileDescription\0Vantor Configuration Utility\0"
                     "FileVersion\0" "1.0.0.12\0"
                     "InternalName\0DuzaziDedovu.exe\0"
                     "OriginalFilename\0DuzaziDedovu.exe\0"
                     "ProductName\0Vantor Configuration Utility\0"
                     "ProductVersion\0" "1.0.0.12\0"
                     "Translation\0" "040904E4\0");
