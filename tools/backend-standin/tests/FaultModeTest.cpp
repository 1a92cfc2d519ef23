#include "StandinTestSupport.h"
#include "TestPaths.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkRequest>
#include <QProcess>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::endpoint;
using testing::HttpClient;
using testing::Response;
using testing::startStandin;

constexpr char kStatusPath[] = "/api/panels/market-status";
constexpr int kDelayMs = 400;

// Only the parser's verdict counts and the parsed document is dropped. An empty body is a parse
// error too, which is why the "empty" mode below expects false here.
bool parsesAsJson(const QByteArray& body)
{
    QJsonParseError error;
    QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError;
}

class FaultModeTest : public ::testing::Test {
protected:
    FaultModeTest() : standin(startStandin(loggedOptions())) {}

    StandinOptions loggedOptions()
    {
        StandinOptions options;
        // The lambda keeps a pointer to the fixture, so the server must not outlive it. The
        // standin member gives it that lifetime.
        options.logLine = [this](const QString& line) { logLines.append(line); };
        return options;
    }

    Response get(const QString& pathAndQuery) { return http.get(endpoint(*standin, pathAndQuery)); }

    // Sends methods other than the plain GET of HttpClient::get. Parameters travel in the query,
    // as no body is sent. The call blocks until the reply finishes, then copies status and body
    // out of it.
    Response send(const QByteArray& method, const QString& pathAndQuery)
    {
        QNetworkRequest request(endpoint(*standin, pathAndQuery));
        request.setTransferTimeout(testing::kWaitMs);
        QNetworkReply* reply = http.manager().sendCustomRequest(request, method);
        testing::waitFor([reply] { return reply->isFinished(); });
        Response response;
        // Without an HTTP answer the attribute is an invalid QVariant and toInt() gives 0, which
        // matches none of the statuses the tests expect.
        response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        response.body = reply->readAll();
        // The manager leaves deletion of a reply to its caller. deleteLater() puts it off to the
        // event loop, after any signal handling still in progress.
        reply->deleteLater();
        return response;
    }

    // The order of these members matters: logLines is built before standin, whose initialiser
    // hands out a callback that appends to it, and is destroyed after it.
    QStringList logLines;
    std::unique_ptr<BackendStandin> standin;
    HttpClient http;
};

TEST_F(FaultModeTest, EachModeAnswersThePathWhateverItsQueryAndLeavesOtherPathsAlone)
{
    // One row per mode with the answer it must produce. "malformed" and "empty" both give 200 and
    // fail to parse, so emptyBody is what tells them apart. A null errorText skips the check of
    // the error member.
    struct Case {
        const char* mode;
        int status;
        bool jsonBody;
        bool emptyBody;
        const char* errorText;
    };
    const Case cases[] = {
        {"500", 500, true, false, "fault 500 set for /api/panels/market-status"},
        {"401", 401, true, false, "Invalid or expired token"},
        {"503", 503, true, false, "fault 503 set for /api/panels/market-status"},
        {"malformed", 200, false, false, nullptr},
        {"empty", 200, false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        QString problem;
        const std::optional<Fault> fault = parseFault(QString::fromLatin1(c.mode), &problem);
        // Must be an ASSERT, as the next line dereferences the optional.
        ASSERT_TRUE(fault) << problem.toStdString();
        // The same server serves every pass, and nothing is cleared in between: setting a fault on
        // a path replaces the one already there.
        standin->setFault(QString::fromLatin1(kStatusPath), *fault);

        // The fault was set on the bare path, so the added query shows that matching ignores it.
        const Response answer = get(QStringLiteral("/api/panels/market-status?anything=1"));
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body.isEmpty(), c.emptyBody);
        EXPECT_EQ(parsesAsJson(answer.body), c.jsonBody) << answer.body.toStdString();
        if (c.errorText) {
            EXPECT_EQ(answer.json().value(QStringLiteral("error")).toString(), QString::fromLatin1(c.errorText));
        }
        EXPECT_EQ(get(QStringLiteral("/api/news")).status, 200);
    }
    standin->clearFault(QString::fromLatin1(kStatusPath));
    const Response restored = get(QString::fromLatin1(kStatusPath));
    EXPECT_EQ(restored.status, 200);
    // Status 200 alone would also fit the malformed and empty modes. The member shows that the
    // usual answer is back.
    EXPECT_TRUE(restored.json().contains(QStringLiteral("state")));
}

TEST_F(FaultModeTest, ADelayGivesTheUsualAnswerLate)
{
    // Taken before the fault is set, as the reference for the late answer.
    const Response prompt = get(QString::fromLatin1(kStatusPath));
    standin->setFault(QString::fromLatin1(kStatusPath), {Fault::Kind::Delay, 0, kDelayMs});

    QElapsedTimer timer;
    timer.start();
    const Response late = get(QString::fromLatin1(kStatusPath));
    // Only a lower bound is checked, so a slow machine cannot fail the test.
    EXPECT_GE(timer.elapsed(), kDelayMs);
    EXPECT_EQ(late.status, 200);
    EXPECT_EQ(late.json().keys(), prompt.json().keys());
}

TEST_F(FaultModeTest, TheControlPathSetsListsAndClearsFaults)
{
    const Response set = send("POST", QStringLiteral("/__standin/faults?path=/api/news&mode=500"));
    EXPECT_EQ(set.status, 200);
    EXPECT_EQ(send("POST", QStringLiteral("/__standin/faults?path=/api/panels/halts&mode=delay:50")).status, 200);
    EXPECT_EQ(get(QStringLiteral("/api/news")).status, 500);

    const QJsonArray listed = get(QStringLiteral("/__standin/faults")).json().value(QStringLiteral("faults")).toArray();
    // Stops the test before the indexing below if an entry is missing. The expected order,
    // /api/news first, is both the order of setting and the alphabetical one.
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].toObject().value(QStringLiteral("path")).toString(), QStringLiteral("/api/news"));
    EXPECT_EQ(listed[0].toObject().value(QStringLiteral("mode")).toString(), QStringLiteral("500"));
    EXPECT_EQ(listed[1].toObject().value(QStringLiteral("mode")).toString(), QStringLiteral("delay:50"));

    // With a path, DELETE removes that one fault and leaves the delay on the other path, hence a
    // size of 1. Without a path it removes them all.
    EXPECT_EQ(send("DELETE", QStringLiteral("/__standin/faults?path=/api/news")).status, 204);
    EXPECT_EQ(get(QStringLiteral("/api/news")).status, 200);
    EXPECT_EQ(standin->currentFaults().size(), 1);
    EXPECT_EQ(send("DELETE", QStringLiteral("/__standin/faults")).status, 204);
    EXPECT_TRUE(standin->currentFaults().isEmpty());
}

TEST_F(FaultModeTest, TheControlPathRefusesModesItDoesNotKnow)
{
    // In turn: an unknown word, a status that is no fault mode, a path without its leading slash,
    // a negative delay, and no path at all.
    for (const char* query : {"path=/api/news&mode=teapot", "path=/api/news&mode=200", "path=api/news&mode=500",
                              "path=/api/news&mode=delay:-5", "mode=500"}) {
        SCOPED_TRACE(query);
        const Response refused = send("POST", QStringLiteral("/__standin/faults?") + QString::fromLatin1(query));
        EXPECT_EQ(refused.status, 400);
        EXPECT_FALSE(refused.json().value(QStringLiteral("error")).toString().isEmpty());
    }
    // A refused request must leave nothing behind, not even for the well-formed path it named.
    EXPECT_TRUE(standin->currentFaults().isEmpty());
    EXPECT_EQ(get(QStringLiteral("/api/news")).status, 200);
}

TEST_F(FaultModeTest, AnUnknownPathGetsAJsonNotFoundAndALogLineNamingIt)
{
    const Response missing = get(QStringLiteral("/api/panels/no-such-series?symbol=ES"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.json().value(QStringLiteral("error")).toString().isEmpty());
    ASSERT_EQ(logLines.size(), 1);
    EXPECT_EQ(logLines[0],
              QStringLiteral("veltrane-backend-standin: unanswered GET /api/panels/no-such-series?symbol=ES -> 404"));

    // An answered request logs nothing, so the count stays at the one line from the 404.
    EXPECT_EQ(get(QString::fromLatin1(kStatusPath)).status, 200);
    EXPECT_EQ(logLines.size(), 1);
}

TEST(FaultModeStartTest, AnAddressOtherThanLoopbackIsRefused)
{
    // Two wildcard addresses, IPv4 and IPv6, and one ordinary address. Construction accepts them;
    // the refusal comes from start(), which leaves its reason in errorString().
    for (const char* address : {"0.0.0.0", "192.0.2.7", "::"}) {
        SCOPED_TRACE(address);
        StandinOptions options;
        options.address = QHostAddress(QString::fromLatin1(address));
        BackendStandin standin(options);
        EXPECT_FALSE(standin.start());
        EXPECT_TRUE(standin.errorString().contains(QStringLiteral("loopback only"))) << standin.errorString().toStdString();
    }
}

// The program itself: its --fault and --host options.
class FaultModeProgramTest : public ::testing::Test {
protected:
    // Ends a program that is still serving, as after the command-line fault test, and waits for it
    // to exit before the QProcess member is destroyed.
    ~FaultModeProgramTest() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(testing::kWaitMs);
        }
    }

    // A failed ASSERT here leaves only this helper, not the test that called it.
    void start(const QStringList& arguments)
    {
        program.start(testing_support::besideTestProgram(VELTRANE_STANDIN_EXE), arguments);
        ASSERT_TRUE(program.waitForStarted(testing::kWaitMs));
    }

    QProcess program;
};

TEST_F(FaultModeProgramTest, FaultsFromTheCommandLineAnswerFromTheStart)
{
    // Port 0 lets the system pick a free port, so the real one has to be read from the program's
    // output.
    start({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--fault"), QStringLiteral("/api/news=500"),
           QStringLiteral("--fault"), QStringLiteral("/api/panels/halts=empty")});
    QByteArray line;
    // Output can arrive in pieces, so they are gathered until a whole line is there.
    testing::waitFor([&] {
        line += program.readAllStandardOutput();
        return line.contains('\n');
    });
    const QByteArray marker = "http=";
    const qsizetype at = line.indexOf(marker);
    ASSERT_GE(at, 0) << line.toStdString();
    // The base address runs from the marker to the next space; trimmed() drops the line end when
    // nothing follows it.
    const QString base = QString::fromUtf8(line.mid(at + marker.size()).split(' ').first().trimmed());

    HttpClient http;
    EXPECT_EQ(http.get(QUrl(base + QStringLiteral("/api/news"))).status, 500);
    const Response empty = http.get(QUrl(base + QStringLiteral("/api/panels/halts")));
    EXPECT_EQ(empty.status, 200);
    EXPECT_TRUE(empty.body.isEmpty());
    EXPECT_EQ(http.get(QUrl(base + QString::fromLatin1(kStatusPath))).status, 200);
}

TEST_F(FaultModeProgramTest, BadHostsAndFaultsStopTheProgramWithAReason)
{
    const QList<QStringList> refusals = {
        {QStringLiteral("--host"), QStringLiteral("0.0.0.0")},
        {QStringLiteral("--host"), QStringLiteral("192.0.2.7")},
        {QStringLiteral("--fault"), QStringLiteral("/api/news=sometimes")},
        {QStringLiteral("--fault"), QStringLiteral("news=500")},
    };
    for (const QStringList& arguments : refusals) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        start(arguments);
        // The next pass reuses the same QProcess, which can start again only once the previous run
        // has ended.
        ASSERT_TRUE(program.waitForFinished(testing::kWaitMs));
        EXPECT_EQ(program.exitCode(), 2);
        EXPECT_TRUE(program.readAllStandardError().contains("veltrane-backend-standin: --"));
    }
}

}  // namespace
}  // namespace veltrane::standin
