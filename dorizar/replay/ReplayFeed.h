// The paced player of one symbol's recorded market over a past window: its tape of prints
// and its book snapshots, fetched from the backend (or handed over already fetched), played
// back as signals at a chosen speed. Window bounds and signal times are epoch ms; the clock
// and the stored print and snapshot times are epoch µs.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

#include <functional>
#include <memory>
#include <optional>

namespace veltrane {

// A number of a replay document as an integer: truncated toward zero and saturated at
// the 64-bit range; a non-finite value reads as 0.
qint64 replayTruncatedInteger(double value);

class ReplayFeed : public QObject {
    Q_OBJECT
public:
    struct Tick {
        qint64 tUs = 0;
        double price = 0.0;
        double size = 0.0;
        bool isBuy = true;
    };

    // One book snapshot. Its two sides stay the received bytes (one shared buffer for the
    // whole book) until the snapshot is emitted: building thousands of JSON objects up
    // front costs far more than the GUI thread can give a book load.
    struct DepthSnapshot {
        qint64 tUs = 0;
        QString symbol;         // upper-cased
        QByteArray document;    // the whole book body, shared
        qsizetype bidsAt = -1;  // offset and length of the "bids" array text; -1: none
        qsizetype bidsLength = 0;
        qsizetype asksAt = -1;
        qsizetype asksLength = 0;

        // {"symbol", "bids", "asks", "timestamp" (ms)}, the sides exactly as received.
        QJsonObject payload() const;
    };

    struct ParsedTape {
        bool ok = false;
        QString error;
        qint64 fromMs = 0;
        qint64 toMs = 0;
        bool truncated = false;
        bool clamped = false;
        QList<Tick> ticks;
    };

    struct ParsedBook {
        QList<DepthSnapshot> snapshots;
        bool truncated = false;
    };

    // The tape document of "/replay/ticks". Pure: safe on any thread; the symbol does not
    // change the result.
    static ParsedTape parseTicks(const QString& symbol, const QByteArray& body);
    // The book document of "/replay/depth"; nothing for a refused document.
    static std::optional<ParsedBook> parseBookDocument(const QString& symbol, const QByteArray& body);

    enum class State { Idle, Loading, Ready, Playing, Paused, Finished, Error };
    Q_ENUM(State)

    static constexpr qint64 kChunkMs = 900'000;

    explicit ReplayFeed(QObject* parent = nullptr);
    ~ReplayFeed() override;

    void load(const QString& symbol, qint64 fromMs, qint64 toMs);
    void loadSession(const QString& symbol, qint64 fromMs, qint64 toMs);
    bool loadFromJson(const QString& symbol, const QByteArray& body);
    bool parseDepth(const QString& symbol, const QByteArray& body);
    void cancelFetch();

    void play();
    void pause();
    void setSpeed(double x);
    void setSkipSilence(bool on);
    void seek(qint64 tMs);
    bool advanceTo(qint64 tMs);

    State state() const { return state_; }
    int tickCount() const { return int(ticks_.size()); }
    double firstPrintPrice() const { return ticks_.isEmpty() ? 0.0 : ticks_.first().price; }
    // Time (ms) of the last print loaded so far, 0 without prints.
    qint64 lastPrintMs() const { return ticks_.isEmpty() ? 0 : ticks_.last().tUs / 1000; }
    bool truncated() const { return truncated_; }
    bool clamped() const { return clamped_; }
    bool depthTruncated() const { return depthTruncated_; }
    qint64 positionMs() const { return clockUs_ / 1000; }
    // The self-tests' name for the clock.
    qint64 clockMs() const { return positionMs(); }
    qint64 fromMs() const { return fromMs_; }
    qint64 toMs() const { return toMs_; }
    double speed() const { return speed_; }
    bool skipSilence() const { return skipSilence_; }
    bool isSessionLoad() const { return sessionLoad_; }
    qint64 sessionToMs() const { return sessionToMs_; }
    qint64 loadedToMs() const { return loadedToMs_; }
    const QList<DepthSnapshot>& depthSnapshots() const { return snapshots_; }
    const QString& symbol() const { return symbol_; }

    // The wall clock (ms) of the failed-chunk back-off; tests pin it.
    void setRetryClock(std::function<qint64()> clock);
    // The steady clock (µs) the playing pace keeps to; tests steer it, empty restores it.
    void setPaceClock(std::function<qint64()> clock);
    // Back-off after a failed chunk: 1 s, doubling up to 30 s; 0 while none failed.
    qint64 chunkRetryDelayMs() const { return chunkRetryDelayMs_; }
    // The retry clock's time before which no chunk is asked for again.
    qint64 chunkRetryAtMs() const { return chunkRetryNotBeforeMs_; }

signals:
    void tick(const QString& symbol, double price, double size, bool isBuy, qint64 tMs);
    void progress(qint64 tMs, qint64 fromMs, qint64 toMs);
    void loaded(int tickCount, bool truncated);
    void depthSnapshot(const QString& symbol, const QJsonObject& payload, qint64 tMs);
    void depthLoaded(int snapCount, bool truncated);
    void stateChanged(veltrane::ReplayFeed::State state);
    void finished();
    void error(const QString& message);

private slots:
    void onFetchFinished();
    void onDepthFetchFinished();
    void onPaceTimer();

private:
    void reset(const QString& symbol);
    void setState(State s);
    void applyTape(ParsedTape& parsed);
    // Takes a scanned book (nothing: refused) while a tape is in hand; false otherwise.
    bool applyBook(std::optional<ParsedBook> book);
    bool depthPlayable() const;
    void onParseBuilt(qulonglong token, const std::shared_ptr<void>& result);
    // Whether a loaded print is left to play; otherwise it waits for the next chunk or finishes.
    bool hasNextPrint();
    void scheduleNext();
    // The pace runs from an anchor: the wall time at which the clock stood at a tape time,
    // set when play starts or the speed, position or skipping changes.
    void anchorPace();
    qint64 pacedTapeUs() const;
    void restartPace();
    bool emitDepthUpTo(qint64 limitUs);
    void finishPlayback();
    void fail(const QString& message);
    QNetworkReply* sendRequest(const QString& path, qint64 fromMs, qint64 toMs, const QString& token);
    qulonglong submitParse(const QByteArray& body);
    void submitBookParse(const QByteArray& body);
    // Chunked loading of long windows.
    void fetchChunk(qint64 startMs);
    void onChunkFetchFinished();
    void appendChunk(ParsedTape& parsed, bool first);
    void prefetchIfNeeded();
    void chunkFailed();
    void dropReply(QNetworkReply*& reply);

    State state_ = State::Idle;
    QString symbol_;
    QList<Tick> ticks_;
    qint64 fromMs_ = 0;
    qint64 toMs_ = 0;
    bool truncated_ = false;
    bool clamped_ = false;
    QList<DepthSnapshot> snapshots_;
    int depthCursor_ = 0;
    bool depthTruncated_ = false;
    QByteArray pendingDepthBody_;
    int cursor_ = 0;
    qint64 clockUs_ = 0;
    double speed_ = 1.0;
    bool skipSilence_ = false;
    bool sessionLoad_ = false;
    qint64 sessionFromMs_ = 0;
    qint64 sessionToMs_ = 0;
    qint64 loadedToMs_ = 0;
    QNetworkReply* chunkReply_ = nullptr;
    qulonglong tapeParseToken_ = 0;
    qulonglong chunkParseToken_ = 0;
    qulonglong bookParseToken_ = 0;
    quint64 parseGeneration_ = 0;
    quint64 generation_ = 0;
    QNetworkAccessManager* network_ = nullptr;
    QNetworkReply* tickReply_ = nullptr;
    QNetworkReply* depthReply_ = nullptr;
    QTimer* paceTimer_ = nullptr;
    std::function<qint64()> paceClock_;
    qint64 paceAnchorWallUs_ = 0;
    qint64 paceAnchorTapeUs_ = 0;
    bool paceAnchored_ = false;
    std::function<qint64()> retryClock_;
    qint64 chunkRetryDelayMs_ = 0;
    qint64 chunkRetryNotBeforeMs_ = 0;
};

} // namespace veltrane
