/*
 * Reads comps.txt into the program's language table, then CID_Descriptions.txt, and reports each
 * failure both on standard error and in an error box. A bad language file only returns nullopt,
 * while a missing catalogue or any bad key line also calls terminate(1). The nullopt return
 * follows terminate, so the caller sees the failure whatever terminate does.
 */
#include "app/program_data.h"

#include <QDir>
#include <cstdio>

#include "app/prompts.h"
#include "app/ui_language.h"
#include "lang/language.h"

namespace krd5::app {

std::optional<std::vector<TCIDDescription>> LoadProgramData(
    const QString& programFolder, Prompts& prompts, const std::function<void(int)>& terminate) {
    const auto dataFileError = [&prompts](const QString& text) {
        std::fprintf(stderr, "KRD5Loader: %s\n", qPrintable(text));
        prompts.Message(text, DialogKind::Error, kButtonOk);
    };
    const LanguageFileResult loaded = LoadLanguageFile(
        QDir(programFolder).filePath("comps.txt").toStdString(), Languages().kalbos);
    if (!loaded.ok) {
        dataFileError(QString::fromLatin1(loaded.error.c_str()));
        return std::nullopt;
    }
    CidCatalogue catalogue =
        LoadCidDescriptions(QDir(programFolder).filePath("CID_Descriptions.txt").toStdString());
    if (!catalogue.fileRead) {
        dataFileError(Phrase(kPhraseCidFileMissing));
        terminate(1);
        return std::nullopt;
    }
    // Every bad key line gets its own box before the single terminate below, so all of them are
    // reported at once.
    for (std::size_t i = 0; i < catalogue.badKeyLines.size(); ++i)
        dataFileError(Phrase(kPhraseCidBadKey));
    if (!catalogue.badKeyLines.empty()) {
        terminate(1);
        return std::nullopt;
    }
    return std::move(catalogue.entries);
}

}  // namespace krd5::app
