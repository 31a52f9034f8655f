#include <QApplication>

#include "app/CDuzaziDedovuApp.h"
#include "ui/Resources.h"

// The one application object of the process.
CDuzaziDedovuApp theApp;

int main(int argc, char** argv) {
    if (const std::optional<int> status = CDuzaziDedovuApp::HandleCommandLine(argc, argv)) return *status;
    QApplication qt(argc, argv);
#ifdef VANTOR_DESKTOP_FILE_NAME
    // Lets a Wayland desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(VANTOR_DESKTOP_FILE_NAME));
#endif
    QApplication::setWindowIcon(ui::LoadAppIcon());
    return theApp.Run();
}
