/*
 * Checks how EventDispatcher turns engine callbacks into Qt signals. An event enters through
 * engineCallback, raised by a real engine call or by raise(), is posted to the dispatcher's
 * thread, and becomes a signal only when deliverPosted() runs; SignalLog then records it. The
 * registration behind the callback is shared by the whole process: the newest dispatcher receives,
 * and destroying it leaves no receiver. The tests therefore watch for the second-instance warning,
 * and the fixtures drain the queue before the next test starts.
 */
#include "engine/EngineHandle.h"
#include "engine/EventDispatcher.h"

#include <veltrane/boundary.h>

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QVariant>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

// Compared with the whole warning text, so a change to the dispatcher's wording has to be made
// here too.
constexpr char kSecondInstanceWarning[] =
    "EventDispatcher: a second instance was constructed; the C callback will only see this one. "
    "Phase 1 architecture assumes exactly one dispatcher per process.";

QCoreApplication& coreApp()
{
    if (auto* existing = QCoreApplication::instance())
        return *existing;
    // QCoreApplication keeps referring to argc and argv, so both are static and last as long as
    // the application.
    static int argc = 1;
    static char name[] = "dorizar_engine_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs every queued call posted so far on this (the GUI) thread.
void deliverPosted()
{
    // Serves only the calling thread's queue and starts no event loop, so a test decides exactly
    // when signals run.
    QCoreApplication::sendPostedEvents();
}

// One recorded or expected signal; thread stays null in the expected ones, where it is not
// compared.
struct Received {
    QString signal;
    QVariantList args;
    QThread* thread = nullptr;
};

// Records every signal of one dispatcher with its arguments and the thread it ran on.
class SignalLog {
public:
    // The lambdas hold this, so the log must not move and must still exist whenever events are
    // delivered to the dispatcher. With the dispatcher as context object the connections end when
    // it is destroyed, so a log may outlive it.
    explicit SignalLog(EventDispatcher& dispatcher)
    {
        QObject::connect(&dispatcher, &EventDispatcher::heartbeatReceived, &dispatcher,
                         [this](const QDateTime& at) { add("heartbeatReceived", {at}); });
        QObject::connect(&dispatcher, &EventDispatcher::dataRefreshed, &dispatcher,
                         [this](const QString& key) { add("dataRefreshed", {key}); });
        QObject::connect(&dispatcher, &EventDispatcher::symbolTickReceived, &dispatcher,
                         [this](const QString& symbol, double price) { add("symbolTickReceived", {symbol, price}); });
        QObject::connect(&dispatcher, &EventDispatcher::unknownEvent, &dispatcher,
                         [this](const QString& type, const QByteArray& payload) {
                             add("unknownEvent", {type, payload});
                         });
    }

    const std::vector<Received>& entries() const { return entries_; }

private:
    void add(const char* signal, QVariantList args)
    {
        entries_.push_back({QString::fromLatin1(signal), std::move(args), QThread::currentThread()});
    }

    std::vector<Received> entries_;
};

// Collects Qt warnings while alive.
class WarningCapture {
public:
    WarningCapture()
        : previous_(qInstallMessageHandler(&WarningCapture::handle))
    {
        current() = this;
    }
    // Captures must not overlap: an inner one leaves current() null when it ends, and the outer
    // one would then record nothing.
    ~WarningCapture()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }

    QStringList warnings;
    std::function<void()> onWarning; // runs inside the message handler, after recording

private:
    // Qt's message handler is a plain function with no user data, so the live capture is found
    // through this static pointer.
    static WarningCapture*& current()
    {
        static WarningCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Messages of other kinds are dropped, not passed on to the earlier handler.
        if (type != QtWarningMsg || current() == nullptr)
            return;
        current()->warnings.append(text);
        if (current()->onWarning)
            current()->onWarning();
    }

    QtMessageHandler previous_;
};

QByteArray littleEndianDouble(double value)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A 32-byte tick: length byte, symbol, filler up to byte 23, price.
QByteArray symbolTick(int lengthByte, const QByteArray& symbol, double price, char filler = '\0')
{
    // lengthByte is separate from the symbol's real size so that a case can claim a wrong length.
    // With 5, "ESZ24", 5123.25 and filler x, byte 0 is 5, the symbol fills bytes 1 to 5, x fills 6
    // to 23 and the price 24 to 31. The filler would show in the result if too many bytes were
    // decoded.
    QByteArray bytes(32, filler);
    bytes[0] = char(lengthByte);
    for (qsizetype i = 0; i < symbol.size() && 1 + i < 24; ++i)
        bytes[1 + i] = symbol[i];
    qToLittleEndian(price, bytes.data() + 24);
    return bytes;
}

void raise(const char* kind, const QByteArray& payload)
{
    // Calls the callback directly, without the engine. The payload is often a temporary that is
    // gone by the time of delivery, so the dispatcher has to copy the bytes during this call.
    EventDispatcher::engineCallback(kind, reinterpret_cast<const uint8_t*>(payload.constData()),
                                    size_t(payload.size()), nullptr);
}

class EventDispatcherTest : public ::testing::Test {
protected:
    // The application exists before the test body makes a dispatcher, and the destructor empties
    // the queue so that leftovers do not run in a later test.
    EventDispatcherTest() { coreApp(); }
    ~EventDispatcherTest() override { deliverPosted(); }

    EngineHandle engine;
};

TEST_F(EventDispatcherTest, HeartbeatFromTheEngineArrivesOnlyAfterTheCallReturnsWithTheEngineClock)
{
    EventDispatcher dispatcher;
    const SignalLog log(dispatcher);
    // The engine's clock is read before and after, and the event time must lie between. Both
    // limits are cut to whole milliseconds because the signal's time is.
    const double before = veltrane_wall_clock_ms();

    engine.heartbeat();
    EXPECT_TRUE(log.entries().empty()) << "a signal ran inside the engine call";
    deliverPosted();

    const double after = veltrane_wall_clock_ms();
    ASSERT_EQ(log.entries().size(), 1u);
    const Received& got = log.entries()[0];
    EXPECT_EQ(got.signal, "heartbeatReceived");
    EXPECT_EQ(got.thread, QThread::currentThread());
    const QDateTime at = got.args[0].toDateTime();
    EXPECT_EQ(at.timeSpec(), Qt::LocalTime);
    EXPECT_GE(at.toMSecsSinceEpoch(), qint64(before));
    EXPECT_LE(at.toMSecsSinceEpoch(), qint64(after));
}

TEST_F(EventDispatcherTest, EachAnnouncingSetterRaisesDataRefreshedWithItsKey)
{
    using Setter = int32_t (EngineHandle::*)(const QByteArray&) const;
    struct Case {
        const char* name;
        Setter setter;
        const char* key;
    };
    const Case cases[] = {
        {"alerts", &EngineHandle::setAlertsJson, "alerts"},
        {"earnings", &EngineHandle::setEarningsJson, "earnings"},
        {"workspace", &EngineHandle::setWorkspaceJson, "workspace"},
        {"vol surface", &EngineHandle::setVolSurfaceJson, "vol_surface"},
        {"fundamentals", &EngineHandle::setFundamentalsJson, "fundamentals"},
        {"macro indices", &EngineHandle::setMacroIndicesJson, "macro_indices"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventDispatcher dispatcher;
        const SignalLog log(dispatcher);

        (engine.*c.setter)(QByteArrayLiteral("{}"));
        EXPECT_TRUE(log.entries().empty()) << "a signal ran inside the setter";
        deliverPosted();

        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].signal, "dataRefreshed");
        EXPECT_EQ(log.entries()[0].args, QVariantList{QString::fromLatin1(c.key)});
    }
}

struct DecodeCase {
    const char* name;
    const char* kind;
    QByteArray payload;
    std::optional<Received> expected; // nothing posted when empty
    bool nullPayload = false;         // pass a null pointer with the payload's length
};

Received expect(const char* signal, QVariantList args)
{
    return {QString::fromLatin1(signal), std::move(args), nullptr};
}

QDateTime localMs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

// Sizes are tried one byte to either side of the exact 8 and 32, since a wrong size drops the
// event. Malformed events of a known kind vanish, while unknown kinds are passed on with their raw
// bytes, and kind names are matched whole and by case. Bad UTF-8 is kept, with U+FFFD in place of
// the bad byte.
std::vector<DecodeCase> decodeCases()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QByteArray status = R"({"status":"connected"})";
    // Twenty-three bytes is the longest symbol that fits between the length byte and the price at
    // byte 24.
    const QByteArray twentyThree = "ABCDEFGHIJKLMNOPQRSTUVW";
    // Times are cut toward zero: -1500.7 gives -1500, where rounding down would give -1501.
    // Literals with a \xff are split before a b or B because those are hex digits and would be
    // read as part of the escape. The payload with a zero byte states its length because a plain C
    // string would end there.
    return {
        {"heartbeat truncates a fraction", "heartbeat", littleEndianDouble(1700000000123.9),
         expect("heartbeatReceived", {localMs(1700000000123)})},
        {"heartbeat before the epoch truncates toward zero", "heartbeat", littleEndianDouble(-1500.7),
         expect("heartbeatReceived", {localMs(-1500)})},
        {"heartbeat of 7 bytes", "heartbeat", littleEndianDouble(1.0).left(7), std::nullopt},
        {"heartbeat of 9 bytes", "heartbeat", littleEndianDouble(1.0) + '\0', std::nullopt},
        {"heartbeat of NaN", "heartbeat", littleEndianDouble(nan), std::nullopt},
        {"heartbeat of infinity", "heartbeat", littleEndianDouble(inf), std::nullopt},
        {"heartbeat of minus infinity", "heartbeat", littleEndianDouble(-inf), std::nullopt},
        {"heartbeat with an empty payload", "heartbeat", QByteArray(), std::nullopt},
        {"capitalised heartbeat is another kind", "HEARTBEAT", littleEndianDouble(5.0),
         expect("unknownEvent", {QStringLiteral("HEARTBEAT"), littleEndianDouble(5.0)})},
        {"data_refreshed key", "data_refreshed", "vol_surface", expect("dataRefreshed", {QStringLiteral("vol_surface")})},
        {"data_refreshed empty key", "data_refreshed", QByteArray(), expect("dataRefreshed", {QString()})},
        {"data_refreshed with bad UTF-8 is replaced, not dropped", "data_refreshed", "a\xff" "b",
         expect("dataRefreshed", {QStringLiteral("a\uFFFDb")})},
        {"symbol tick", "symbol_tick", symbolTick(5, "ESZ24", 5123.25, 'x'),
         expect("symbolTickReceived", {QStringLiteral("ESZ24"), 5123.25})},
        {"symbol tick of UTF-8", "symbol_tick", symbolTick(6, "\xc3\xa9" "DF.P", 1.5),
         expect("symbolTickReceived", {QStringLiteral("\u00e9DF.P"), 1.5})},
        {"symbol tick of 23 bytes", "symbol_tick", symbolTick(23, twentyThree, -2.0),
         expect("symbolTickReceived", {QString::fromLatin1(twentyThree), -2.0})},
        {"symbol tick of an empty symbol", "symbol_tick", symbolTick(0, {}, 42.5),
         expect("symbolTickReceived", {QString(), 42.5})},
        {"symbol tick length byte 24", "symbol_tick", symbolTick(24, twentyThree, 1.0), std::nullopt},
        {"symbol tick length byte 255", "symbol_tick", symbolTick(255, twentyThree, 1.0), std::nullopt},
        {"symbol tick of 31 bytes", "symbol_tick", symbolTick(3, "ABC", 1.0).left(31), std::nullopt},
        {"symbol tick of 33 bytes", "symbol_tick", symbolTick(3, "ABC", 1.0) + '\0', std::nullopt},
        {"symbol tick with a NaN price", "symbol_tick", symbolTick(3, "ABC", nan), std::nullopt},
        {"symbol tick with an infinite price", "symbol_tick", symbolTick(3, "ABC", -inf), std::nullopt},
        {"symbol tick with an empty payload", "symbol_tick", QByteArray(), std::nullopt},
        {"symbol tick with bad UTF-8 is replaced, not dropped", "symbol_tick", symbolTick(3, "A\xff" "B", 7.0),
         expect("symbolTickReceived", {QStringLiteral("A\uFFFDB"), 7.0})},
        {"kind that differs only by a suffix", "heartbeat2", littleEndianDouble(5.0),
         expect("unknownEvent", {QStringLiteral("heartbeat2"), littleEndianDouble(5.0)})},
        {"unknown kind with binary payload", "venue.blob", QByteArray("\x00\xff\x01", 3),
         expect("unknownEvent", {QStringLiteral("venue.blob"), QByteArray("\x00\xff\x01", 3)})},
        {"broker status", "ibkr.status", status, expect("unknownEvent", {QStringLiteral("ibkr.status"), status})},
        {"unknown kind with an empty payload", "rithmic.fill", QByteArray(),
         expect("unknownEvent", {QStringLiteral("rithmic.fill"), QByteArray()})},
        {"null payload pointer reads as empty", "ibkr.error", "12345",
         expect("unknownEvent", {QStringLiteral("ibkr.error"), QByteArray()}), true},
        {"null kind", nullptr, "x", std::nullopt},
    };
}

TEST_F(EventDispatcherTest, DecodesEachKindOrDropsTheMalformed)
{
    // One dispatcher serves all cases, so the log grows and each case is judged by how much it
    // adds.
    EventDispatcher dispatcher;
    const SignalLog log(dispatcher);
    for (const DecodeCase& c : decodeCases()) {
        SCOPED_TRACE(c.name);
        const size_t before = log.entries().size();

        const auto* bytes = reinterpret_cast<const uint8_t*>(c.payload.constData());
        // The null payload case still passes a length of 5, so the dispatcher must test the
        // pointer before it uses the length.
        EventDispatcher::engineCallback(c.kind, c.nullPayload ? nullptr : bytes, size_t(c.payload.size()), nullptr);
        deliverPosted();

        if (!c.expected) {
            EXPECT_EQ(log.entries().size(), before);
            continue;
        }
        ASSERT_EQ(log.entries().size(), before + 1);
        const Received& got = log.entries().back();
        EXPECT_EQ(got.signal, c.expected->signal);
        EXPECT_EQ(got.args, c.expected->args);
    }
}

TEST_F(EventDispatcherTest, SecondDispatcherWarnsOnceAndTakesOverEveryEvent)
{
    auto first = std::make_unique<EventDispatcher>();
    const SignalLog firstLog(*first);
    WarningCapture capture;

    EventDispatcher second;
    const SignalLog secondLog(second);
    engine.setEarningsJson("{}");
    deliverPosted();

    EXPECT_EQ(capture.warnings, QStringList{QString::fromLatin1(kSecondInstanceWarning)});
    EXPECT_TRUE(firstLog.entries().empty());
    ASSERT_EQ(secondLog.entries().size(), 1u);
    EXPECT_EQ(secondLog.entries()[0].args, QVariantList{QStringLiteral("earnings")});

    // The replaced one going away leaves the newer registration in force.
    first.reset();
    engine.heartbeat();
    deliverPosted();
    ASSERT_EQ(secondLog.entries().size(), 2u);
    EXPECT_EQ(secondLog.entries()[1].signal, "heartbeatReceived");
    EXPECT_EQ(capture.warnings.size(), 1);
}

TEST_F(EventDispatcherTest, SecondDispatcherWarnsWhileTheFirstStillReceives)
{
    EventDispatcher first;
    const SignalLog firstLog(first);
    WarningCapture capture;
    // An event raised from inside the warning shows who was receiving at that moment.
    capture.onWarning = [] { raise("probe.during_warning", "w"); };

    // The constructor must warn before it registers itself: the event raised inside the warning
    // goes to first, the one raised afterwards to second. The first of these also re-enters the
    // callback from within this constructor, so a non-recursive lock held during the warning and
    // needed by the callback would block here.
    EventDispatcher second;
    const SignalLog secondLog(second);
    raise("probe.after", "a");
    deliverPosted();

    ASSERT_EQ(capture.warnings.size(), 1);
    ASSERT_EQ(firstLog.entries().size(), 1u);
    EXPECT_EQ(firstLog.entries()[0].args[0].toString(), "probe.during_warning");
    ASSERT_EQ(secondLog.entries().size(), 1u);
    EXPECT_EQ(secondLog.entries()[0].args[0].toString(), "probe.after");
}

TEST_F(EventDispatcherTest, DestroyedDispatcherLeavesNoReceiverAndDropsItsPendingPosts)
{
    WarningCapture capture;
    auto gone = std::make_unique<EventDispatcher>();
    engine.heartbeat(); // posted, never delivered: the target dies first
    // Destroying a QObject removes the events still posted to it, so the heartbeat above never
    // runs.
    gone.reset();

    // Events after destruction, through the engine and straight to the callback, find no receiver.
    engine.setAlertsJson("{}");
    raise("ibkr.status", R"({"status":"connecting"})");

    EventDispatcher next;
    const SignalLog log(next);
    // The new dispatcher exists before delivery, so an event kept back from the time without a
    // receiver would show up in its log.
    deliverPosted();

    EXPECT_TRUE(log.entries().empty());
    EXPECT_TRUE(capture.warnings.isEmpty()) << "the destroyed dispatcher was still the live one";
}

TEST_F(EventDispatcherTest, ThirdDispatcherAfterTheLiveOneIsDestroyedRegistersWithoutWarning)
{
    const EventDispatcher older; // replaced, then silent for the rest of the test
    auto live = std::make_unique<EventDispatcher>();
    // The older dispatcher does not become the receiver again, so the third one finds no live
    // instance to warn about.
    live.reset();
    // Starts only now because building the second dispatcher above does warn.
    WarningCapture capture;

    EventDispatcher third;
    const SignalLog log(third);
    engine.heartbeat();
    deliverPosted();

    EXPECT_TRUE(capture.warnings.isEmpty());
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].signal, "heartbeatReceived");
}

// Events raised on engine worker threads.
class EventDispatcherConcurrencyTest : public ::testing::Test {
protected:
    EventDispatcherConcurrencyTest() { coreApp(); }
    ~EventDispatcherConcurrencyTest() override { deliverPosted(); }

    // Runs `body` on `count` threads at once and waits for all of them.
    static void onWorkers(int count, const std::function<void(int)>& body)
    {
        // All workers are joined before the return, so references captured by the body stay valid.
        std::vector<std::thread> workers;
        for (int i = 0; i < count; ++i)
            workers.emplace_back(body, i);
        for (std::thread& worker : workers)
            worker.join();
    }

    EngineHandle engine;
};

TEST_F(EventDispatcherConcurrencyTest, EventsRaisedOnWorkerThreadsArriveOnTheDispatchersThread)
{
    constexpr int kWorkers = 4;
    constexpr int kRounds = 50;
    EventDispatcher dispatcher;
    const SignalLog log(dispatcher);

    // Four workers with 50 rounds of three events make 600 entries, 200 of each kind. The order
    // between workers is not fixed, so the kinds are counted and not matched by position.
    onWorkers(kWorkers, [this](int) {
        for (int round = 0; round < kRounds; ++round) {
            engine.setMacroIndicesJson("[]");
            engine.heartbeat();
            raise("tastytrade.status", R"({"status":"connected"})");
        }
    });
    // SignalLog has no lock; reading it here works because its handlers run on this thread, inside
    // deliverPosted().
    EXPECT_TRUE(log.entries().empty()) << "a signal ran before the event loop";
    deliverPosted();

    ASSERT_EQ(log.entries().size(), size_t(kWorkers * kRounds * 3));
    int refreshed = 0;
    int heartbeats = 0;
    int unknown = 0;
    for (const Received& got : log.entries()) {
        EXPECT_EQ(got.thread, QThread::currentThread());
        if (got.signal == "dataRefreshed") {
            ++refreshed;
            EXPECT_EQ(got.args, QVariantList{QStringLiteral("macro_indices")});
        } else if (got.signal == "heartbeatReceived") {
            ++heartbeats;
            EXPECT_TRUE(got.args[0].toDateTime().isValid());
        } else if (got.signal == "unknownEvent") {
            ++unknown;
            EXPECT_EQ(got.args[1].toByteArray(), QByteArray(R"({"status":"connected"})"));
        }
    }
    EXPECT_EQ(refreshed, kWorkers * kRounds);
    EXPECT_EQ(heartbeats, kWorkers * kRounds);
    EXPECT_EQ(unknown, kWorkers * kRounds);
}

TEST_F(EventDispatcherConcurrencyTest, WorkerEventsAfterTheDispatcherIsGoneAreDroppedWithoutHarm)
{
    auto gone = std::make_unique<EventDispatcher>();
    QPointer<EventDispatcher> watch(gone.get());
    gone.reset();
    ASSERT_TRUE(watch.isNull());

    // The engine raises with no registration, and a late callback straight from a worker finds no receiver.
    onWorkers(4, [this](int) {
        engine.heartbeat();
        engine.setVolSurfaceJson("{}");
        raise("ibkr.market_depth", R"({"symbol":"ES"})");
        raise("symbol_tick", symbolTick(2, "ES", 1.0));
    });
    deliverPosted();

    EventDispatcher next;
    const SignalLog log(next);
    deliverPosted();
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(EventDispatcherConcurrencyTest, DispatchersComingAndGoingWhileWorkersEmitLeaveTheLastOneReceiving)
{
    std::atomic<bool> stop{false};
    // Runs against the constructors and destructors below, so callbacks and changes of
    // registration overlap at arbitrary moments.
    std::thread emitter([&] {
        while (!stop.load()) {
            engine.heartbeat();
            engine.setWorkspaceJson("{}");
        }
    });
    for (int i = 0; i < 200; ++i) {
        const EventDispatcher passing;
        // Events are delivered for every tenth dispatcher, 20 of 200; the others can be destroyed
        // with posts still pending.
        if (i % 10 == 0)
            deliverPosted();
    }
    // The emitter is stopped and the queue drained before the last dispatcher is made, so the one
    // entry in its log can only come from the setter below.
    stop.store(true);
    emitter.join();
    deliverPosted();

    EventDispatcher last;
    const SignalLog log(last);
    onWorkers(1, [this](int) { engine.setFundamentalsJson("{}"); });
    deliverPosted();

    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].args, QVariantList{QStringLiteral("fundamentals")});
}

} // namespace
} // namespace veltrane
