// main() of the GUI tests: a QApplication on the offscreen platform, scripted message boxes (so no test
// can block on a real box) and the settings store in a temporary folder of its own.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/ScriptedMessageBoxes.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    testing_support::ScriptedMessageBoxes::Instance().Install();
    return RUN_ALL_TESTS();
}
