/*
 * Builds the Summary from a configuration. BuildSummary creates one Builder, whose Build runs the
 * sections in a fixed order; each section appends styled lines to lines_, and most return early
 * when they have nothing to show. Texts come from three sources: control captions through the
 * CaptionLookup, with the designed English text as fallback; language phrases through ctx.phrases;
 * and configuration strings converted from the code page by Pc. LanguageCaptions makes such a
 * lookup from a language table, while SummaryText flattens lines to plain text and SummaryDuration
 * formats durations.
 */
#include "config/summary.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <span>

#include "config/page_rules.h"
#include "lang/language.h"

namespace krd5::config {

namespace sc = summary_captions;

std::u16string SummaryLine::Text() const {
    std::u16string out;
    for (const SummaryRun& r : runs) out += r.text;
    return out;
}

// Every line, the last one included, gets a line feed; an empty list of lines gives an empty
// string.
std::u16string SummaryText(const std::vector<SummaryLine>& lines) {
    std::u16string out;
    for (const SummaryLine& l : lines) {
        out += l.Text();
        out += u'\n';
    }
    return out;
}

namespace {

// Widens each byte unchanged to one UTF-16 unit; bytes above 127 are not decoded.
std::u16string Ascii(std::string_view s) {
    return std::u16string(s.begin(), s.end());
}

// Lowercases byte by byte with std::tolower. Both the caption keys and each looked-up name pass
// through it, so control names match regardless of case.
std::string Lower(std::string_view s) {
    std::string out;
    for (char ch : s)
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
    return out;
}

std::u16string Number(long long n) {
    return Ascii(std::to_string(n));
}

// Builds the lines; one instance per summary.
class Builder {
  public:
    // The builder holds references only, so it must not outlive cfg, ctx or the lookup;
    // BuildSummary uses it as a temporary.
    Builder(const ModuleConfiguration& cfg, const ConfigContext& ctx, const CaptionLookup& lookup)
        : cfg_(cfg), ctx_(ctx), lookup_(lookup) {}

    // These calls fix the order of the sections in the text. Build moves lines_ out, so it is
    // meant to run once per builder.
    std::vector<SummaryLine> Build() {
        WorkModeSection();
        UsersSection();
        GprsSection();
        InputsSection();
        OutputsSection();
        OutputControlSection();
        SecuritySection();
        GsmSection();
        AlarmServerSection();
        return std::move(lines_);
    }

  private:
    // ---- texts

    std::u16string Caption(const SummaryCaption& c) const {
        // An empty lookup function or an empty translation falls back to the English text, where
        // each "|" becomes a TAB so that lists split the same way as translated ones.
        std::u16string text = lookup_ ? lookup_(c.control) : std::u16string();
        if (text.empty()) {
            for (char ch : std::string_view(c.english)) text.push_back(ch == '|' ? u'\t' : ch);
        }
        return text;
    }
    // A caption as a label: without its own trailing colon (the line adds one) and blanks.
    std::u16string Label(const SummaryCaption& c) const {
        std::u16string t = Caption(c);
        while (!t.empty() && (t.back() == u':' || t.back() == u' ')) t.pop_back();
        return t;
    }
    // Item k of a list control; empty when the list has no such item.
    std::u16string Item(const SummaryCaption& c, int k) const {
        const std::u16string list = Caption(c);
        std::size_t start = 0;
        // Walks the TAB-separated items. For the English "No|Android|iPhone", k = 1 gives
        // "Android"; a k past the last item stops at the break and gives an empty string.
        for (int i = 0; start <= list.size(); ++i) {
            std::size_t end = list.find(u'\t', start);
            if (end == std::u16string::npos) end = list.size();
            if (i == k) return list.substr(start, end - start);
            if (end == list.size()) break;
            start = end + 1;
        }
        return {};
    }
    std::u16string Phrase(int n) const { return ctx_.phrases.PhraseWide(n); }
    std::u16string Pc(std::string_view s) const { return ctx_.phrases.AnsiToWide(s); }
    std::u16string YesNo(bool on) const {
        return Phrase(on ? kPhraseSummaryYes : kPhraseSummaryNo);
    }
    static std::u16string Masked(const std::string& secret) {
        // An empty secret is shown empty: asterisks would tell of a password that is not set.
        return secret.empty() ? std::u16string() : std::u16string(kSummaryMaskLength, u'*');
    }

    // ---- line shapes

    void Line(std::vector<SummaryRun> runs) { lines_.push_back(SummaryLine{std::move(runs)}); }
    void Empty() { Line({}); }
    void Separator() {
        Line({{SummaryStyle::Value, std::u16string(kSummarySeparatorLength, u'_')}});
        Empty();
    }
    void Heading(const std::u16string& text) { Line({{SummaryStyle::Heading, text}}); }
    // TAB label TAB value
    void Top(const std::u16string& label, const std::u16string& value) {
        Line({{SummaryStyle::Value, u"\t"},
              {SummaryStyle::Label, label},
              {SummaryStyle::Value, u"\t" + value}});
    }
    // TAB TAB label ":" TAB value
    void Field(const std::u16string& label, const std::u16string& value) {
        Line({{SummaryStyle::Value, u"\t\t"},
              {SummaryStyle::Label, label + u":"},
              {SummaryStyle::Value, u"\t" + value}});
    }
    void Field(const SummaryCaption& c, const std::u16string& value) { Field(Label(c), value); }
    void YesNoLine(const SummaryCaption& c, bool on) { Field(Label(c), YesNo(on)); }
    // TAB title, in blue
    void Title(const std::u16string& text) {
        Line({{SummaryStyle::Value, u"\t"}, {SummaryStyle::Title, text}});
    }
    // TAB caption, bold
    void Group(const std::u16string& text) {
        Line({{SummaryStyle::Value, u"\t"}, {SummaryStyle::Label, text}});
    }

    // ---- sections

    void WorkModeSection() {
        Empty();
        // Any work mode other than the three named ones is shown as Communicator.
        const SummaryCaption& mode = cfg_.workMode == WorkMode::Advanced   ? sc::kModeAdvanced
                                     : cfg_.workMode == WorkMode::Magellan ? sc::kModeMagellan
                                     : cfg_.workMode == WorkMode::AlarmSystem
                                         ? sc::kModeAlarmSystem
                                         : sc::kModeCommunicator;
        Top(Caption(sc::kKrdType), Caption(mode));
    }

    // Each enabled notification becomes one entry ending in ";", in the order tested below. The
    // phone type is reported through the smartphone label, with item 1 or 2 of the phone type
    // list.
    std::vector<std::u16string> Notifications(const UserRecord& u) const {
        namespace b = userbits;
        std::vector<std::u16string> out;
        auto add = [&](bool on, std::u16string text) {
            if (on) out.push_back(std::move(text) + u";");
        };
        const std::u16string smartphone = Label(sc::kSmartphone) + u": ";
        const bool android = (u.flags1 & b::kAndroid) != 0;
        add(u.flags1 & b::kArmingSms, Caption(sc::kArmingSms));
        add(u.flags1 & b::kDisarmingSms, Caption(sc::kDisarmingSms));
        add(u.flags1 & b::kCallOnAlarm, Caption(sc::kCallOnAlarm));
        add(android, smartphone + Item(sc::kPhoneTypes, 1));
        add(u.flags1 & b::kMandatoryCall, Caption(sc::kMandatoryCall));
        // The test entry carries the interval from the SMS settings, for example "Periodic SMS
        // test 7 days;".
        add(u.flags1 & b::kPeriodicTest, Caption(sc::kPeriodicTest) + u" " +
                                             Number(cfg_.smsPstn.TestIntervalDays()) + u" " +
                                             Caption(sc::kDays));
        add(u.flags1 & b::kAlarmSms, Caption(sc::kAlarmSms));
        // Trouble SMS carries the limited variant in brackets when that setting is on.
        if (u.flags1 & b::kTroubleSms) {
            std::u16string t = Caption(sc::kTroubleSms);
            if (cfg_.smsPstn.LimitedTroubleSms())
                out.push_back(t + u" (" + Caption(sc::kLimitedTroubleSms) + u");");
            else
                out.push_back(t + u";");
        }
        add(u.flags2 & b::kBypassReports, Caption(sc::kBypassReports));
        add(u.flags2 & b::kPgmStateReports, Caption(sc::kPgmStateReports));
        add(u.flags2 & b::kForwardUnknownSms, Caption(sc::kForwardUnknownSms));
        add(u.flags2 & b::kArmOnShortCall, Caption(sc::kArmOnShortCall));
        add(u.flags2 & b::kSmsBackup, Caption(sc::kSmsBackup));
        add(u.flags2 & b::kProhibitControl, Caption(sc::kProhibitControl));
        // The page shows one phone type: Android when both bits are set.
        add((u.flags2 & b::kIPhone) && !android, smartphone + Item(sc::kPhoneTypes, 2));
        add(u.flags2 & b::kPush, Caption(sc::kPushNotifications));
        return out;
    }

    void UsersSection() {
        bool any = false;
        // The section appears only if some user has a phone; users without a phone are skipped
        // below.
        for (const UserRecord& u : cfg_.users) any = any || !u.phone.empty();
        if (!any) return;
        Separator();
        Heading(Phrase(kPhraseSummaryUsers));
        for (const UserRecord& u : cfg_.users) {
            if (u.phone.empty()) continue;
            const std::vector<std::u16string> n = Notifications(u);
            std::vector<SummaryRun> first = {{SummaryStyle::Value, u"\t\t"},
                                             {SummaryStyle::Label, Pc(u.phone)}};
            // The first notification shares the phone's line; each further notification goes on
            // its own line, one tab deeper.
            if (!n.empty()) first.push_back({SummaryStyle::Value, u"\t" + n[0]});
            Line(std::move(first));
            for (std::size_t i = 1; i < n.size(); ++i)
                Line({{SummaryStyle::Value, u"\t\t\t" + n[i]}});
        }
        // The access PIN is listed only in Communicator mode.
        if (cfg_.workMode == WorkMode::Communicator) {
            Empty();
            Field(sc::kAccessPin, Masked(cfg_.accessPin));
        }
    }

    std::u16string ProtocolName(int channel) const {
        const int count = ProtocolListCount(cfg_.firmware);
        const int index = cfg_.connection.ProtocolIndex(channel, count);
        return Phrase(412 + index);
    }

    void GprsSection() {
        const ConnectionWord& w = cfg_.connection;
        if (!w.ChannelUsed(0) && !w.ChannelUsed(1)) return;
        Separator();
        Heading(Phrase(57) + u":");
        const SummaryCaption* groups[2] = {&sc::kChannel1, &sc::kChannel2};
        for (int ch = 0; ch < 2; ++ch) {
            if (!w.ChannelUsed(ch)) continue;
            const GprsChannel& c = cfg_.channels[static_cast<std::size_t>(ch)];
            Group(Caption(*groups[ch]));
            // While the module reports its GPRS settings locked, each channel shows only its
            // account, and the shared APN and heartbeat fields are left out.
            if (!ctx_.link.locked) {
                // Channel 1 shows item 1 of its list. Channel 2 shows item 2 when it is a reserve
                // and item 1 otherwise, matching the English lists "Not used|Used" and "Not
                // used|Used|Reserve".
                const int mode = ch == 0                                                 ? 1
                                 : w.Channel2() == ConnectionWord::Channel2Mode::Reserve ? 2
                                                                                         : 1;
                Field(sc::kChannelLabel,
                      Item(ch == 0 ? sc::kChannel1List : sc::kChannel2List, mode));
                Field(StripColon(Phrase(kPhraseSummaryAddress)), Pc(c.address) + u":" + Pc(c.port));
                Field(sc::kProtocol, ProtocolName(ch));
            }
            Field(sc::kAccount, Pc(c.account));
        }
        if (ctx_.link.locked) return;
        Field(sc::kApn, Pc(cfg_.apn));
        Field(sc::kApnUserName, Pc(cfg_.apnUserName));
        Field(sc::kApnPassword, Masked(cfg_.apnPassword));
        if (cfg_.control.Heartbeat())
            Field(sc::kHeartbeat,
                  Number(cfg_.control.HeartbeatPeriod()) + u" " + Caption(sc::kHeartbeatSec));
        if (cfg_.heartbeatEventEnabled) Field(sc::kHeartbeatEvent, Pc(cfg_.heartbeatEventId));
    }

    // Same trimming as Label, for phrase text that carries its own colon.
    static std::u16string StripColon(std::u16string t) {
        while (!t.empty() && (t.back() == u':' || t.back() == u' ')) t.pop_back();
        return t;
    }

    std::u16string ParameterText(const ParameterColumn& col, int index) const {
        // Gives an empty string for an unused column or an index outside it.
        if (!col.used || index < 0 || index >= col.count) return {};
        // The number is col.first + index, so first 1 and index 2 give "3". The name is added only
        // when the category lies in 1..kItemCategoryCount, the names list of category - 1 reaches
        // the index and the name is not empty.
        std::u16string t = Number(col.first + index);
        // As the grid's menu shows it: "3: name"; a number alone while the name is empty.
        if (col.category >= 1 && col.category <= kItemCategoryCount &&
            index < static_cast<int>(cfg_.panel.names[col.category - 1].size()) &&
            !cfg_.panel.Name(col.category, index).empty())
            t += u": " + Pc(cfg_.panel.Name(col.category, index));
        return t;
    }

    void InputsSection() {
        bool any = false;
        // Only inputs with function 1 or 2 are shown; if none has either, the whole section is
        // left out.
        for (const tInput& in : cfg_.inputs) any = any || in.function == 1 || in.function == 2;
        if (!any) return;
        Separator();
        Heading(Phrase(59) + u":");
        const auto& catalogue = ctx_.catalogue;
        for (int i = 0; i < kInputCount; ++i) {
            const tInput& in = cfg_.inputs[static_cast<std::size_t>(i)];
            if (in.function != 1 && in.function != 2) continue;
            Title(Caption(sc::kInputGroups[i]) + u" - " + Phrase(93 + in.function));
            Field(sc::kInputType, Item(sc::kInputTypes, in.contactType));
            Field(sc::kSensitivity, Number(in.sensitivityMs) + u" " + Caption(sc::kMs));
            Field(sc::kNoReaction, SummaryDuration(in.noReactionSeconds, ctx_.phrases));
            // Function 2 ends with its SMS text; the event, parameter and restore lines belong to
            // function 1 only.
            if (in.function == 2) {
                Field(sc::kSmsText, Pc(in.smsText));
                continue;
            }
            const int entry = ControlsEntry(catalogue, in.eventIndex);
            if (entry < 0) {
                // The stored event is not in the catalogue: its key as the module holds it.
                const DecodedCidEvent e = DecodeCidEvent(in.keptEvent);
                Field(sc::kEvent, Ascii(e.key));
                continue;
            }
            // d is the stored event's own entry, whose name is shown. rules is the entry
            // ControlsEntry returns, which decides the parameter columns and whether restore is
            // offered.
            const TCIDDescription& d = catalogue[static_cast<std::size_t>(in.eventIndex)];
            const TCIDDescription& rules = catalogue[static_cast<std::size_t>(entry)];
            Field(sc::kEvent, Pc(d.displayName));
            std::u16string params;
            const std::u16string p1 =
                ParameterText(ColumnForKeyword(rules.firstKeyword, i), in.groupIndex);
            const std::u16string p2 =
                ParameterText(ColumnForKeyword(rules.secondKeyword, i), in.zoneIndex);
            // Either parameter may be empty: the comma goes only between two texts, and the line
            // is left out when both are empty.
            params = p1;
            if (!p1.empty() && !p2.empty()) params += u", ";
            params += p2;
            if (!params.empty()) Field(sc::kParameters, params);
            if (rules.restoreAllowed) YesNoLine(sc::kRestore, in.restore);
        }
    }

    std::u16string OutputCaption(int o) const {
        // On a KRD3 kind, outputs 2 and 3 are counted as relays 1 and 2 under their own phrase;
        // other outputs are numbered from 1, so output 0 shows as 1.
        const bool relay = o >= 2 && cfg_.kind.krd3;
        const int number = relay ? o - 1 : o + 1;
        return Phrase(relay ? 88 : 87) + u" " + Number(number);
    }

    void OutputsSection() {
        if (cfg_.kind.basic) return;
        Separator();
        Heading(Phrase(61) + u":");
        // Advanced mode shows one output, a kind without relays shows two, and any other kind
        // shows four.
        const int count = cfg_.workMode == WorkMode::Advanced ? 1 : cfg_.kind.noRelays ? 2 : 4;
        const bool firmware150 = cfg_.firmware.AtLeast(150);
        for (int o = 0; o < count; ++o) {
            const tOutput& out = cfg_.outputs[static_cast<std::size_t>(o)];
            const int code = out.flags & outputbits::kFunctionMask;
            if (!OutputCodeOffered(code, firmware150)) {
                // Not shown on the page either: its controls keep what they showed.
                Title(OutputCaption(o));
                continue;
            }
            const std::u16string function =
                code == 6 ? Phrase(98) + u" / " + Phrase(99) : Phrase(97 + code);
            Title(OutputCaption(o) + u" - " + function);
            // Pulse and biswitch are read from the output as BuildOutput forms it, not straight
            // from the stored flags.
            const OutputWire w = BuildOutput(out);
            if (w.flags & outputbits::kPulse)
                Field(sc::kPulse, SummaryDuration(w.duration, ctx_.phrases));
            else
                YesNoLine(sc::kBiswitch, true);
            YesNoLine(sc::kInversion, (w.flags & outputbits::kInversion) != 0);
        }
    }

    void OutputControlSection() {
        // Only the phones the module keeps: a template's phones above them are never written.
        const auto kept = std::span(cfg_.pgmPhones).first(kPgmPhonesOnModule);
        // pgmPhones must hold at least kPgmPhonesOnModule entries, as span::first requires.
        bool any = false;
        for (const PgmPhoneRecord& p : kept) any = any || !p.phone.empty();
        if (!any) return;
        Separator();
        Heading(Phrase(kPhraseSummaryOutputControl) + u":");
        for (const PgmPhoneRecord& p : kept) {
            if (p.phone.empty()) continue;
            std::u16string outputs;
            for (int o = 0; o < kOutputCount; ++o)
                if (p.mask & (0x80 >> o)) outputs += Caption(sc::kControlOutputs[o]) + u"; ";
            Line({{SummaryStyle::Value, u"\t\t"},
                  {SummaryStyle::Label, Pc(p.phone)},
                  {SummaryStyle::Value, u"\t" + outputs}});
        }
    }

    void SecuritySection() {
        const bool usb = cfg_.control.UsbPassword();
        const bool gprs = cfg_.control.GprsProtected();
        // The section is left out while the GPRS settings are locked, or when there is no owner
        // name and neither password option is on. Otherwise the owner name line is always shown.
        if ((cfg_.ownerName.empty() && !usb && !gprs) || ctx_.link.locked) return;
        Separator();
        Heading(Phrase(65));
        Field(sc::kOwnerName, Pc(cfg_.ownerName));
        if (usb) Field(sc::kUsbPassword, Masked(cfg_.usbPassword));
        if (gprs) Field(sc::kGprsPassword, Masked(cfg_.usbPassword));
    }

    void GsmSection() {
        Separator();
        Heading(Phrase(67));
        // The SIM PIN line appears only while a PIN is in use; the modem restart and TCP
        // statistics lines always appear.
        if (cfg_.control.SimPinInUse()) Field(sc::kSimPin, Masked(cfg_.simPin));
        Field(sc::kModemRestart, Number(cfg_.control.RestartHours()));
        Field(sc::kTcpStatistics, Phrase(cfg_.control.TcpStatistics() ? 30 : 31));
    }

    void AlarmServerSection() {
        // The alarm server sections are not shown in Communicator mode.
        if (cfg_.workMode == WorkMode::Communicator) return;
        const AlarmSettingsBlock& a = cfg_.alarm;
        Separator();
        Heading(Caption(sc::kAlarmReporting));
        YesNoLine(sc::kEveryEvent, a.everyEvent);
        // The event log period is shown only when not every event is reported, and stay connected
        // only from firmware 150 on.
        if (!a.everyEvent) Field(sc::kEventLog, Item(sc::kEventLogList, a.eventLog));
        if (cfg_.firmware.AtLeast(150)) YesNoLine(sc::kStayConnected, a.stayConnected);
        Field(sc::kTechnicalInfo, Item(sc::kTechnicalInfoList, a.technicalInfo));
        char bi[16];
        // The system BI is printed as ten digits with leading zeros: 42 gives "0000000042".
        std::snprintf(bi, sizeof bi, "%010u", static_cast<unsigned>(cfg_.sysBI));
        Field(sc::kSystemBi, Ascii(bi));
        Separator();
        Heading(Caption(sc::kAlarmPrivacy));
        YesNoLine(sc::kReportUserNames, a.reportUserNames);
        YesNoLine(sc::kReportZoneNames, a.reportZoneNames);
        YesNoLine(sc::kSaveEventLog, a.saveEventLog);
    }

    const ModuleConfiguration& cfg_;
    const ConfigContext& ctx_;
    const CaptionLookup& lookup_;
    std::vector<SummaryLine> lines_;
};

}  // namespace

std::vector<SummaryLine> BuildSummary(const ModuleConfiguration& cfg, const ConfigContext& ctx,
                                      const CaptionLookup& captions) {
    return Builder(cfg, ctx, captions).Build();
}

std::u16string SummaryDuration(int seconds, const PhraseSource& phrases) {
    // Example: 3725 seconds gives h 1, m 2 and s 5, written with the hours, minutes and seconds
    // phrases. Zero hours and zero minutes are skipped, but seconds are always written, so 0 gives
    // "0" and the seconds unit.
    const int h = seconds / 3600;
    const int m = seconds / 60 % 60;
    const int s = seconds % 60;
    std::u16string out;
    if (h) out += Number(h) + u" " + phrases.PhraseWide(kPhraseHours) + u" ";
    if (m) out += Number(m) + u" " + phrases.PhraseWide(kPhraseMinutes) + u" ";
    out += Number(s) + u" " + phrases.PhraseWide(kPhraseSeconds);
    return out;
}

CaptionLookup LanguageCaptions(const LanguageTable& table, int language) {
    // index is the resolved language used for code page conversion, while Language(language) picks
    // the texts. When that gives null the map stays empty, so every lookup returns empty and the
    // captions fall back to English.
    const int index = table.Resolve(language);
    // The map is held by a shared pointer captured in the returned lambda, so all copies of the
    // lookup share one table.
    auto captions = std::make_shared<std::map<std::string, std::u16string, std::less<>>>();
    if (const tkalba* lang = table.Language(language)) {
        for (const tforma& form : lang->forms) {
            // The pages are the main window's.
            if (Lower(form.name) != "form1") continue;
            for (const tkomponentas& c : form.components)
                captions->emplace(Lower(c.name), table.LanguageTextToWide(c.text, index));
        }
    }
    return [captions](std::string_view control) {
        const auto it = captions->find(Lower(control));
        return it == captions->end() ? std::u16string() : it->second;
    };
}

}  // namespace krd5::config
