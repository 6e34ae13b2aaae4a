// The provisioning record: one JSON object a line, whole lines only.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "cli/provision_record.h"

namespace krd5::cli {
namespace {

// An entry with every field set, including a reason and one differing record. verified is left
// unset, and FormatProvisionEntry gives it the result "failed".
ProvisionEntry Failed() {
    ProvisionEntry e;
    e.time = "2026-12-18T03:00:00Z";
    e.station = "1-2.3";
    e.serial = "KRD5000123";
    e.firmware = "150m";
    e.templateName = "site \"A\".mpf";
    e.templateSha256 = std::string(64, 'a');
    e.reason = "Verification failed: 1 of 412 written records read back differently";
    e.records = 412;
    e.differed = {"APN (01)"};
    return e;
}

TEST(ProvisionRecord, AnEntryIsOneLineOfJsonWithEveryField) {
    const std::string line = FormatProvisionEntry(Failed());
    // An entry must not contain a newline, since the record file holds one object per line.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    QJsonParseError error{};
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
    EXPECT_EQ(o["time"].toString(), "2026-12-18T03:00:00Z");
    EXPECT_EQ(o["station"].toString(), "1-2.3");
    EXPECT_EQ(o["serial"].toString(), "KRD5000123");
    EXPECT_EQ(o["firmware"].toString(), "150m");
    // The quotes in the template name must survive JSON escaping.
    EXPECT_EQ(o["template"].toString(), "site \"A\".mpf");
    EXPECT_EQ(o["template_sha256"].toString().size(), 64);
    EXPECT_EQ(o["result"].toString(), "failed");
    EXPECT_EQ(o["reason"].toString().toStdString(), Failed().reason);
    EXPECT_EQ(o["records"].toInt(), 412);
    EXPECT_EQ(o["differed"].toArray(), QJsonArray({"APN (01)"}));

    // A verified entry with no reason or differences: "reason" is left out entirely, while
    // "differed" is still written as an empty array.
    ProvisionEntry ok = Failed();
    ok.verified = true;
    ok.reason.clear();
    ok.differed.clear();
    const QJsonObject v =
        QJsonDocument::fromJson(QByteArray::fromStdString(FormatProvisionEntry(ok))).object();
    EXPECT_EQ(v["result"].toString(), "written and verified");
    EXPECT_FALSE(v.contains("reason"));
    EXPECT_TRUE(v["differed"].toArray().isEmpty());
}

// A line a crash cut short stays alone on its line; the entries after it are whole lines.
TEST(ProvisionRecord, AppendsWholeLinesAfterWhatIsThere) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("r.jsonl").toStdString();
    // Two starting states: an empty file, and one ending in an entry cut short with no newline.
    for (const QByteArray& before : {QByteArray(), QByteArray("{\"time\":\"cut sh")}) {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(before);
        f.close();
        {
            ProvisionRecord record;
            std::string error;
            ASSERT_TRUE(record.Open(path, error)) << error;
            ASSERT_TRUE(record.Append(Failed(), error)) << error;
            ASSERT_TRUE(record.Append(Failed(), error)) << error;
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = f.readAll().split('\n');
        // split leaves an empty last element only when the file ends with a newline.
        ASSERT_EQ(lines.takeLast(), QByteArray());  // ends with its newline
        if (!before.isEmpty()) {
            // The cut text stays alone on its own line, so Append must have started a new line
            // before the first entry.
            EXPECT_EQ(lines.takeFirst(), before);
        }
        ASSERT_EQ(lines.size(), 2) << before.toStdString();
        for (const QByteArray& line : lines)
            EXPECT_EQ(line.toStdString(), FormatProvisionEntry(Failed()));
    }
}

TEST(ProvisionRecord, AFileThatCannotBeAppendedToIsRefusedWithItsName) {
    QTemporaryDir dir;
    // A folder, and a file in a folder that does not exist: Open must fail for both, with an error
    // that starts with the path and ": ".
    for (const QString& bad : {dir.path(), dir.filePath("missing/r.jsonl")}) {
        ProvisionRecord record;
        std::string error;
        EXPECT_FALSE(record.Open(bad.toStdString(), error));
        EXPECT_EQ(error.rfind(bad.toStdString() + ": ", 0), 0u) << error;
    }
}

}  // namespace
}  // namespace krd5::cli
