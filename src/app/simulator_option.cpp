#include "app/simulator_option.h"

#include <QRegularExpression>

namespace krd5::app {

std::optional<SimulatorOption> ParseSimulatorOption(const QStringList& arguments, QString* error) {
    std::optional<SimulatorOption> result;
    for (const QString& argument : arguments.mid(1)) {
        if (argument == QLatin1String("--simulator")) {
            result = SimulatorOption{};
            continue;
        }
        if (!argument.startsWith(QLatin1String("--simulator="))) continue;
        const QString value = argument.mid(int(sizeof("--simulator=")) - 1);
        static const QRegularExpression form(QStringLiteral("^(\\d)\\.?(\\d\\d)([a-z]?)$"));
        const QRegularExpressionMatch m = form.match(value);
        if (!m.hasMatch()) {
            if (error) *error = QStringLiteral("--simulator: firmware \"%1\" is not like 150m or 1.50m").arg(value);
            return std::nullopt;
        }
        SimulatorOption option;
        option.firmwareVersion = (m.captured(1) + m.captured(2)).toInt();
        option.firmwareLetter = m.captured(3).isEmpty() ? char(0) : m.captured(3).at(0).toLatin1();
        result = option;
    }
    return result;
}

}  // namespace krd5::app
