// krd5: the command-line tool. Reads, writes, compares and converts module settings and
// templates without a window, on the configurator's core and transports.
#include <QCoreApplication>

#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/session.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    krd5::cli::InstallInterruptHandler();
    return krd5::cli::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
}
