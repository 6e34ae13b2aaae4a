/*
 * Binds a simulated module to one state file for a program's run. Open takes the file through
 * FileHold, loads its records into the module unless the file was just made, and keeps the records
 * as text. Save later compares the module's current text with that text and replaces the file only
 * when they differ.
 */
#include "sim/state_file.h"

#include "sim/module_simulator.h"

namespace krd5::sim {

std::unique_ptr<SimulatorStateFile> SimulatorStateFile::Open(const std::filesystem::path& file,
                                                             ModuleSimulator& module,
                                                             std::string& error) {
    // The records hold the module's passwords, PINs and keys: a new file is the owner's only.
    FileHold hold = FileHold::Take(file, module.saveRecords(), NewFileAccess::Private,
                                   kSimulatorStateFileLimit);
    if (hold.state() == FileHold::State::InUse) {
        error =
            "in use by another program (the configurator or krd5 with the same state file); "
            "end it first or give another file";
        return nullptr;
    }
    if (!hold.held()) {
        error = hold.error();
        return nullptr;
    }
    if (!hold.created()) {
        const tduomenys& bytes = hold.bytes();
        std::string message;
        if (!module.loadRecords(std::string(bytes.begin(), bytes.end()), &message)) {
            error = message;
            return nullptr;
        }
    }
    // Taken after loading, so Save compares against text in the module's own format rather than
    // the file's bytes as read.
    std::string saved = module.saveRecords();
    return std::unique_ptr<SimulatorStateFile>(
        new SimulatorStateFile(std::move(hold), module, std::move(saved)));
}

bool SimulatorStateFile::Save(std::string& error) {
    std::string now = module_.saveRecords();
    if (now == saved_) return true;
    const SaveResult written = hold_.Replace(now);
    if (!written) {
        error = SaveErrorText(written);
        return false;
    }
    saved_ = std::move(now);
    ++writes_;
    return true;
}

}  // namespace krd5::sim
