// Window tests run with a QApplication on the offscreen platform (unless a display is
// asked for) and keep their per-user settings in a folder of their own.
#include <gtest/gtest.h>
#include <unistd.h>
#include <QApplication>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>

#include "ui/QtDialogs.h"

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const auto config =
        std::filesystem::temp_directory_path() / ("gui-tests-config-" + std::to_string(::getpid()));
    std::filesystem::create_directories(config);
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.string()));
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Kelmora");
    QApplication::setApplicationName("OrderDeskTests");
    od::InstallQtTurkish();  // as the desk does; a test checks that it worked
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    std::filesystem::remove_all(config);
    return rc;
}
