#pragma once
// The one QCoreApplication of the test program (QProcess and the Qt link driver need it).

#include <QCoreApplication>

namespace krd5::cli::test {

inline QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "cli_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

}  // namespace krd5::cli::test
