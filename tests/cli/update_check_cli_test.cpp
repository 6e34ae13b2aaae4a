// krd5 update-check against a web server the test starts on 127.0.0.1 and the simulated module.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include "local_http_server.h"
#include "test_app.h"

namespace {

using krd5::update::testing::LocalHttpServer;

struct Outcome {
    int exitCode = -1;
    std::string out, err;
};

// Runs krd5 while this thread's event loop keeps serving the test's web server; its standard
// output into `output` when one is given.
Outcome Krd5(const QStringList& args, const QString& output = {}) {
    // The test's web server runs on this thread, so waitForFinished alone would stop it from
    // answering. The loop instead handles events in 20 ms slices and polls the process for 5 ms
    // each time, for up to 60 s.
    QProcess p;
    if (!output.isEmpty()) p.setStandardOutputFile(output);
    p.start(QStringLiteral(KRD5_CLI_BINARY), args);
    p.closeWriteChannel();
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        p.waitForFinished(5);
    }
    // A process still running after 60 s fails the test; its exit code is then taken as it stands.
    EXPECT_EQ(p.state(), QProcess::NotRunning) << args.join(' ').toStdString();
    Outcome r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

// The lines end in CRLF, and both a plain firmware link and a voice firmware link are given.
constexpr char kDescriptor[] =
    "KRD5LOADERVERSION=1.50\r\nKRD5LOADERLINK=http://downloads.test/loader.exe\r\n"
    "KRD5FIRMWAREVERSION=1.60\r\nKRD5FIRMWARELINK=http://downloads.test/fw.bin\r\n"
    "KRD5FIRMWAREWITHVOICELINK=http://downloads.test/fwv.bin\r\n"
    "FUTLINK=http://downloads.test/fut.zip\r\n";

class UpdateCheckCli : public ::testing::Test {
  protected:
    // Every run is quiet, sends its update request to the local server, and gets an empty ping
    // host. Some tests append another --ping-host or --update-host to override these.
    QStringList Args(const QString& simulator) const {
        return {QStringLiteral("update-check"),
                QStringLiteral("--quiet"),
                simulator,
                QStringLiteral("--update-host"),
                server.host(),
                QStringLiteral("--ping-host=")};
    }
    // Declared before server, so the QCoreApplication exists before the server is constructed.
    QCoreApplication& app = krd5::cli::test::App();
    LocalHttpServer server;
};

TEST_F(UpdateCheckCli, PrintsTheUpdatesForTheSimulatedModule) {
    server.answer(200, kDescriptor);
    // Module firmware 150m counts as older than 1.60, so the voice firmware link is listed along
    // with the voice message note and the tool's link.
    Outcome r = Krd5(Args(QStringLiteral("--simulator=150m")));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "KRD5 Loader 1.50: http://downloads.test/loader.exe\n"
              "KRD5 Module firmware 1.60: http://downloads.test/fwv.bin\n"
              "Update file contains English voice messages used in call conversations with a "
              "module. Contact your distributor if you prefer voice messages in other language.\n"
              "Firmware Upgrade Tool: http://downloads.test/fut.zip\n");
    // Exactly one request is made, a GET for /updates/krd5updates.txt.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests()[0].startsWith("GET /updates/krd5updates.txt "));

    // An LF-only descriptor with only firmware. 210 equals 2.10, so nothing newer is found. 200 is
    // older and gets the plain link, since this descriptor has no voice link.
    server.answer(200, "KRD5FIRMWAREVERSION=2.10\nKRD5FIRMWARELINK=http://downloads.test/fw\n");
    r = Krd5(Args(QStringLiteral("--simulator=210")));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "No newer version was found.\n");  // phrase 411 of the shipped English
    r = Krd5(Args(QStringLiteral("--simulator=200")));
    EXPECT_EQ(r.out, "KRD5 Module firmware 2.10: http://downloads.test/fw\n");
}

// The lines found are lost on a full output: the check fails.
TEST_F(UpdateCheckCli, AFullOutputFailsTheCheck) {
    server.answer(200, kDescriptor);
    // Standard output goes to /dev/full, so writing the found lines fails. The run must exit 1
    // with exactly this one error line.
    const Outcome r = Krd5(Args(QStringLiteral("--simulator=150m")), QStringLiteral("/dev/full"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "krd5: standard output cannot be written (No space left on device); the output is "
              "incomplete\n");
}

// A server that never stops sending is cut off by the one deadline of the transfer.
TEST_F(UpdateCheckCli, ASlowServerEndsTheCheckInTime) {
    // The server keeps sending and never finishes. The error names a 10 s limit, and the run must
    // end within 20 s of wall time.
    server.trickle(200);
    QElapsedTimer t;
    t.start();
    const Outcome r = Krd5(Args(QStringLiteral("--simulator")));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no complete answer within 10 s"), std::string::npos) << r.err;
    EXPECT_LT(t.elapsed(), 20000);
}

TEST_F(UpdateCheckCli, ChecksWithoutResultSayWhyAndFail) {
    // A 404 page is not taken as a descriptor, and nothing goes to standard output.
    server.answer(404, "<html><body>Not Found</body></html>");
    Outcome r = Krd5(Args(QStringLiteral("--simulator")));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("(HTTP 404) is no update descriptor"), std::string::npos) << r.err;

    r = Krd5(Args(QStringLiteral("--simulator")) << QStringLiteral("--ping-host=0.0.0.0"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no IPv4 address"), std::string::npos) << r.err;

    r = Krd5(Args(QStringLiteral("--simulator")) << QStringLiteral("--update-host="));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no usable update host"), std::string::npos) << r.err;

    // With the server closed, the transfer fails, and the failure is reported on a single error
    // line.
    server.close();
    r = Krd5(Args(QStringLiteral("--simulator")));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("could not be fetched"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

    // --update-host is a usage error on the info command, so the exit code is 2.
    r = Krd5({QStringLiteral("info"), QStringLiteral("--update-host"), QStringLiteral("x")});
    EXPECT_EQ(r.exitCode, 2);
}

}  // namespace
