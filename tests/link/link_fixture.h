/*
 * Test scaffolding that puts a TKRD2, a FakeModule and a LinkDriver on one VirtualClock, so tests
 * move time by hand and see every request the link writes. BindAllResponses hangs a logger on each
 * response event, so a test can count and order what the link delivered. LinkTest builds the parts
 * in member order and attaches the driver in its constructor. After that a test calls Plug and
 * then drives the link.
 */
#pragma once
// A TKRD2 on a virtual clock, driven through LinkDriver by a FakeModule.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_module.h"
#include "link/link_driver.h"
#include "link/tkrd2.h"

namespace krd5::test {

// Binds a handler to every response event; each firing is logged as its code.
inline void BindAllResponses(TKRD2& k, std::vector<int>& log) {
    // The handler keeps a reference to log, so the vector must outlive every firing of the bound
    // events.
    auto text = [&log](int code) {
        return [&log, code](TKRD2&, const std::string&) { log.push_back(code); };
    };
    auto bytes = [&log](int code) {
        return [&log, code](TKRD2&, const tduomenys&) { log.push_back(code); };
    };
    // The logged numbers match the read codes of the records (69 is 0x45, 128 is 0x80, 139 is 0x8B
    // for write code 0x0B), so a log reads as the sequence of answers by code.
    k.OnNetworkNames = bytes(69);
    k.OnConnectionString = text(128);
    k.OnAPN = text(129);
    k.OnUserName = text(130);
    k.OnPassword = text(131);
    k.OnTCPCR = bytes(132);
    k.OnConnectionString2 = text(133);
    k.OnConnectionString3 = text(134);
    k.OnUSBPassword = text(135);
    k.OnReserveAccount = bytes(136);
    k.OnKRDOwnerName = text(137);
    k.OnKRD2CR = bytes(138);
    k.OnPhoneNumber = bytes(139);
    k.OnSMSPSTNCR = bytes(140);
    k.OnSMSPhrase = bytes(141);
    k.OnHelpText = bytes(142);
    k.OnInputSetting = bytes(143);
    k.OnItemName = bytes(144);
    k.OnPGMPhoneNumber = bytes(145);
    k.OnOutputSetting = bytes(146);
    k.OnInputSMSText = bytes(147);
    k.OnAccessPIN = bytes(148);
    k.OnSMSBackupPhoneNumber = bytes(149);
    // These two events take other argument types (an extra int, or a uint32_t), so the text and
    // bytes helpers do not fit them and they get their own lambdas.
    k.OnAdditionalSMSText = [&log](TKRD2&, int, const std::string&) { log.push_back(150); };
    k.OnModemData = text(151);
    k.OnSIMpin = text(152);
    k.OnHeartBeatEventId = bytes(153);
    k.OnPhoneNumberAdditionalCR = bytes(154);
    k.OnCPCR = [&log](TKRD2&, std::uint32_t) { log.push_back(155); };
    k.OnAES128Key = bytes(156);
    k.OnZoneVoiceIndex = bytes(157);
    k.OnPSTNKissOff = bytes(158);
    k.OnAlarmSettings = bytes(159);
    k.OnVoiceLanguageName = text(160);
    k.OnMagellanPCPassword = bytes(162);
    k.OnKeybusData = bytes(163);
    k.OnDSCUsedUsers = bytes(165);
    k.OnASStatus = bytes(166);
    k.OnSysBI = bytes(167);
    k.OnDSCUsedModules = bytes(168);
    k.OnDSCUsedZones = bytes(169);
    k.OnTCPUser = bytes(170);
    k.OnSelectedNetwork = bytes(171);
    k.OnUnicodePhrase = bytes(172);
    k.OnDSCUsedPgms = bytes(173);
    k.OnDSCUsedPartitions = bytes(174);
    k.OnCustomCIDSMS = bytes(175);
    k.OnCustomCIDSMSPhoneNumberCR = bytes(176);
    k.OnTCPUser2 = bytes(177);
}

class LinkTest : public ::testing::Test {
  protected:
    // The initializer list follows declaration order: clock, link, module, driver. The driver
    // takes the link and module by reference, so it is declared last. Attach runs before any test
    // body, so the driver is in place before a test plugs the module in.
    LinkTest() : link(clock), module(clock), driver(link, module) { driver.Attach(); }

    // Plugs the module in and lets the first report prime the sequence.
    void Plug(const std::string& product = "KRD5 v.1.50m 0") {
        module.plug(product);
        // The 10 ms advance runs whatever the plug's reports set going on the virtual clock before
        // the test continues.
        clock.advance(std::chrono::milliseconds(10));
    }
    // The codes of the written requests, in order.
    std::vector<int> WrittenCodes() const {
        std::vector<int> out;
        // Only byte 0 of each written request is kept, which is the request code.
        for (const auto& w : module.writes) out.push_back(w[0]);
        return out;
    }

    VirtualClock clock;
    TKRD2 link;
    FakeModule module;
    LinkDriver driver;
};

}  // namespace krd5::test
