// The command layer of krd5 without the program: which written records the read-back compares,
// and the readable view's comparison.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "cli/dump.h"
#include "cli/options.h"
#include "cli/session.h"
#include "config/config_templates.h"
#include "config/link_binding.h"
#include "config/setting_table.h"
#include "config/write_plan.h"
#include "link/link_driver.h"
#include "sim/module_simulator.h"
#include "test_app.h"

namespace krd5::cli {
namespace {

using namespace std::chrono_literals;

// A link connected to a simulated module of the given firmware, on virtual time.
struct Connected {
    Connected(int version, char letter) : link(clock), module(clock), driver(link, module) {
        module.setFirmware(version, letter);
        driver.Attach();
        module.start();
        clock.advance(20ms);
    }
    ~Connected() { module.stop(); }
    VirtualClock clock;
    TKRD2 link;
    sim::ModuleSimulator module;
    LinkDriver driver;
};

config::WritePlan PlanFor(const TKRD2& link) {
    config::ModuleConfiguration cfg = config::NewConfiguration();
    cfg.users[0].phone = "+37060000001";
    config::ConfigContext ctx;
    ctx.link = config::LinkFacts{true, false, false, link.FirmwareVersion(), link.FirmwareLetter()};
    config::PlanResult plan = config::SendAllSettings(cfg, ctx);
    EXPECT_TRUE(plan.ok());
    return *plan.plan;
}

bool Has(const std::vector<ExpectedRecord>& records, std::uint8_t code) {
    return std::any_of(records.begin(), records.end(),
                       [code](const ExpectedRecord& r) { return r.writeCode == code; });
}

TEST(ExpectedRecordsTest, WhatTheReadBackCompares) {
    Connected m(150, 'm');
    ASSERT_TRUE(m.link.Connected());
    const config::WritePlan plan = PlanFor(m.link);
    const auto records =
        ExpectedRecords(plan, m.link, 0x0C000000u | config::ModuleControlWord::kWriteMask);
    // Neither the alarm server command (no read) nor CPCR (its read-back is not used).
    bool planHasAlarmCommand = false;
    for (const auto& r : plan.Requests()) planHasAlarmCommand |= r[0] == 0x26;
    EXPECT_TRUE(planHasAlarmCommand);
    EXPECT_FALSE(Has(records, 0x26));
    EXPECT_FALSE(Has(records, 0x1B));
    // The USB password is compared although templates do not record it: 16 bytes.
    auto usb = std::find_if(records.begin(), records.end(),
                            [](const ExpectedRecord& r) { return r.writeCode == 0x07; });
    ASSERT_NE(usb, records.end());
    EXPECT_EQ(usb->bytes.size(), 16u);
    // KRD2CR only on the bits the write sets: never bit 7, the module's own SIM PIN report.
    auto control = std::find_if(records.begin(), records.end(),
                                [](const ExpectedRecord& r) { return r.writeCode == 0x0A; });
    ASSERT_NE(control, records.end());
    EXPECT_EQ(control->compareMask & 0x80u, 0u);
    EXPECT_NE(control->compareMask & 0x01u, 0u);
    // Indexed records are told apart by their index: ten user phones, one record each.
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const ExpectedRecord& r) { return r.writeCode == 0x0B; }),
              10);
    auto phone = std::find_if(records.begin(), records.end(), [](const ExpectedRecord& r) {
        return r.writeCode == 0x0B && r.key == tduomenys{0};
    });
    ASSERT_NE(phone, records.end());
    EXPECT_EQ(phone->bytes.size(), 17u);
}

TEST(ExpectedRecordsTest, OnlyRecordsThisFirmwareReads) {
    Connected m(111, 'g');
    ASSERT_TRUE(m.link.Connected());
    const config::WritePlan plan = PlanFor(m.link);
    const auto records = ExpectedRecords(plan, m.link, config::ModuleControlWord::kWriteMask);
    bool planWritesModules = false;
    for (const auto& r : plan.Requests()) planWritesModules |= r[0] == 0x28;
    EXPECT_TRUE(planWritesModules);
    EXPECT_TRUE(Has(records, 0x25));   // read by 1.11g
    EXPECT_FALSE(Has(records, 0x28));  // read from 1.11h on
}

TEST(ExpectedRecordsTest, KeyLengths) {
    EXPECT_EQ(RecordKeyLength(0x81), 0u);
    EXPECT_EQ(RecordKeyLength(0x8B), 1u);
    EXPECT_EQ(RecordKeyLength(0x90), 2u);
}

// The connection to a simulated module on the virtual clock, zero latency.
struct LiveSession {
    LiveSession() {
        options.simulator = SimulatorSpec{};
        options.quiet = true;
        options.clock = &clock;
        session = std::make_unique<ModuleConnection>(options, ctx, progress);
    }
    VirtualWaitClock clock;
    Options options;
    config::ConfigContext ctx;
    Progress progress{true};
    std::unique_ptr<ModuleConnection> session;
};

constexpr std::uint32_t kSendMask = config::ModuleControlWord::kWriteMask |
                                    config::ModuleControlWord::kModeAdvanced |
                                    config::ModuleControlWord::kModeMagellan;

TEST(WriteVerificationTest, TheModulesOwnSimPinReportIsNoDifference) {
    LiveSession live;
    live.session->Simulator()->setSimPinRefused(true);
    live.session->Connect(false, true);
    config::ModuleConfiguration cfg = config::NewConfiguration();
    live.session->ReadAll(cfg);
    EXPECT_TRUE(cfg.control.SimPinRefused());
    cfg.apn = "internet.changed";
    live.ctx.link = config::FactsOf(live.session->Link());
    config::PlanResult plan = config::SendAllSettings(cfg, live.ctx);
    ASSERT_TRUE(plan.ok());
    std::size_t compared = 0;
    const auto mismatches = live.session->WriteAndVerify(*plan.plan, cfg, kSendMask, &compared);
    EXPECT_TRUE(mismatches.empty())
        << RecordName(mismatches.front().writeCode, mismatches.front().key);
    EXPECT_GT(compared, 300u);
    EXPECT_EQ(cfg.apn, "internet.changed");  // the verifying read refreshed the configuration
}

TEST(WriteVerificationTest, RecordsTheModuleKeptAreListed) {
    LiveSession live;
    // Locked GPRS settings: the module keeps its protected records whatever is written.
    live.session->Simulator()->setSettingsProtected(true);
    live.session->Connect(false, false);
    ASSERT_TRUE(live.session->Link().Locked());
    config::ModuleConfiguration cfg = config::NewConfiguration();
    live.session->ReadAll(cfg);
    cfg.apn = "internet.changed";
    cfg.ownerName = "Owner";  // not protected: stored
    live.ctx.link = config::FactsOf(live.session->Link());
    config::PlanResult plan = config::SendAllSettings(cfg, live.ctx);
    ASSERT_TRUE(plan.ok());
    const auto mismatches = live.session->WriteAndVerify(*plan.plan, cfg, kSendMask);
    ASSERT_EQ(mismatches.size(), 1u);
    EXPECT_EQ(mismatches[0].writeCode, 0x01);
    ASSERT_TRUE(mismatches[0].read.has_value());
    EXPECT_EQ(mismatches[0].read->at(0), ' ');
    EXPECT_EQ(cfg.ownerName, "Owner");
}

// Every line of a view applied to another configuration (the export read back): the read-only
// lines are left out.
config::ModuleConfiguration ReadBack(const std::vector<DumpLine>& dump,
                                     config::ModuleConfiguration onto,
                                     const config::ConfigContext& ctx) {
    std::vector<config::SettingValue> values;
    for (const DumpLine& l : dump)
        if (!config::FindSetting(l.key)->readOnly) values.push_back({l.key, l.value, l.key});
    const auto errors = config::ApplySettings(onto, values, ctx);
    for (const config::SettingError& e : errors) ADD_FAILURE() << e.Text();
    return onto;
}

// Every key of the configuration template: a value that changes what the configuration holds
// changes the readable view too, so that diff sees every setting a template carries.
TEST(DumpDiffTest, EveryTemplateKeyThatChangesTheConfigurationChangesTheDump) {
    config::ConfigContext ctx;
    ctx.link = config::LinkFacts{true, false, false, 150, "m"};
    const std::vector<std::string> languages = {"English"};
    config::ModuleConfiguration base = config::NewConfiguration();
    base.firmware = config::FirmwareFacts::Of(150, "m");
    // Flags of users and output-control phones are kept only beside a number.
    for (auto& u : base.users) u.phone = "+37060000001";
    for (auto& p : base.pgmPhones) p.phone = "+37060000002";
    base.heartbeatEventEnabled = true;  // the event's ID is kept only while it is on
    const TemplateKeyList keys = config::BuildConfigurationTemplate(base, ctx, "English");
    const std::vector<DumpLine> baseDump = DumpConfiguration(base, ctx);
    // Values to try in turn, from the key's own value.
    auto candidates = [](const std::string& v) {
        std::vector<std::string> out = {v + "7", "1" + v, "X" + v, "1",        "0",
                                        "-1",    "2",     "5",     "advanced", "1234"};
        if (!v.empty()) {
            std::string up = v;
            up.back() = up.back() == '1' ? '2' : '1';
            out.insert(out.begin(), up);
        }
        return out;
    };
    std::vector<std::string> unchangeable, unseen, notReadBack;
    for (const auto& [key, value] : keys.entries()) {
        bool changed = false;
        for (const std::string& candidate : candidates(value)) {
            if (candidate == value) continue;
            TemplateKeyList edited;
            for (const auto& [k, v] : keys.entries()) edited.add(k, k == key ? candidate : v);
            config::ModuleConfiguration cfg = base;
            if (!config::ApplyConfigurationTemplate(cfg, edited, ctx, languages).ok) continue;
            // The configuration holds something else when its own template differs.
            if (config::BuildConfigurationTemplate(cfg, ctx, "English") == keys) continue;
            changed = true;
            const std::vector<DumpLine> dump = DumpConfiguration(cfg, ctx);
            if (DiffDumps(baseDump, dump, true).empty()) unseen.push_back(key + "=" + candidate);
            // The view read back onto the unchanged configuration gives this one again.
            const config::ModuleConfiguration back = ReadBack(dump, base, ctx);
            if (config::BuildConfigurationTemplate(back, ctx, "English") !=
                    config::BuildConfigurationTemplate(cfg, ctx, "English") ||
                !DiffDumps(dump, DumpConfiguration(back, ctx), true).empty())
                notReadBack.push_back(key + "=" + candidate);
            break;
        }
        if (!changed) unchangeable.push_back(key);
    }
    std::string unseenText;
    for (const std::string& u : unseen) unseenText += u + " ";
    EXPECT_TRUE(unseen.empty()) << unseenText;
    EXPECT_TRUE(notReadBack.empty()) << ::testing::PrintToString(notReadBack);
    // Only the keys a load never applies keep the configuration as it was.
    EXPECT_EQ(unchangeable, (std::vector<std::string>{"Language", "Loader_Version",
                                                      "AdditionalSMS0", "AdditionalSMS1"}))
        << ::testing::PrintToString(unchangeable);
}

// Every record a recorded template carries: a byte that changes what the configuration holds
// changes the readable view too.
TEST(DumpDiffTest, EveryRecordThatChangesTheConfigurationChangesTheDump) {
    config::ConfigContext ctx;
    ctx.link = config::LinkFacts{true, false, false, 150, "m"};
    config::ModuleConfiguration base = config::NewConfiguration();
    base.firmware = config::FirmwareFacts::Of(150, "m");
    for (auto& u : base.users) u.phone = "+37060000001";
    config::ModuleConfiguration recorded = base;
    const std::optional<tduomenys> stream = config::RecordConfiguration(recorded, ctx);
    ASSERT_TRUE(stream);
    const std::vector<TemplateRecord> records = SplitRecordStream(*stream);
    ASSERT_GT(records.size(), 300u);
    // What opening the unchanged records gives, recorded again: the view to compare with.
    auto replayed = [&](const std::vector<TemplateRecord>& in, std::optional<tduomenys>& out) {
        config::ModuleConfiguration cfg = recorded;
        config::ReplayRecords(cfg, in, ctx);
        out = config::RecordConfiguration(cfg, ctx);
        return cfg;
    };
    std::optional<tduomenys> baseStream;
    const std::vector<DumpLine> baseDump = DumpConfiguration(replayed(records, baseStream), ctx);
    ASSERT_TRUE(baseStream);
    std::set<std::string> unseen, notReadBack;
    std::size_t changed = 0;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const TemplateRecord& record = records[r];
        const std::size_t key = RecordKeyLength(static_cast<std::uint8_t>(record.code | 0x80));
        // Each byte after the record's key in turn, set to a digit and to another digit.
        for (std::size_t at = key; at < record.data.size(); ++at) {
            bool found = false;
            for (const std::uint8_t value : {std::uint8_t{'7'}, std::uint8_t{0x01}}) {
                if (record.data[at] == value) continue;
                std::vector<TemplateRecord> edited = records;
                edited[r].data[at] = value;
                std::optional<tduomenys> after;
                const config::ModuleConfiguration again = replayed(edited, after);
                if (!after || *after == *baseStream) continue;
                found = true;
                ++changed;
                const std::string name = RecordName(
                    record.code, tduomenys(record.data.begin(), record.data.begin() + key));
                const std::vector<DumpLine> dump = DumpConfiguration(again, ctx);
                if (DiffDumps(baseDump, dump, true).empty()) unseen.insert(name);
                // The view read back records the same again.
                config::ModuleConfiguration back = ReadBack(dump, recorded, ctx);
                if (config::RecordConfiguration(back, ctx) != after) notReadBack.insert(name);
                break;
            }
            if (found) break;  // one change a record is enough
        }
    }
    EXPECT_GT(changed, 300u);
    std::string unseenText;
    for (const std::string& u : unseen) unseenText += u + "; ";
    EXPECT_TRUE(unseen.empty()) << unseenText;
    EXPECT_TRUE(notReadBack.empty()) << ::testing::PrintToString(notReadBack);
}

TEST(DumpDiffTest, SecretsDifferWithoutShowingThem) {
    std::vector<DumpLine> a = {{"GPRS", "apn", "\"a\"", false},
                               {"GPRS", "apn-password", "\"one\"", true}};
    std::vector<DumpLine> b = {{"GPRS", "apn", "\"a\"", false},
                               {"GPRS", "apn-password", "\"two\"", true},
                               {"GPRS", "extra", "1", false}};
    const auto d = DiffDumps(a, b, false);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].key, "apn-password");
    EXPECT_EQ(d[0].a, "\"********\"");
    EXPECT_EQ(d[0].b, "\"********\" (differs)");
    EXPECT_EQ(d[1].key, "extra");
    EXPECT_EQ(d[1].a, "(none)");
    EXPECT_EQ(DiffDumps(a, b, true)[0].b, "\"two\"");
}

TEST(OptionsTest, FirmwareForms) {
    struct Case {
        const char* text;
        int version;
        char letter;
        bool ok;
    };
    for (const Case& c :
         {Case{"150m", 150, 'm', true}, Case{"1.50m", 150, 'm', true}, Case{"111", 111, 0, true},
          Case{"15", 0, 0, false}, Case{"150mm", 0, 0, false}, Case{"150M", 0, 0, false}}) {
        const auto spec = ParseFirmware(c.text);
        EXPECT_EQ(spec.has_value(), c.ok) << c.text;
        if (spec && c.ok) {
            EXPECT_EQ(spec->firmwareVersion, c.version) << c.text;
            EXPECT_EQ(spec->firmwareLetter, c.letter) << c.text;
        }
    }
}

}  // namespace
}  // namespace krd5::cli
