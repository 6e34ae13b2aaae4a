/*
 * Turns the command line into a SimulatorOption and builds the simulated module from it.
 * ParseSimulatorOption skips the program name and accepts the simulator and state-file options in
 * any order, refusing any other argument; the state file is attached only after every argument is
 * read, so it may come before --simulator. MakeSimulatedModule sets the firmware, then either
 * opens and holds the state file through SimulatorStateFile or, without hold, loads an existing
 * file straight into the module.
 */
#include "app/simulator_option.h"

#include <QFile>
#include <QRegularExpression>
#include <filesystem>
#include <system_error>

#include "sim/module_simulator.h"
#include "sim/state_file.h"

namespace krd5::app {

namespace {
const QLatin1String kSimulator("--simulator");
const QLatin1String kSimulatorEq("--simulator=");
const QLatin1String kState("--simulator-state");
const QLatin1String kStateEq("--simulator-state=");
}  // namespace

QString SimulatorUsage() {
    return QStringLiteral("usage: KRD5Loader [--simulator[=FIRMWARE]] [--simulator-state FILE]");
}

std::optional<SimulatorOption> ParseSimulatorOption(const QStringList& arguments, QString* error) {
    // Returns the same nullopt as "no simulator asked", so a caller tells a refusal from that case
    // only by error.
    const auto fail = [error](const QString& text) {
        if (error) *error = text;
        return std::nullopt;
    };
    std::optional<SimulatorOption> result;
    QString stateFile;
    bool stateGiven = false;
    const QStringList args = arguments.mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& argument = args[i];
        if (argument == kSimulator) {
            // A bare --simulator keeps a firmware given earlier.
            if (!result) result = SimulatorOption{};
            continue;
        }
        if (argument == kState || argument.startsWith(kStateEq)) {
            if (argument == kState) {
                // A trailing "--simulator-state" has no file and is refused; otherwise the next
                // argument is taken as the file even when it starts with '-'.
                if (i + 1 >= args.size())
                    return fail(QStringLiteral("--simulator-state needs a file"));
                stateFile = args[++i];
            } else {
                stateFile = argument.mid(kStateEq.size());
            }
            // "--simulator-state=" with nothing after it is refused too; a later state option
            // replaces an earlier one.
            if (stateFile.isEmpty()) return fail(QStringLiteral("--simulator-state needs a file"));
            stateGiven = true;
            continue;
        }
        // Every argument left here must be "--simulator=FIRMWARE".
        if (!argument.startsWith(kSimulatorEq))
            return fail(argument.startsWith(QLatin1Char('-'))
                            ? QStringLiteral("unknown option %1").arg(argument)
                            : QStringLiteral("unexpected argument \"%1\"").arg(argument));
        const QString value = argument.mid(kSimulatorEq.size());
        // One digit, an optional dot, two digits, an optional lowercase letter: "1.50m" gives "1",
        // "50", "m", so version 150 and letter 'm'; "150" gives 150 and letter 0; "15m" is
        // refused.
        static const QRegularExpression form(QStringLiteral("^(\\d)\\.?(\\d\\d)([a-z]?)$"));
        const QRegularExpressionMatch m = form.match(value);
        if (!m.hasMatch())
            return fail(QStringLiteral("--simulator: firmware \"%1\" is not like 150m or 1.50m")
                            .arg(value));
        SimulatorOption option;
        option.firmwareVersion = (m.captured(1) + m.captured(2)).toInt();
        option.firmwareLetter = m.captured(3).isEmpty() ? char(0) : m.captured(3).at(0).toLatin1();
        // A later --simulator=FIRMWARE replaces the whole option, so the last firmware wins.
        result = option;
    }
    if (stateGiven) {
        // Checked after the loop, where the order of the options no longer matters.
        if (!result) return fail(QStringLiteral("--simulator-state needs --simulator"));
        result->stateFile = stateFile;
    }
    return result;
}

std::unique_ptr<sim::ModuleSimulator> MakeSimulatedModule(
    TimerService& timers, const SimulatorOption& option, QString* error,
    std::unique_ptr<sim::SimulatorStateFile>* hold) {
    auto module = std::make_unique<sim::ModuleSimulator>(timers);
    module->setFirmware(option.firmwareVersion, option.firmwareLetter);
    // Without a state file the module keeps its factory values.
    if (option.stateFile.isEmpty()) return module;
    if (hold != nullptr) {
        std::string reason;
        *hold = sim::SimulatorStateFile::Open(QFile::encodeName(option.stateFile).toStdString(),
                                              *module, reason);
        // On failure the module just built is dropped and null is returned with the reason.
        if (*hold) return module;
        if (error)
            *error = QStringLiteral("simulator state ") + option.stateFile + QStringLiteral(": ") +
                     QString::fromStdString(reason);
        return nullptr;
    }
    // A state file that is not there yet is made at the end; anything else at that path must be
    // a state the simulator can load (a dangling link or a folder is not).
    const std::filesystem::path path = option.stateFile.toStdString();
    std::error_code ec;
    // symlink_status looks at a link itself, so a dangling link is not "not found" and fails in
    // the load below.
    const auto type = std::filesystem::symlink_status(path, ec).type();
    if (type == std::filesystem::file_type::not_found) return module;
    // The load's reason names the file already: "FILE: line 1: not a module simulator state".
    std::string reason;
    // An error from the status query means nothing was loaded, so the reason is built here and
    // names the path itself.
    if (ec)
        reason = path.string() + ": cannot be read (" + ec.message() + ")";
    else if (module->loadStateFile(path, &reason))
        return module;
    if (error) *error = QStringLiteral("simulator state ") + QString::fromStdString(reason);
    return nullptr;
}

}  // namespace krd5::app
