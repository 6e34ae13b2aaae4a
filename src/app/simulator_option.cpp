#include "app/simulator_option.h"

#include <QRegularExpression>

namespace krd5::app {

std::optional<SimulatorOption> ParseSimulatorOption(const QStringList& arguments, QString* error) {
    std::optional<SimulatorOption> result;
    QString stateFile;
    const QStringList args = arguments.mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& argument = args[i];
        if (argument == QLatin1String("--simulator")) {
            if (!result) result = SimulatorOption{};
            continue;
        }
        if (argument == QLatin1String("--simulator-state")) {
            if (i + 1 >= args.size()) {
                if (error) *error = QStringLiteral("--simulator-state needs a file");
                return std::nullopt;
            }
            stateFile = args[++i];
            continue;
        }
        if (argument.startsWith(QLatin1String("--simulator-state="))) {
            stateFile = argument.mid(int(sizeof("--simulator-state=")) - 1);
            continue;
        }
        if (!argument.startsWith(QLatin1String("--simulator="))) continue;
        const QString value = argument.mid(int(sizeof("--simulator=")) - 1);
        static const QRegularExpression form(QStringLiteral("^(\\d)\\.?(\\d\\d)([a-z]?)$"));
        const QRegularExpressionMatch m = form.match(value);
        if (!m.hasMatch()) {
            if (error)
                *error = QStringLiteral("--simulator: firmware \"%1\" is not like 150m or 1.50m")
                             .arg(value);
            return std::nullopt;
        }
        SimulatorOption option;
        option.firmwareVersion = (m.captured(1) + m.captured(2)).toInt();
        option.firmwareLetter = m.captured(3).isEmpty() ? char(0) : m.captured(3).at(0).toLatin1();
        result = option;
    }
    if (!stateFile.isEmpty()) {
        if (!result) result = SimulatorOption{};
        result->stateFile = stateFile;
    }
    return result;
}

}  // namespace krd5::app
