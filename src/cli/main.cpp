// krd5: the command-line tool. Reads, writes, compares and converts module settings and
// templates without a window, on the configurator's core and transports.
#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/session.h"
#include "cli/terminal.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    const krd5::cli::ParseResult parsed = krd5::cli::ParseCommandLine(args);
    const krd5::cli::Options& o = parsed.options;
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "krd5: %s\nTry \"krd5 --help\".\n",
                     krd5::cli::PrintableUtf8(parsed.error).c_str());
        return krd5::cli::kExitUsage;
    }
    if (o.help) {
        const std::string text =
            o.command.empty() ? krd5::cli::UsageText() : krd5::cli::CommandHelp(o.command);
        if (text.empty()) {
            std::fprintf(stderr, "krd5: unknown command \"%s\"\nTry \"krd5 --help\".\n",
                         krd5::cli::PrintableUtf8(o.command).c_str());
            return krd5::cli::kExitUsage;
        }
        std::fputs(text.c_str(), stdout);
        return krd5::cli::kExitOk;
    }
    krd5::cli::InstallInterruptHandler();
    return krd5::cli::RunCommand(o);
}
