// krd5: the command-line tool. Reads, writes, compares and converts module settings and
// templates without a window, on the configurator's core and transports.
#include <QCoreApplication>

#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/session.h"
#include "cli/terminal.h"

int main(int argc, char** argv) {
    krd5::cli::ReserveStandardStreams();
    QCoreApplication app(argc, argv);
    krd5::cli::InstallInterruptHandler();
    // What the command printed is checked to its end, the last flush included.
    return krd5::cli::FinishOutput(
        krd5::cli::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc)));
}
