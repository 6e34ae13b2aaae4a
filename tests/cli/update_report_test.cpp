// The lines krd5 update-check prints for a check's result.
#include <gtest/gtest.h>

#include "cli/update_report.h"

namespace krd5::cli {
namespace {

using update::CheckEnd;
using update::CheckResult;

// A finished check as the fetch would give it: status 200 and the parsed body.
CheckResult Found(const std::string& body) {
    CheckResult r;
    r.end = CheckEnd::Found;
    r.httpStatus = 200;
    r.descriptor = update::ParseUpdateDescriptor(body);
    return r;
}

TEST(UpdateReport, OneLinePerUpdateFound) {
    const std::string body =
        "KRD5LOADERVERSION=1.50\nKRD5LOADERLINK=http://x/l.exe\n"
        "KRD5FIRMWAREVERSION=1.60\nKRD5FIRMWARELINK=http://x/fw\n"
        "KRD5FIRMWAREWITHVOICELINK=http://x/fwv\nFUTLINK=http://x/fut\n";
    struct Case {
        std::optional<int> firmware;
        std::vector<std::string> lines;
    };
    // With no module firmware known, only the loader line is printed, since loader 1.50 is newer
    // than " v.1.41". With 150, firmware 1.60 is listed with the voice link, the note and the tool
    // link. With 95, only the loader line is printed again.
    const Case cases[] = {
        {std::nullopt, {"KRD5 Loader 1.50: http://x/l.exe"}},
        {150,
         {"KRD5 Loader 1.50: http://x/l.exe", "KRD5 Module firmware 1.60: http://x/fwv",
          "Update file contains English voice messages used in call conversations with a "
          "module. Contact your distributor if you prefer voice messages in other language.",
          "Firmware Upgrade Tool: http://x/fut"}},
        {95, {"KRD5 Loader 1.50: http://x/l.exe"}},
    };
    for (const Case& c : cases) {
        const UpdateReport r = ReportUpdateCheck(Found(body), " v.1.41", c.firmware, "No update");
        EXPECT_EQ(r.lines, c.lines);
        EXPECT_TRUE(r.failure.empty());
    }
    // Firmware 200 against 2.10: newer, so it is listed. The descriptor has no voice link, so the
    // plain link and no note are given.
    const UpdateReport firmwareOnly = ReportUpdateCheck(
        Found("KRD5FIRMWAREVERSION=2.10\nKRD5FIRMWARELINK=http://x/fw\n"), " v.1.41", 200, "");
    EXPECT_EQ(firmwareOnly.lines,
              (std::vector<std::string>{"KRD5 Module firmware 2.10: http://x/fw"}));
}

TEST(UpdateReport, NothingNewerOrNoResult) {
    // When nothing is listed, the no-update text passed in becomes the one line, and there is no
    // failure.
    const UpdateReport none =
        ReportUpdateCheck(Found("KRD5LOADERVERSION=1.5\nKRD5LOADERLINK=http://x\n"), " v.1.41",
                          std::nullopt, "No newer version was found.");
    EXPECT_EQ(none.lines, (std::vector<std::string>{"No newer version was found."}));
    EXPECT_TRUE(none.failure.empty());

    // Each of these endings gives no lines and a one-line failure text.
    for (CheckEnd end : {CheckEnd::NoUpdateHost, CheckEnd::NoAddress, CheckEnd::NoEchoReply,
                         CheckEnd::TransferFailed, CheckEnd::NoKnownKey}) {
        CheckResult r;
        r.end = end;
        r.detail = QStringLiteral("Connection refused");
        const UpdateReport report = ReportUpdateCheck(r, " v.1.41", 150, "No update");
        EXPECT_TRUE(report.lines.empty());
        EXPECT_FALSE(report.failure.empty());
        EXPECT_EQ(report.failure.find('\n'), std::string::npos);
    }
    CheckResult refused;
    refused.end = CheckEnd::TransferFailed;
    refused.detail = QStringLiteral("Connection refused");
    // The check's detail is part of the failure text, even when the version and no-update text are
    // empty.
    EXPECT_NE(ReportUpdateCheck(refused, "", {}, "").failure.find("Connection refused"),
              std::string::npos);
}

TEST(UpdateReport, ServerTextsCannotDriveTheTerminal) {
    const UpdateReport r = ReportUpdateCheck(
        Found("KRD5LOADERVERSION=9.99\x1b[2J\nKRD5LOADERLINK=http://x/\x1b]0;title\x07\r\n"),
        " v.1.41", std::nullopt, "");
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0], "KRD5 Loader 9.99?[2J: http://x/?]0;title?");
}

}  // namespace
}  // namespace krd5::cli
