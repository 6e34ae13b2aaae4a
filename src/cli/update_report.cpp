/*
 * Builds what krd5 update-check prints for one check result. A check that ended without a result
 * gives only the failure line. Otherwise there is one line per offered download and the voice
 * note, or the no-update phrase when nothing is offered, with every server-given text passed
 * through Shown.
 */
#include "cli/update_report.h"

namespace krd5::cli {

namespace {

std::string Shown(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        // C0 controls and DEL become '?'; bytes above 0x7F pass through unchanged.
        if (b < 0x20 || b == 0x7F) c = '?';
    }
    return out;
}

}  // namespace

UpdateReport ReportUpdateCheck(const update::CheckResult& result, std::string_view ownVersionText,
                               std::optional<int> firmware, const std::string& noUpdateText) {
    UpdateReport report;
    if (result.end != update::CheckEnd::Found) {
        report.failure = update::DescribeCheckEnd(result).toStdString();
        return report;
    }
    const update::UpdateDescriptor& d = result.descriptor;
    const update::UpdateOffers offers = update::DecideUpdates(d, ownVersionText, firmware);
    const update::UpdateSections s = update::SectionsFor(d, offers);
    if (!s.loaderLink.empty())
        report.lines.push_back("KRD5 Loader " + Shown(d.loaderVersion) + ": " +
                               Shown(s.loaderLink));
    if (!s.moduleLink.empty())
        report.lines.push_back("KRD5 Module firmware " + Shown(d.firmwareVersion) + ": " +
                               Shown(s.moduleLink));
    if (s.voiceNote) report.lines.emplace_back(update::kVoiceNote);
    if (!s.futLink.empty()) report.lines.push_back("Firmware Upgrade Tool: " + Shown(s.futLink));
    // Reached only when SectionsFor offered nothing.
    if (report.lines.empty()) report.lines.push_back(noUpdateText);
    return report;
}

}  // namespace krd5::cli
