// The read-all walk driven by arbitrary answers: every request the walk writes is answered
// with the next piece of the input (any code, index and length), as a module whose answers are
// cut, repeated or wrong would. Whatever comes, the walk must end: finished, or failed by its
// timers or by the number of its requests, and never write more than its allowance.
//
// Input: a stream of [length byte, answer bytes...]; the length's low six bits give the answer's
// length (cut to what is left), bit 6 sends no answer at all, bit 7 sends the answer twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "link/timer_service.h"
#include "link/tkrd2.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace krd5;
    VirtualClock clock;
    TKRD2 link(clock);
    std::size_t pos = 0;
    std::size_t writes = 0;
    std::uint8_t sequence = 0;
    const auto answer = [&](const tduomenys& bytes) {
        tduomenys report = bytes;
        report.resize(std::max<std::size_t>(report.size(), 1), 0);
        sequence = static_cast<std::uint8_t>((sequence + 1) & 3);
        report[0] = static_cast<std::uint8_t>((report[0] & 0x7C) | sequence);  // never busy
        link.ReportArrived(report);
    };
    link.SetWriter([&](const tduomenys& request) {
        ++writes;
        tduomenys reply;
        std::uint8_t control = 0;
        if (pos < size) {
            control = data[pos++];
            std::size_t n = control & 0x3F;
            if (n > size - pos) n = size - pos;
            reply.assign(data + pos, data + pos + n);
            pos += n;
        } else {
            // Input used up: the module answers as it should, the code, index and sub-index.
            reply = {0, request[0], request[1], request[2]};
        }
        if (control & 0x40) return true;
        const int copies = (control & 0x80) ? 2 : 1;
        clock.startTimer(std::chrono::milliseconds(1), [&, reply, copies] {
            for (int i = 0; i < copies; ++i) answer(reply);
        });
        return true;
    });
    // Every answer of the table has a handler, so every answer can step the walk.
    const auto text = [](TKRD2&, const std::string&) {};
    const auto bytes = [](TKRD2&, const tduomenys&) {};
    link.OnNetworkNames = bytes;
    link.OnConnectionString = text;
    link.OnAPN = text;
    link.OnUserName = text;
    link.OnPassword = text;
    link.OnTCPCR = bytes;
    link.OnConnectionString2 = text;
    link.OnConnectionString3 = text;
    link.OnUSBPassword = text;
    link.OnReserveAccount = bytes;
    link.OnKRDOwnerName = text;
    link.OnKRD2CR = bytes;
    link.OnPhoneNumber = bytes;
    link.OnSMSPSTNCR = bytes;
    link.OnSMSPhrase = bytes;
    link.OnHelpText = bytes;
    link.OnInputSetting = bytes;
    link.OnItemName = bytes;
    link.OnPGMPhoneNumber = bytes;
    link.OnOutputSetting = bytes;
    link.OnInputSMSText = bytes;
    link.OnAccessPIN = bytes;
    link.OnSMSBackupPhoneNumber = bytes;
    link.OnModemData = text;
    link.OnSIMpin = text;
    link.OnHeartBeatEventId = bytes;
    link.OnPhoneNumberAdditionalCR = bytes;
    link.OnCPCR = [](TKRD2&, std::uint32_t) {};
    link.OnAES128Key = bytes;
    link.OnZoneVoiceIndex = bytes;
    link.OnPSTNKissOff = bytes;
    link.OnAlarmSettings = bytes;
    link.OnVoiceLanguageName = text;
    link.OnMagellanPCPassword = bytes;
    link.OnDSCUsedUsers = bytes;
    link.OnSysBI = bytes;
    link.OnDSCUsedModules = bytes;
    link.OnDSCUsedZones = bytes;
    link.OnTCPUser = bytes;
    link.OnSelectedNetwork = bytes;
    link.OnUnicodePhrase = bytes;
    link.OnDSCUsedPgms = bytes;
    link.OnDSCUsedPartitions = bytes;
    link.OnCustomCIDSMS = bytes;
    link.OnCustomCIDSMSPhoneNumberCR = bytes;
    link.OnTCPUser2 = bytes;
    link.DeviceClaimed({size % 2 ? "KRD5 v.1.07 0" : "KRD5 v.1.50m 2", "SN1", 0x0150});
    link.ReportArrived(tduomenys(63, 0));
    link.StartReadAll();
    const std::size_t allowance = TKRD2::kWalkRequestCeiling * link.ReadAllRequestCount();
    // Far more virtual time than any walk needs: 8 * 423 requests at most, 6 s at most each.
    for (int step = 0; step < 50000 && link.Reading() && !link.ReadFailed(); ++step)
        clock.advance(std::chrono::milliseconds(500));
    if (link.Reading() && !link.ReadFailed()) std::abort();  // a walk that never ends
    // The walk's requests, its end and a few that answers outside it may add.
    if (writes > allowance + 3) std::abort();
    return 0;
}
