// A tiny program that prints the product version it finds in its own executable file. Built twice:
// with the program's version block and with another one.
#include <QCoreApplication>

#include <cstdio>

#include "ui/VersionInfo.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::printf("[%s]\n", qPrintable(ui::ReadProductVersion()));
    return 0;
}
