// The update check against a web server the test starts on 127.0.0.1, and the start rules of
// the configurator's checks on a virtual clock. No other address is ever contacted.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>

#include "link/timer_service.h"
#include "local_http_server.h"
#include "update/update_check.h"
#include "update/update_checker.h"

namespace krd5::update {
namespace {

using namespace std::chrono_literals;
using testing::LocalHttpServer;

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "update_check_test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

template <typename Condition>
bool RunUntil(Condition done, std::chrono::milliseconds limit = 10000ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Reachability that never leaves the process: the ping host "up" is 127.0.0.2 and answers.
struct FakeReachability {
    std::optional<std::uint32_t> address = 0x7F000002;
    EchoResult echo = EchoResult::Reply;
    std::atomic<int> resolved{0}, echoed{0};
    Reachability Services() {
        return {[this](const QString&) {
                    ++resolved;
                    return address;
                },
                [this](std::uint32_t, std::chrono::milliseconds, const std::function<bool()>&) {
                    ++echoed;
                    return echo;
                }};
    }
};

class UpdateCheckTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.listening()); }
    CheckOptions Options() {
        CheckOptions o;
        o.hosts = {server.host(), QStringLiteral("ping.test")};
        o.reachability = reach.Services();
        o.transferTimeout = 2000ms;
        return o;
    }
    // One check through the worker thread, its result taken on this thread.
    CheckResult Check(const CheckOptions& options) {
        std::optional<CheckResult> result;
        QObject context;
        UpdateWorker::Start(options, &context, [&](const CheckResult& r) { result = r; });
        EXPECT_TRUE(RunUntil([&] { return result.has_value(); }, 15000ms));
        return result.value_or(CheckResult{});
    }

    QCoreApplication& app = App();  // before the server: its socket needs the event loop
    LocalHttpServer server;
    FakeReachability reach;
};

constexpr char kDescriptor[] =
    "KRD5LOADERVERSION=1.50\r\nKRD5LOADERLINK=http://x/l.exe\r\nFUTLINK=http://x/f.zip\r\n";

TEST_F(UpdateCheckTest, FetchesTheDescriptorFromTheFixedPath) {
    server.answer(200, kDescriptor);
    const CheckResult r = Check(Options());
    EXPECT_EQ(r.end, CheckEnd::Found) << r.detail.toStdString();
    EXPECT_EQ(r.httpStatus, 200);
    EXPECT_FALSE(r.echoSkipped);
    EXPECT_EQ(r.descriptor.loaderVersion, "1.50");
    EXPECT_EQ(r.descriptor.futLink, "http://x/f.zip");
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests()[0].startsWith("GET /updates/krd5updates.txt HTTP/1.1\r\n"))
        << server.requests()[0].toStdString();
    EXPECT_TRUE(server.requests()[0].contains(("Host: " + server.host()).toLatin1()));
    EXPECT_EQ(reach.resolved, 1);
    EXPECT_EQ(reach.echoed, 1);
}

TEST_F(UpdateCheckTest, TheBodyCountsWhateverTheStatusAndLineEnds) {
    struct Case {
        int status;
        QByteArray body;
        bool withLength;
        CheckEnd end;
    };
    const Case cases[] = {
        {404, "<html><body><h1>404 Not Found</h1></body></html>", true, CheckEnd::NoKnownKey},
        {404, kDescriptor, true, CheckEnd::Found},
        {500, "KRD5FIRMWAREVERSION=2.10\n", true, CheckEnd::Found},
        {200, "KRD5LOADERVERSION=1.50\nKRD5LOADERLINK=http://x\n", false, CheckEnd::Found},
        {200, "", true, CheckEnd::NoKnownKey},
        {200, "=\n=\r\n", true, CheckEnd::NoKnownKey},
        {200, QByteArray(60000, '\xA5'), true, CheckEnd::NoKnownKey},  // random-looking bytes
    };
    for (const Case& c : cases) {
        server.answer(c.status, c.body, c.withLength);
        const CheckResult r = Check(Options());
        EXPECT_EQ(r.end, c.end) << c.status << " " << c.body.left(40).toStdString();
        EXPECT_EQ(r.httpStatus, c.status);
    }
}

TEST_F(UpdateCheckTest, TransfersThatFailEndWithoutResult) {
    CheckOptions options = Options();
    options.transferTimeout = 500ms;

    // Larger than the limit, announced or not (one line of 1 MB).
    server.answer(200, "KRD5LOADERLINK=" + QByteArray(1 << 20, 'a'));
    CheckResult r = Check(options);
    EXPECT_EQ(r.end, CheckEnd::TransferFailed);
    EXPECT_TRUE(r.detail.contains("larger than 65536")) << r.detail.toStdString();
    server.answer(200, "KRD5LOADERLINK=" + QByteArray(70000, 'a'), false);
    EXPECT_EQ(Check(options).end, CheckEnd::TransferFailed);
    server.stream();
    EXPECT_EQ(Check(options).end, CheckEnd::TransferFailed);
    // Exactly at the limit is still read.
    server.answer(200, "FUTLINK=" + QByteArray(65536 - 8, 'a'));
    EXPECT_EQ(Check(options).end, CheckEnd::Found);

    // A server that accepts and never answers: the time-out ends the transfer.
    server.hang();
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(Check(options).end, CheckEnd::TransferFailed);
    EXPECT_LT(t.elapsed(), 5000);

    // Nobody listening: refused.
    server.close();
    r = Check(options);
    EXPECT_EQ(r.end, CheckEnd::TransferFailed);
    EXPECT_EQ(r.httpStatus, 0);
    EXPECT_FALSE(r.detail.isEmpty());
}

// Servers that never finish: one deadline for the whole transfer ends a server that is never
// quiet for long, and the limits on headers and body hold for a chunked body without end and for
// headers without end, long before the deadline.
TEST_F(UpdateCheckTest, ServersThatNeverFinishAreCutOff) {
    CheckOptions options = Options();
    options.transferTimeout = 1500ms;
    struct Case {
        const char* name;
        std::function<void()> mode;
        QString detail;
        qint64 atMost;  // ms
    };
    const Case cases[] = {
        {"one byte every 100 ms", [&] { server.trickle(100); }, "no complete answer within 1.5 s",
         4000},
        {"a chunked body without end", [&] { server.endlessChunks(); },
         "answer larger than 65536 bytes", 1000},
        {"headers without end", [&] { server.endlessHeaders(); }, "headers larger than 16384 bytes",
         1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.mode();
        QElapsedTimer t;
        t.start();
        const CheckResult r = Check(options);
        EXPECT_EQ(r.end, CheckEnd::TransferFailed);
        EXPECT_EQ(r.detail, c.detail);
        EXPECT_LT(t.elapsed(), c.atMost);
    }
    // What was read is bounded by the limits, not by what the server sent: it stops sending
    // once the check has gone (its socket fills up), after a few socket buffers.
    EXPECT_LT(server.sent(), qint64{64} << 20);
}

TEST_F(UpdateCheckTest, ReachabilityComesFirst) {
    server.answer(200, kDescriptor);
    struct Case {
        std::optional<std::uint32_t> address;
        EchoResult echo;
        CheckEnd end;
        bool skipped;
        int echoes;
    };
    const Case cases[] = {
        {std::nullopt, EchoResult::Reply, CheckEnd::NoAddress, false, 0},
        {0u, EchoResult::Reply, CheckEnd::NoAddress, false, 0},  // "0.0.0.0"
        {0x7F000002u, EchoResult::NoReply, CheckEnd::NoEchoReply, false, 1},
        {0x7F000002u, EchoResult::Refused, CheckEnd::Found, true, 1},
        {0x7F000002u, EchoResult::Reply, CheckEnd::Found, false, 1},
    };
    int requests = 0;
    for (const Case& c : cases) {
        reach.address = c.address;
        reach.echo = c.echo;
        reach.echoed = 0;
        const CheckResult r = Check(Options());
        EXPECT_EQ(r.end, c.end);
        EXPECT_EQ(r.echoSkipped, c.skipped);
        EXPECT_EQ(reach.echoed, c.echoes);
        if (c.end == CheckEnd::Found) ++requests;
        EXPECT_EQ(server.requests().size(), requests) << "only a reachable server is asked";
    }
    // No ping host: no reachability test.
    CheckOptions options = Options();
    options.hosts.pingHost.clear();
    reach.resolved = 0;
    EXPECT_EQ(Check(options).end, CheckEnd::Found);
    EXPECT_EQ(reach.resolved, 0);
    // No update host: nothing at all.
    options.hosts.updateHost.clear();
    EXPECT_EQ(Check(options).end, CheckEnd::NoUpdateHost);
    EXPECT_EQ(server.requests().size(), requests + 1);
}

TEST(DescriptorUrl, OnlyAPlainHostAndPort) {
    struct Case {
        const char* host;
        const char* url;  // nullptr: no check
    };
    const Case cases[] = {
        {"updates.test", "http://updates.test/updates/krd5updates.txt"},
        {"updates.test:8080", "http://updates.test:8080/updates/krd5updates.txt"},
        {"127.0.0.1:81", "http://127.0.0.1:81/updates/krd5updates.txt"},
        {"", nullptr},
        {"user:pw@updates.test", nullptr},
        {"updates.test/other", nullptr},
        {"updates.test?x=", nullptr},
        {"updates.test#x", nullptr},
        {"updates.test:port", nullptr},
        {"up dates.test", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> url = DescriptorUrl(QString::fromLatin1(c.host));
        if (c.url) {
            ASSERT_TRUE(url.has_value()) << c.host;
            EXPECT_EQ(url->toString().toStdString(), c.url);
        } else {
            EXPECT_FALSE(url.has_value()) << c.host << " " << url->toString().toStdString();
        }
    }
}

TEST(UpdateHosts, SettingsOverTheBuildDefaults) {
    std::map<QString, QString> ini;
    auto read = [&](const QString& key, const QString& def) {
        auto it = ini.find(key);
        return it == ini.end() ? def : it->second;
    };
    UpdateHosts h = ReadUpdateHosts(read);
    EXPECT_EQ(h.updateHost, DefaultUpdateHosts().updateHost);
    EXPECT_EQ(h.pingHost, DefaultUpdateHosts().pingHost);
    ini[QStringLiteral("UpdateHost")] = QStringLiteral(" updates.test:8080 ");
    ini[QStringLiteral("UpdatePingHost")] = QString();
    h = ReadUpdateHosts(read);
    EXPECT_EQ(h.updateHost, "updates.test:8080");
    EXPECT_EQ(h.pingHost, "");
}

TEST(SystemReachability, LoopbackNumbersAndOneRealEcho) {
    App();
    const Reachability r = SystemReachability();
    EXPECT_EQ(r.resolveIPv4(QStringLiteral("127.0.0.1")), std::optional<std::uint32_t>(0x7F000001));
    EXPECT_EQ(r.resolveIPv4(QStringLiteral("0.0.0.0")), std::optional<std::uint32_t>(0));
    // The loopback interface always answers; Refused only where no ICMP socket opens at all.
    const EchoResult echo = SendIcmpEcho(0x7F000001, 3000ms);
    EXPECT_NE(echo, EchoResult::NoReply);
    if (echo == EchoResult::Refused) GTEST_LOG_(INFO) << "ICMP sockets refused here";
    // Interrupted at once: no wait for the time-out.
    QElapsedTimer t;
    t.start();
    if (echo == EchoResult::Reply) {
        EXPECT_NE(SendIcmpEcho(0x7F000001, 3000ms, [] { return true; }), EchoResult::Reply);
    }
    EXPECT_LT(t.elapsed(), 1000);
}

// The configurator's start rules, with the worker against the local server.
class CheckerTest : public UpdateCheckTest {
  protected:
    void SetUp() override {
        UpdateCheckTest::SetUp();
        server.answer(200, kDescriptor);
    }
    std::unique_ptr<UpdateChecker> MakeChecker(bool autoUpdate) {
        UpdateCheckerServices s;
        s.timers = &clock;
        s.options = [this] { return Options(); };
        s.moduleFirmware = [this] { return firmware; };
        s.ownVersionText = " v.1.41";
        s.showUpdates = [this](const UpdateSections& sections) { shown.push_back(sections); };
        s.showNoUpdate = [this] { ++noUpdateBoxes; };
        return std::make_unique<UpdateChecker>(s, autoUpdate);
    }
    // Lets the 1 ms start timers fire and waits for every started check to end.
    void Settle(UpdateChecker& c) {
        clock.advance(1ms);
        EXPECT_TRUE(RunUntil([&] { return c.ChecksDone() == c.WorkersStarted(); }));
    }

    VirtualClock clock;
    std::optional<int> firmware = 150;
    std::vector<UpdateSections> shown;
    int noUpdateBoxes = 0;
};

TEST_F(CheckerTest, AutomaticCheckOncePerConnection) {
    auto c = MakeChecker(true);
    c->StartAutomaticUpdateCheck();
    EXPECT_EQ(c->WorkersStarted(), 0) << "the worker starts 1 ms later";
    Settle(*c);
    EXPECT_EQ(c->WorkersStarted(), 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].loaderLink, "http://x/l.exe");
    c->StartAutomaticUpdateCheck();  // a second read in the same connection
    Settle(*c);
    EXPECT_EQ(c->WorkersStarted(), 1);
    c->ModuleDisconnected();
    c->StartAutomaticUpdateCheck();
    Settle(*c);
    EXPECT_EQ(c->WorkersStarted(), 2);
    EXPECT_EQ(shown.size(), 2u);

    auto off = MakeChecker(false);
    off->StartAutomaticUpdateCheck();
    Settle(*off);
    EXPECT_EQ(off->WorkersStarted(), 0);
    EXPECT_FALSE(off->CheckStarted());
}

TEST_F(CheckerTest, ManualChecksAlwaysRunAndSuppressTheAutomaticOne) {
    auto c = MakeChecker(true);
    c->StartUpdateCheck();
    c->StartUpdateCheck();
    Settle(*c);
    EXPECT_EQ(c->WorkersStarted(), 2);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_TRUE(c->ManualMark()) << "kept while updates were shown";
    c->StartAutomaticUpdateCheck();
    Settle(*c);
    EXPECT_EQ(c->WorkersStarted(), 2);
}

TEST_F(CheckerTest, NoUpdateIsToldOnlyAfterAManualCheck) {
    server.answer(200, "KRD5LOADERVERSION=1.41\nKRD5LOADERLINK=http://x\n");
    auto c = MakeChecker(true);
    c->StartAutomaticUpdateCheck();
    Settle(*c);
    EXPECT_EQ(noUpdateBoxes, 0);
    c->StartUpdateCheck();
    Settle(*c);
    EXPECT_EQ(noUpdateBoxes, 1);
    EXPECT_FALSE(c->ManualMark());
    EXPECT_TRUE(shown.empty());
    // Firmware against the module: 150 and 1.60 offers the voice firmware alone.
    server.answer(200,
                  "KRD5FIRMWAREVERSION=1.60\nKRD5FIRMWARELINK=http://x/fw\n"
                  "KRD5FIRMWAREWITHVOICELINK=http://x/fwv\n");
    c->StartUpdateCheck();
    Settle(*c);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].moduleLink, "http://x/fwv");
    EXPECT_TRUE(shown[0].voiceNote);
    firmware.reset();  // without a module nothing is newer
    c->StartUpdateCheck();
    Settle(*c);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(noUpdateBoxes, 2);
}

TEST_F(CheckerTest, ChecksWithoutResultAreSilentAlsoWhenManual) {
    auto c = MakeChecker(true);
    server.answer(404, "<html>Not here</html>");
    c->StartUpdateCheck();
    Settle(*c);
    reach.echo = EchoResult::NoReply;
    c->StartUpdateCheck();
    Settle(*c);
    reach.echo = EchoResult::Reply;
    server.close();
    c->StartUpdateCheck();
    Settle(*c);
    EXPECT_EQ(c->ChecksDone(), 3);
    EXPECT_EQ(noUpdateBoxes, 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(c->ManualMark());
}

// The configurator's checks run on the same worker: a server that never finishes its answer
// ends them too, silently, within the transfer's deadline.
TEST_F(CheckerTest, ServersThatNeverFinishEndTheChecksSilently) {
    auto c = MakeChecker(true);
    const std::function<void()> modes[] = {[&] { server.trickle(100); },
                                           [&] { server.endlessChunks(); },
                                           [&] { server.endlessHeaders(); }};
    for (const auto& mode : modes) {
        mode();
        c->StartUpdateCheck();
        Settle(*c);
    }
    EXPECT_EQ(c->ChecksDone(), 3);
    EXPECT_EQ(noUpdateBoxes, 0);
    EXPECT_TRUE(shown.empty());
}

TEST_F(CheckerTest, DestroyingTheCheckerStopsAHangingWorker) {
    server.hang();
    auto c = MakeChecker(true);
    c->StartUpdateCheck();
    clock.advance(1ms);
    EXPECT_TRUE(RunUntil([&] { return server.requests().size() == 1; }));
    QElapsedTimer t;
    t.start();
    c.reset();
    EXPECT_LT(t.elapsed(), 1500);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace krd5::update
