/*
 * Maps a Windows character-set number to the code Qt's translation files use, and installs the
 * matching Qt translation. A function-local static keeps at most one such translator installed at
 * a time.
 */
#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace krd5::app {

QString QtLanguageCode(int charset) {
    switch (charset) {
        case 186:
            return QStringLiteral("lt");  // Baltic
        case 204:
            return QStringLiteral("ru");  // Cyrillic
        case 161:
            return QStringLiteral("el");  // Greek
        case 162:
            return QStringLiteral("tr");  // Turkish
        case 163:
            return QStringLiteral("vi");  // Vietnamese
        case 238:
            return QStringLiteral("pl");  // Central European
        case 177:
            return QStringLiteral("he");  // Hebrew
        case 178:
            return QStringLiteral("ar");  // Arabic
        case 128:
            return QStringLiteral("ja");  // Shift-JIS
        case 129:
            return QStringLiteral("ko");  // Hangul
        case 134:
            return QStringLiteral("zh_CN");
        case 136:
            return QStringLiteral("zh_TW");
        default:
            return {};
    }
}

bool LoadQtTranslations(int charset) {
    // The translator must outlive its installation, so it is owned by this static until it is
    // replaced.
    static std::unique_ptr<QTranslator> loaded;
    // The previous one goes first, so a set with no code, such as -1, leaves Qt's English.
    if (loaded) {
        QCoreApplication::removeTranslator(loaded.get());
        loaded.reset();
    }
    const QString code = QtLanguageCode(charset);
    if (code.isEmpty()) return false;
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // For set 204 this tries qt_ru, then qtbase_ru, in Qt's translations folder. If both fail, the
    // new translator is destroyed and none is installed.
    if (!translator->load(QStringLiteral("qt_") + code, folder) &&
        !translator->load(QStringLiteral("qtbase_") + code, folder))
        return false;
    QCoreApplication::installTranslator(translator.get());
    loaded = std::move(translator);
    return true;
}

}  // namespace krd5::app
