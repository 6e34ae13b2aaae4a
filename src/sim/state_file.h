#pragma once
// The file a program keeps the simulated module's settings in between runs. The program holds
// it for its whole run: a second program given the same file is refused, so that it can neither
// undo what the first one writes nor have its own writes undone when the first one ends. The
// file is written only when the module's settings changed since it was read or last written.

#include <filesystem>
#include <memory>
#include <string>

#include "link/files.h"

namespace krd5::sim {

class ModuleSimulator;

class SimulatorStateFile {
  public:
    // Takes the file and loads its records into the module; a missing file is made at once with
    // the module's settings as they are. Nothing, with error set, when another program holds it
    // or it cannot be read, made or loaded.
    static std::unique_ptr<SimulatorStateFile> Open(const std::filesystem::path& file,
                                                    ModuleSimulator& module, std::string& error);

    // Writes the module's settings when they differ from what the file holds; false with the
    // reason when the file cannot be written (the old content is kept whole).
    bool Save(std::string& error);
    // The number of times Save wrote the file (for tests).
    int writes() const { return writes_; }

  private:
    SimulatorStateFile(FileHold hold, ModuleSimulator& module, std::string saved)
        : hold_(std::move(hold)), module_(module), saved_(std::move(saved)) {}
    FileHold hold_;
    ModuleSimulator& module_;
    std::string saved_;  // the records as the file holds them
    int writes_ = 0;
};

}  // namespace krd5::sim
