// Replay tests: one QApplication, tapes made to order, and the backend stand-in on a free
// loopback port with the terminal pointed at it.
#pragma once

#include "replay/ReplayFeed.h"

#include "IsolatedHomeFixture.h"
#include "journal/tests/JournalTestSupport.h"
#include "LogTestSupport.h"
#include "services/BackendAddress.h"
#include "services/ReplyBodyCap.h"

#include "BackendStandin.h"
#include "StandinOnLoopback.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace veltrane::testing_support {

inline QApplication& replayTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "replay-tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the process is ending anyway.
    static QApplication* app = new QApplication(argc, argv);
    // A drill film opens the journal: once per process, in a folder that outlives every test's
    // home, so that no later test's writer finds its database gone with an earlier home.
    journalTestDb();
    return *app;
}

// Answers each modal window that opens with `answer`, once per window.
class ModalDriver : public QObject {
public:
    explicit ModalDriver(std::function<void(QWidget*)> answer) : answer_(std::move(answer))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != last_) {
                last_ = modal;
                answer_(modal);
            }
        });
        timer_.start();
    }

private:
    std::function<void(QWidget*)> answer_;
    QTimer timer_;
    QPointer<QWidget> last_;
};

// Processes events until the predicate holds or the time is up.
inline bool replayWaitFor(const std::function<bool()>& predicate, int timeoutMs = 10'000)
{
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct ReplayTapePrint {
    qint64 tUs;
    double price;
    double size;
    bool isBuy;
};

inline QByteArray replayTapeDocument(qint64 fromMs, qint64 toMs, const QList<ReplayTapePrint>& prints)
{
    QJsonArray ticks;
    for (const ReplayTapePrint& print : prints)
        ticks.append(QJsonObject{{QStringLiteral("t"), double(print.tUs)},
                                 {QStringLiteral("p"), print.price},
                                 {QStringLiteral("s"), print.size},
                                 {QStringLiteral("side"), print.isBuy ? QStringLiteral("b") : QStringLiteral("s")}});
    return QJsonDocument(QJsonObject{{QStringLiteral("from"), double(fromMs)},
                                     {QStringLiteral("to"), double(toMs)},
                                     {QStringLiteral("ticks"), ticks}})
        .toJson(QJsonDocument::Compact);
}

// A JSON answer that reads the same as `object` but runs past the reply cap: white space
// follows the document.
inline standin::HttpReply replayOversizedReply(const QJsonObject& object)
{
    standin::HttpReply reply = standin::HttpReply::json(200, object);
    reply.body.append(QByteArray(kTapeReplyCap + 1 - reply.body.size(), ' '));
    return reply;
}

// `count` prints `stepUs` apart from `startUs`, prices walking by a quarter.
inline QList<ReplayTapePrint> replayEvenPrints(qint64 startUs, int count, qint64 stepUs)
{
    QList<ReplayTapePrint> prints;
    for (int i = 0; i < count; ++i)
        prints.append({startUs + i * stepUs, 5000.0 + 0.25 * (i % 7), double(1 + i % 4), i % 3 != 0});
    return prints;
}

// The tape of the acceptance list: 200 prints 20 ms apart inside 1781099999950..1781100004030.
inline constexpr qint64 kReplayTapeFromMs = 1781099999950;
inline constexpr qint64 kReplayTapeToMs = 1781100004030;
inline QByteArray replayTwoHundredPrintTape()
{
    return replayTapeDocument(kReplayTapeFromMs, kReplayTapeToMs, replayEvenPrints(1781100000000000, 200, 20'000));
}

// Everything a feed emitted, in order.
struct ReplayFeedLog {
    explicit ReplayFeedLog(ReplayFeed& feed)
    {
        QObject::connect(&feed, &ReplayFeed::tick, &feed,
                         [this](const QString&, double price, double, bool, qint64 tMs) { prints.append({tMs, price}); });
        QObject::connect(&feed, &ReplayFeed::progress, &feed,
                         [this](qint64 tMs, qint64, qint64) { progress.append(tMs); });
        QObject::connect(&feed, &ReplayFeed::error, &feed, [this](const QString& message) { errors.append(message); });
        QObject::connect(&feed, &ReplayFeed::loaded, &feed, [this](int count, bool) { loadedCounts.append(count); });
        QObject::connect(&feed, &ReplayFeed::depthLoaded, &feed,
                         [this](int count, bool) { depthLoadedCounts.append(count); });
        QObject::connect(&feed, &ReplayFeed::depthSnapshot, &feed,
                         [this](const QString&, const QJsonObject&, qint64 tMs) { snapshotTimes.append(tMs); });
        QObject::connect(&feed, &ReplayFeed::finished, &feed, [this] { ++finishedCount; });
    }
    QList<QPair<qint64, double>> prints;
    QList<qint64> progress;
    QStringList errors;
    QList<int> loadedCounts;
    QList<int> depthLoadedCounts;
    QList<qint64> snapshotTimes;
    int finishedCount = 0;
};

// The stand-in with a pinned clock two hours after `kStandinStartMs`, so that every
// window asked for lies in its past; a home of the test's own with the logger open.
class ReplayStandinTest : public IsolatedHomeFixture, protected StandinOnLoopback {
protected:
    // Tuesday 2024-07-02, 09:30 in New York: the windows asked for lie in the futures' session.
    static constexpr qint64 kStandinStartMs = 1'719'927'000'000;

    ReplayStandinTest() { replayTestApp(); }
    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        standin::StandinOptions options;
        options.printsPerSecond = 4.0;
        options.clockMs = [this] { return nowMs; };
        ASSERT_TRUE(startStandin(options));
        signIn(QString());
    }
    void TearDown() override
    {
        signOut();
        IsolatedHomeFixture::TearDown();
        // Its clock reads this fixture.
        stopStandin();
    }

    QList<standin::HttpRequest> requests(const char* path) { return requestsTo(QLatin1String(path)); }

    qint64 nowMs = kStandinStartMs + 2 * 3'600'000;
};

} // namespace veltrane::testing_support
