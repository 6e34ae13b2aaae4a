/*
 * Saves the live lists into the folder with the pass phrase and, when asked and a show callback
 * exists, hands one path to that callback; the save result is returned either way.
 */
#include "app/logs/log_saver.h"

namespace krd5::app {

LogSaver::LogSaver(logs::LiveLogs& lists, std::filesystem::path folder, std::string passPhrase,
                   ShowFile show)
    : lists_(lists),
      folder_(std::move(folder)),
      passPhrase_(std::move(passPhrase)),
      show_(std::move(show)) {}

logs::SaveLogsResult LogSaver::Save(bool showResult) {
    logs::SaveLogsResult result = lists_.SaveLogs(folder_, passPhrase_);
    if (showResult && show_) {
        // The GPRS log's file when one was written, otherwise the folder.
        std::filesystem::path shown = folder_;
        // Names ending in the record-log suffix are skipped; when several files match, the last
        // one in the written list is shown.
        for (const auto& file : result.written)
            if (file.filename().string().ends_with(logs::kGprsLogSuffix) &&
                !file.filename().string().ends_with(logs::kRecordLogSuffix))
                shown = file;
        show_(QString::fromStdString(shown.string()));
    }
    return result;
}

}  // namespace krd5::app
