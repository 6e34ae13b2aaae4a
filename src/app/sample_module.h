#pragma once
// A small installed house on the simulated module, for the pictures of every screen and for the
// layout check of every screen: zone and user names, voice phrases, networks, users with their
// notifications, a used GPRS channel, inputs, outputs and remote-control numbers, the modem's
// state; and live event-log records of every kind the log window paints, each laid out as the
// module sends that record.

#include <vector>

#include "link/codecs.h"

namespace krd5::sim {
class ModuleSimulator;
}

namespace krd5::app {

void StockSampleHouse(sim::ModuleSimulator& module);
std::vector<tduomenys> SampleLogRecords();

}  // namespace krd5::app
