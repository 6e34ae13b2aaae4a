// Storing module answers into the configuration, through the link's report parser.

#include <gtest/gtest.h>

#include "config/link_binding.h"
#include "config/page_rules.h"
#include "config/report_handlers.h"
#include "config_test_support.h"
#include "link/command_codes.h"
#include "link/timer_service.h"

namespace krd5::config {
namespace {

class HandlersTest : public ::testing::Test {
  protected:
    HandlersTest() : link(clock) {
        ctx = test::TestContext(false);
        cfg = NewConfiguration();
        BindReportHandlers(link, cfg, ctx);
    }
    void Feed(std::uint8_t code, const tduomenys& payload) {
        link.FeedSyntheticReport(code, payload);
    }
    static tduomenys Text(std::uint8_t index, const std::string& s, std::size_t width) {
        tduomenys p{index};
        std::string t = TextSP(s, width);
        p.insert(p.end(), t.begin(), t.end());
        return p;
    }

    VirtualClock clock;
    TKRD2 link;
    ConfigContext ctx;
    ModuleConfiguration cfg;
};

// The walk steps on only from an answer whose event has a handler: every code of the read of
// every setting is bound, and unbinding gives every one of them back; the additional SMS text,
// which no read asks for, stays unbound.
TEST_F(HandlersTest, EveryCodeTheReadWalksIsBoundAndUnbound) {
    // The read codes of the read of every setting.
    const std::vector<int> walked = {128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139,
                                     140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 151, 152,
                                     153, 154, 155, 156, 157, 158, 159, 160, 162, 165, 167, 168,
                                     169, 170, 69,  171, 172, 173, 174, 175, 176, 177};
    for (int code : walked) EXPECT_TRUE(link.AnswerBound(static_cast<std::uint8_t>(code))) << code;
    EXPECT_FALSE(link.AnswerBound(cmd::kReadAdditionalSmsText));
    // A row added to the walk needs its handler too.
    for (const CommandFacts* row : WalkOrder()) EXPECT_TRUE(link.AnswerBound(row->code));
    UnbindReportHandlers(link);
    for (int code : walked) EXPECT_FALSE(link.AnswerBound(static_cast<std::uint8_t>(code))) << code;
}

TEST_F(HandlersTest, ConnectionStringsSplitAtTheFirstColon) {
    struct Case {
        const char* text;
        const char* address;
        const char* port;
    } cases[] = {
        {"10.0.0.1:123456", "10.0.0.1", ""},
        {"host.example:80", "host.example", "80"},
        {"host:8a", "host", ""},
        {"plain", "plain", ""},
        {"a:1:2", "a", ""},
    };
    for (const auto& c : cases) {
        tduomenys p;
        std::string t = TextSP(c.text, 50);
        p.assign(t.begin(), t.end());
        Feed(0x80, p);
        EXPECT_EQ(cfg.channels[0].address, c.address) << c.text;
        EXPECT_EQ(cfg.channels[0].port, c.port) << c.text;
    }
}

TEST_F(HandlersTest, PinsPasswordsKeysAndHeartbeat) {
    Feed(0x94, {0x12, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(cfg.accessPin, "12");
    Feed(0x94, {0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(cfg.accessPin, "");
    Feed(0xA2, {0x12, 0xA3});
    EXPECT_EQ(cfg.magellanPassword, "1203");
    Feed(0x9C, {1, 0xDE, 0xAD, 0xBE, 0xEF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01});
    EXPECT_EQ(cfg.channels[1].key, "DEADBEEF000000000000000000000001");
    Feed(0x9C, {2, 0xDE});  // channel 2 does not exist
    EXPECT_EQ(cfg.channels[0].key, "");
    Feed(0x99, {0x86, 0x02});
    EXPECT_TRUE(cfg.heartbeatEventEnabled);
    EXPECT_EQ(cfg.heartbeatEventId, "602");
    Feed(0x99, {0x01, 0x30});
    EXPECT_FALSE(cfg.heartbeatEventEnabled);
    EXPECT_EQ(cfg.heartbeatEventId, "130");
    Feed(0x9E, {0x08, 0x98});
    EXPECT_NEAR(cfg.kissOffSeconds, 1.1, 1e-12);
    Feed(0xA7, {0x01, 0x02, 0x00, 0x00});
    EXPECT_EQ(cfg.sysBI, 0x0201u);
}

TEST_F(HandlersTest, RegistersAndWorkMode) {
    Feed(0x8A, {0x08, 0x02, 0x58, 0x80});
    EXPECT_EQ(cfg.workMode, WorkMode::Magellan);
    EXPECT_TRUE(cfg.control.SimPinRefused());
    EXPECT_EQ(cfg.control.HeartbeatPeriod(), 600);
    Feed(0x8A, {0x04, 0, 0, 0});
    EXPECT_EQ(cfg.workMode, WorkMode::Advanced);
    Feed(0x84, {0x12, 0x34, 0x56, 0x78});
    EXPECT_EQ(cfg.connection.value, 0x12345678u);
    Feed(0x8C, {0x80, 0x08, 0x00, 0x00});
    EXPECT_TRUE(cfg.smsPstn.LimitedTroubleSms());
    EXPECT_EQ(cfg.smsPstn.TestIntervalDays(), 2);
}

TEST_F(HandlersTest, UsersAndTheirNotificationBytes) {
    tduomenys p{3, 0x41};
    std::string phone = TextSP("37060000000", 15);
    p.insert(p.end(), phone.begin(), phone.end());
    Feed(0x8B, p);
    Feed(0x9A, {3, 0x90});
    EXPECT_EQ(cfg.users[3].phone, "37060000000");
    EXPECT_EQ(cfg.users[3].flags1, 0x41);
    EXPECT_EQ(cfg.users[3].flags2, 0x90);
    // Index 10 does not exist.
    p[0] = 10;
    UserRecord before = cfg.users[0];
    Feed(0x8B, p);
    Feed(0x9A, {10, 0xFF});
    EXPECT_EQ(cfg.users[0], before);
}

TEST_F(HandlersTest, TextsGoThroughTheModuleAlphabet) {
    Feed(0x93, Text(4, "Gl#ss bre#k", 50));
    EXPECT_EQ(cfg.inputs[4].smsText, "Glass break");
    Feed(0x8D, Text(2, "#rmed", 16));
    EXPECT_EQ(cfg.smsPhrases[2], "armed");
    Feed(0x8D, Text(20, "x", 16));  // slot 20 does not exist
    tduomenys name{1, 9};
    std::string t = TextSP("  Ha#ll ", 16);
    name.insert(name.end(), t.begin(), t.end());
    Feed(0x90, name);
    EXPECT_EQ(cfg.panel.Name(1, 9), "Haall");
    name[0] = 4;
    name[1] = 8;  // partitions have 8 items: 0..7
    Feed(0x90, name);
    EXPECT_EQ(cfg.panel.Name(4, 7), "");
    name[0] = 6;
    name[1] = 0;
    Feed(0x90, name);
}

TEST_F(HandlersTest, OutputsNotOfferedAreLeftAsTheyWere) {
    Feed(0x92, {1, 0x09, 0x00, 0x0A});
    EXPECT_EQ(cfg.outputs[1].flags, 0x09);
    EXPECT_EQ(cfg.outputs[1].duration, 10);
    tOutput before = cfg.outputs[1];
    Feed(0x92, {1, 0x04, 0x00, 0x05});
    Feed(0x92, {1, 0x05, 0x00, 0x05});
    EXPECT_EQ(cfg.outputs[1], before);
    Feed(0x92, {1, 0x06, 0x00, 0x05});  // code 6 offered: no module connected
    EXPECT_EQ(cfg.outputs[1].flags, 0x06);
    // With a module older than firmware 150, code 6 is not offered.
    cfg.firmware = FirmwareFacts::Of(149, "");
    Feed(0x92, {2, 0x06, 0x00, 0x05});
    EXPECT_EQ(cfg.outputs[2], tOutput{});
}

TEST_F(HandlersTest, NetworksAndTheSelectedOne) {
    auto page = [](std::uint8_t idx, std::uint8_t status, const std::string& name,
                   const std::string& code, std::uint8_t level) {
        tduomenys p{idx, status};
        std::string n = TextNUL(name, 20), c = TextNUL(code, 7);
        p.insert(p.end(), n.begin(), n.end());
        p.insert(p.end(), c.begin(), c.end());
        p.push_back(level);
        return p;
    };
    Feed(0x45, page(0, 2, "Operator", "24601", 13));
    Feed(0x45, page(1, 0, "", "", 0));
    Feed(0x45, page(2, 1, "Other", "24602", 0x80 | 40));
    ASSERT_EQ(cfg.networks.size(), 2u);
    EXPECT_EQ(cfg.networks[1].signal, 40);
    // The refresh asks an entry again while the scan runs: still one row for it, as last told.
    Feed(0x45, page(2, 1, "Other", "24602", 0x80 | 41));
    Feed(0x45, page(2, 3, "Other", "24602", 42));
    ASSERT_EQ(cfg.networks.size(), 2u);
    EXPECT_EQ(cfg.networks[1].signal, 42);
    EXPECT_EQ(cfg.networks[1].status, 3);
    Feed(0x45, page(2, 0, "", "", 0));  // no network: the row stays as it was
    ASSERT_EQ(cfg.networks.size(), 2u);
    // The answer's byte 2 (the write's zero byte) is skipped: the code follows it.
    tduomenys sel(8, 0);
    Feed(0xAB, sel);
    EXPECT_FALSE(cfg.networkManual);
    std::string code = TextNUL("99999", 7);
    std::copy(code.begin(), code.end(), sel.begin() + 1);
    Feed(0xAB, sel);
    EXPECT_TRUE(cfg.networkManual);
    EXPECT_EQ(cfg.networkCode, "99999");
    ASSERT_EQ(cfg.networks.size(), 3u);
    EXPECT_EQ(cfg.networks[2].name, "P172 (99999)");
    Feed(0x45, page(0, 1, "Fresh", "1", 1));  // page 0 starts a new list
    EXPECT_EQ(cfg.networks.size(), 1u);
}

TEST_F(HandlersTest, RemoteUsersAndUnicodePhrases) {
    tduomenys p(59, 0);
    p[0] = 2;
    tduomenys name = WideBE(u"Jonas\xFFFF", 14);
    std::copy(name.begin(), name.end(), p.begin() + 9);
    Feed(0xAA, p);
    EXPECT_EQ(cfg.registeredUsers[2], u"Jonas");
    EXPECT_EQ(cfg.registeredUserRows, 5);
    Feed(0xB1, p);
    EXPECT_EQ(cfg.registeredUsers[7], u"Jonas");
    EXPECT_EQ(cfg.registeredUserRows, 10);
    tduomenys up(51, 0);
    up[0] = 19;
    tduomenys w = WideBE(u"Labas", 25);
    std::copy(w.begin(), w.end(), up.begin() + 1);
    Feed(0xAC, up);
    EXPECT_EQ(cfg.unicodePhrases[19], u"Labas");
}

TEST_F(HandlersTest, CustomSmsEntriesAndMasks) {
    tduomenys e(61, 0);
    e[0] = 1;
    e[1] = 0x03;
    e[2] = 105;  // restore 105 -> list entry 5
    Feed(0xAF, e);
    EXPECT_TRUE(cfg.currentCidSms[1].present);
    EXPECT_EQ(cfg.currentCidSms[1].eventCode, 105);
    Feed(0xB0, {6, 0x02, 0, 0, 0});
    EXPECT_EQ(cfg.users[6].customSms, (std::vector<int>{5}));
    EXPECT_EQ(cfg.users[6].customSmsMask, 2u);
}

TEST_F(HandlersTest, InputWithAKeyMissingFromTheCatalogue) {
    Feed(0x8F, {0, 0x01, 0, 10, 0, 0, 0x06, 0x99, 0x90, 0x10, 0x01});
    EXPECT_EQ(cfg.inputs[0].eventIndex, -1);
    EXPECT_EQ(cfg.inputs[0].keptEvent, (tduomenys{0x06, 0x99, 0x90, 0x10, 0x01}));
    EXPECT_EQ(cfg.inputs[0].sensitivityMs, 1000);
}

// Every handler with every payload length from empty to a whole report: nothing is read past
// the payload (the sanitizer build checks), and a payload shorter than its record changes
// nothing.
TEST(HandlerLengthsTest, EveryLengthOfEveryRecord) {
    ConfigContext ctx = test::TestContext(false);
    using Fn = std::function<void(ModuleConfiguration&, const tduomenys&)>;
    namespace h = handlers;
    // The rows that decode straight into the configuration have no handler of their own.
    const auto stored = [&](std::uint8_t code) -> Fn {
        return [&ctx, code](ModuleConfiguration& c, const tduomenys& p) {
            test::StoreBytes(c, ctx, code, p);
        };
    };
    struct Entry {
        const char* name;
        Fn fn;
        std::size_t length;  // the record length: shorter payloads must change nothing
    } entries[] = {
        {"tcpcr", h::Tcpcr, 4},
        {"krd2cr", h::Krd2cr, 4},
        {"smspstncr", h::SmsPstncr, 4},
        {"account", h::ReserveAccount, 5},
        {"phone", h::PhoneNumber, 17},
        {"phone2", h::PhoneNumberAdditionalCR, 2},
        {"mask",
         [&](ModuleConfiguration& c, const tduomenys& p) {
             h::CustomCidSmsPhoneNumberCR(c, ctx, p);
         },
         5},
        {"customsms", h::CustomCidSms, 55},
        {"smsphrase", [&](ModuleConfiguration& c, const tduomenys& p) { h::SmsPhrase(c, ctx, p); },
         17},
        {"unicode", h::UnicodePhrase, 51},
        {"input", [&](ModuleConfiguration& c, const tduomenys& p) { h::InputSetting(c, ctx, p); },
         11},
        {"inputsms",
         [&](ModuleConfiguration& c, const tduomenys& p) { h::InputSmsText(c, ctx, p); }, 51},
        {"itemname", [&](ModuleConfiguration& c, const tduomenys& p) { h::ItemName(c, ctx, p); },
         4},
        {"pgm", h::PgmPhoneNumber, 17},
        {"output", [&](ModuleConfiguration& c, const tduomenys& p) { h::OutputSetting(c, p); }, 4},
        {"pin", stored(0x94), 4},
        {"backup", h::SmsBackupPhoneNumber, 17},
        {"key", h::Aes128Key, 17},
        {"zonevoice", h::ZoneVoiceIndex, 9},
        {"kissoff", stored(0x9E), 2},
        {"magellan", stored(0xA2), 2},
        {"sysbi", stored(0xA7), 4},
        {"tcpuser", [](ModuleConfiguration& c, const tduomenys& p) { h::TcpUser(c, false, p); },
         37},
        {"tcpuser2", [](ModuleConfiguration& c, const tduomenys& p) { h::TcpUser(c, true, p); },
         37},
        {"networks", h::NetworkNames, 30},
    };
    for (const auto& e : entries) {
        for (std::size_t n = 0; n <= 61; ++n) {
            ModuleConfiguration cfg = NewConfiguration();
            ModuleConfiguration before = cfg;
            tduomenys p(n, 0x01);  // index 1 everywhere, a valid index for every record
            e.fn(cfg, p);
            if (n < e.length) {
                EXPECT_EQ(cfg, before) << e.name << " length " << n;
            }
        }
    }
    // Payloads whose length never makes them invalid: still safe at every length.
    for (std::size_t n = 0; n <= 61; ++n) {
        ModuleConfiguration cfg = NewConfiguration();
        tduomenys p(n, 0x31);
        h::HeartBeatEventId(cfg, p);
        h::AlarmSettings(cfg, p);
        h::SelectedNetwork(cfg, ctx, p);
        for (int c = 1; c <= 5; ++c) h::DscUsed(cfg, c, p);
    }
}

// The read asks for the item names kind by kind; PGM output 16 (kind 5, slot 15) comes last.
TEST(ItemNameReports, TheLastNameOfAReadIsPgmOutput16) {
    const struct {
        std::uint8_t kind, slot;
        std::size_t length;
        bool last;
    } cases[] = {{5, 15, 18, true},  {5, 14, 18, false}, {1, 15, 18, false}, {2, 15, 18, false},
                 {5, 16, 18, false}, {6, 15, 18, false}, {5, 15, 3, false}};
    for (const auto& c : cases) {
        tduomenys p(c.length, ' ');
        p[0] = c.kind;
        if (c.length > 1) p[1] = c.slot;
        EXPECT_EQ(IsLastItemName(p), c.last)
            << int(c.kind) << "/" << int(c.slot) << "/" << c.length;
    }
}

}  // namespace
}  // namespace krd5::config
