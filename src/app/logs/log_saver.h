#pragma once
// The saving of the run's live logs: the GPRS log as "<last save> - <now>.gsl" and the
// raw-record log as "..._comm.gsl" in the log folder. Saves at close, at a disconnect and when
// the GPRS log is full are silent; the "Save log" buttons show the result in the file manager
// (the ".gsl" written, else the folder). A folder that cannot be made or written is not told:
// the lists are emptied all the same and the program goes on.

#include <QString>
#include <filesystem>
#include <functional>
#include <string>

#include "logs/live_logs.h"

namespace krd5::app {

class LogSaver {
  public:
    using ShowFile = std::function<bool(const QString&)>;
    LogSaver(logs::LiveLogs& lists, std::filesystem::path folder, std::string passPhrase,
             ShowFile show);

    logs::SaveLogsResult Save(bool showResult);
    const std::filesystem::path& Folder() const { return folder_; }

  private:
    logs::LiveLogs& lists_;
    std::filesystem::path folder_;
    std::string passPhrase_;
    ShowFile show_;
};

}  // namespace krd5::app
