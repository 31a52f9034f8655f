#include <QApplication>

#include "app/CDuzaziDedovuApp.h"
#include "ui/Resources.h"

// The one application object of the process.
CDuzaziDedovuApp theApp;

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    QApplication::setWindowIcon(ui::LoadAppIcon());
    return theApp.Run();
}
