#pragma once
// Binds every settings answer event of a link to one counter: for tests and benchmarks that
// only need to know how many answers a read-all delivered.

#include <cstdint>
#include <string>

#include "link/tkrd2.h"

namespace krd5::testsupport {

inline void CountEveryAnswer(TKRD2& k, int& n) {
    auto text = [&n](TKRD2&, const std::string&) { ++n; };
    auto bytes = [&n](TKRD2&, const tduomenys&) { ++n; };
    k.OnNetworkNames = k.OnTCPCR = k.OnReserveAccount = k.OnKRD2CR = k.OnPhoneNumber =
        k.OnSMSPSTNCR = bytes;
    k.OnSMSPhrase = k.OnHelpText = k.OnInputSetting = k.OnItemName = k.OnPGMPhoneNumber = bytes;
    k.OnOutputSetting = k.OnInputSMSText = k.OnAccessPIN = k.OnSMSBackupPhoneNumber = bytes;
    k.OnHeartBeatEventId = k.OnPhoneNumberAdditionalCR = k.OnAES128Key = k.OnZoneVoiceIndex = bytes;
    k.OnPSTNKissOff = k.OnAlarmSettings = k.OnMagellanPCPassword = k.OnDSCUsedUsers = k.OnSysBI =
        bytes;
    k.OnDSCUsedModules = k.OnDSCUsedZones = k.OnTCPUser = k.OnSelectedNetwork = k.OnUnicodePhrase =
        bytes;
    k.OnDSCUsedPgms = k.OnDSCUsedPartitions = k.OnCustomCIDSMS = k.OnCustomCIDSMSPhoneNumberCR =
        bytes;
    k.OnTCPUser2 = bytes;
    k.OnConnectionString = k.OnAPN = k.OnUserName = k.OnPassword = k.OnConnectionString2 = text;
    k.OnConnectionString3 = k.OnUSBPassword = k.OnKRDOwnerName = k.OnModemData = k.OnSIMpin = text;
    k.OnVoiceLanguageName = text;
    k.OnCPCR = [&n](TKRD2&, std::uint32_t) { ++n; };
}

}  // namespace krd5::testsupport
