#pragma once
// The data files the configurator reads at its first language load and cannot start without:
// comps.txt (the interface languages) and CID_Descriptions.txt (the Contact ID catalogue).

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "lang/data_files.h"

namespace krd5::app {

class Prompts;

// Loads comps.txt into the program's language table, then reads the catalogue. What fails is
// told in a box and on standard error (for whoever started the program from a terminal); a
// missing or damaged catalogue ends the program (terminate(1)). The catalogue, or nullopt when
// something failed.
std::optional<std::vector<TCIDDescription>> LoadProgramData(
    const QString& programFolder, Prompts& prompts, const std::function<void(int)>& terminate);

}  // namespace krd5::app
