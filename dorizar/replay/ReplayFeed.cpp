/*
 * Fetches one symbol's recorded prints and order-book snapshots over HTTP, validates them and
 * plays them back as signals at a chosen speed. A load starts with reset, sends its requests and
 * hands the bodies to WorkspaceBuildService; a result returns under a token and fills ticks_ or
 * snapshots_. Long sessions arrive chunk by chunk, asked for ahead of the clock. Playback runs on
 * one single-shot timer: scheduleNext computes the wait, onPaceTimer sends what is due, and
 * advanceTo walks the same cursors without the timer. Slots may seek or reload during an emit, so
 * the sending loops compare generation_ and stop when it has changed.
 */
#include "replay/ReplayFeed.h"

#include "marketdata/WorkspaceBuildService.h"
#include "services/BackendAddress.h"
#include "services/CappedNetworkAccessManager.h"
#include "services/Logger.h"
#include "services/ReplyBodyCap.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrlQuery>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace veltrane {
namespace {

constexpr char kReplayMalformedPayload[] = "replay: malformed payload";
constexpr char kReplayRefusedTemplate[] = "replay: %1";
constexpr char kReplayMissingWindow[] = "replay: payload missing window";
constexpr char kReplayInvalidWindow[] = "replay: invalid window";
constexpr char kReplayInvalidSessionWindow[] = "replay: invalid session window";
constexpr char kReplayFetchFailed[] = "replay fetch failed: %1";
constexpr char kReplayFetchEmptyBody[] = "replay fetch failed: empty body";
constexpr char kReplayChunkFetchFailed[] = "replay chunk fetch failed: %1";
constexpr char kReplayChunkLoadFailed[] = "replay: chunk load failed";
constexpr char kReplayUserAgent[] = "veltrane-dorizar/gamefilm";
constexpr char kReplayTicksPath[] = "/replay/ticks";
constexpr char kReplayDepthPath[] = "/replay/depth";

constexpr int kReplayTransferTimeoutMs = 20'000;
// How often a playing feed that has run out of loaded prints looks again for the next chunk.
constexpr int kReplayChunkPollMs = 120;
constexpr int kReplayMaxWaitMs = 60'000;
// Measured in wall time, after the speed is applied: at 4x, 1500 ms corresponds to 6 s of tape.
constexpr double kReplaySilenceMs = 1'500.0;
constexpr int kReplaySilenceLeadMs = 150;
// Tape time, unlike the waits above: the next chunk is requested once the clock is within 90 s of
// the last loaded print.
constexpr qint64 kReplayPrefetchLeadUs = 90'000'000;
constexpr qint64 kReplayFirstRetryMs = 1'000;
constexpr qint64 kReplayMaxRetryMs = 30'000;
constexpr double kReplayMinSpeed = 0.25;
constexpr double kReplayMaxSpeed = 16.0;

constexpr qint64 kReplayInt64Max = std::numeric_limits<qint64>::max();

// ms to µs without wrapping past the 64-bit range.
qint64 replayMsToUs(qint64 ms)
{
    // Dividing the limit tests the bound before the multiplication, which would otherwise be
    // signed overflow. For example, 9,223,372,036,854,775 ms still converts exactly, while one
    // more millisecond saturates at the maximum.
    if (ms > kReplayInt64Max / 1000)
        return kReplayInt64Max;
    if (ms < -(kReplayInt64Max / 1000))
        return -kReplayInt64Max;
    return ms * 1000;
}

ReplayFeed::ParsedTape refusedTape(const QString& message)
{
    ReplayFeed::ParsedTape tape;
    tape.error = message;
    return tape;
}

// A validating scan of one JSON document, fast enough for million-print tapes. It reads
// the few keys the replay documents have and skips every other value without recursion.
class ReplayJsonScan {
public:
    // Keeps bare pointers into the body and copies nothing, so the byte array must outlive the
    // scan and every string_view taken from it.
    explicit ReplayJsonScan(const QByteArray& body)
        : start_(body.constData()), at_(body.constData()), end_(body.constData() + body.size())
    {
    }

    // nextKey and nextElement return false both at the closing bracket and on an error, so a
    // caller has to ask this after its loop to tell the two apart.
    bool failed() const { return failed_; }
    qsizetype offset() const { return at_ - start_; }

    void skipSpace()
    {
        while (at_ < end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t'))
            ++at_;
    }
    // The next byte after white space, or 0 at the end.
    char next()
    {
        skipSpace();
        return at_ < end_ ? *at_ : '\0';
    }
    // Skips white space first, then consumes exactly the expected byte. A mismatch fails the whole
    // scan, not just this call.
    bool take(char c)
    {
        if (next() != c)
            return fail();
        ++at_;
        return true;
    }
    // Confirms that nothing but white space follows the document; without it, text after the
    // closing brace would be accepted.
    bool atEnd()
    {
        skipSpace();
        return at_ == end_;
    }

    // Object members: call with first = true at '{' already taken; false at the closing '}'.
    bool nextKey(std::string_view* key, bool* first)
    {
        // The closing brace is tested before the comma, but a trailing comma still fails: in
        // {"a":1,} the comma is taken and string() then finds '}' where a key must start. Keys
        // come back raw, so one written with escapes does not match a plain name.
        const char c = next();
        if (c == '}') {
            ++at_;
            return false;
        }
        if (!*first && !take(','))
            return false;
        *first = false;
        bool escaped = false;
        return string(key, &escaped) && take(':');
    }
    // Array elements: call with first = true at '[' already taken; false at the closing ']'.
    bool nextElement(bool* first)
    {
        const char c = next();
        if (c == ']') {
            ++at_;
            return false;
        }
        if (!*first && !take(','))
            return false;
        *first = false;
        // True promises no element, just that the array has not closed. In [1,] the second call
        // takes the comma and returns true, and reading the value then fails at ']'.
        return !failed_;
    }

    // At '"': the raw text between the quotes, escapes left in place.
    bool string(std::string_view* raw, bool* escaped)
    {
        if (next() != '"')
            return fail();
        const char* begin = ++at_;
        *escaped = false;
        while (at_ < end_) {
            const unsigned char c = static_cast<unsigned char>(*at_);
            if (c == '"') {
                *raw = std::string_view(begin, size_t(at_ - begin));
                ++at_;
                return true;
            }
            // JSON forbids unescaped control characters inside strings, and this also stops at a
            // raw zero byte.
            if (c < 0x20)
                return fail();
            if (c == '\\') {
                *escaped = true;
                if (++at_ >= end_)
                    return fail();
                if (*at_ == 'u') {
                    // at_ stands on the 'u', so five bytes must remain: the 'u' and four hex
                    // digits.
                    if (end_ - at_ < 5)
                        return fail();
                    for (int i = 1; i <= 4; ++i)
                        if (!std::isxdigit(static_cast<unsigned char>(at_[i])))
                            return fail();
                    // Lands on the last hex digit; the shared increment below steps past it.
                    at_ += 4;
                } else if (*at_ == '\0' || !std::strchr("\"\\/bfnrt", *at_)) {
                    // The zero byte is tested separately because strchr would match it against the
                    // terminator of the list and accept it as an escape.
                    return fail();
                }
            }
            ++at_;
        }
        return fail();
    }

    // A string value decoded; the fast path has no escapes.
    bool decodedString(QString* out)
    {
        std::string_view raw;
        bool escaped = false;
        if (!string(&raw, &escaped))
            return false;
        if (!escaped) {
            *out = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
            return true;
        }
        // Escapes are left to Qt's parser. The text is wrapped in an array because QJsonDocument
        // takes an object or an array at the top level, not a bare string.
        const QByteArray wrapped = "[\"" + QByteArray(raw.data(), qsizetype(raw.size())) + "\"]";
        *out = QJsonDocument::fromJson(wrapped).array().at(0).toString();
        return true;
    }

    // Walks the JSON number grammar first, since from_chars alone is more lenient. A leading zero
    // takes a single digit, so 012 reads as 0 and the leftover "12" fails at the next comma or
    // bracket check; "1." and "1e" fail here.
    bool number(double* out)
    {
        skipSpace();
        const char* begin = at_;
        if (at_ < end_ && *at_ == '-')
            ++at_;
        if (at_ >= end_ || !std::isdigit(static_cast<unsigned char>(*at_)))
            return fail();
        if (*at_ == '0')
            ++at_;
        else
            digits();
        if (at_ < end_ && *at_ == '.') {
            ++at_;
            if (!digits())
                return fail();
        }
        if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
            ++at_;
            if (at_ < end_ && (*at_ == '+' || *at_ == '-'))
                ++at_;
            if (!digits())
                return fail();
        }
        const std::from_chars_result result = std::from_chars(begin, at_, *out);
        if (result.ec == std::errc::result_out_of_range) {
            // Too large for a double: unreadable, like any non-finite number.
            *out = std::numeric_limits<double>::infinity();
            return true;
        }
        return result.ec == std::errc() ? true : fail();
    }

    // true, false or null; anything else fails.
    bool literal(bool* value)
    {
        // null yields false as well. Letters directly after the word are not checked here; they
        // fail when the caller looks for a comma or a closing bracket.
        skipSpace();
        for (const char* word : {"true", "false", "null"}) {
            const size_t length = std::strlen(word);
            if (size_t(end_ - at_) >= length && std::memcmp(at_, word, length) == 0) {
                *value = word[0] == 't';
                at_ += qsizetype(length);
                return true;
            }
        }
        return fail();
    }

    // A number when there is one, else the value skipped and 0 (not a number reads as 0).
    bool numberOrZero(double* out)
    {
        const char c = next();
        if (c == '-' || (c >= '0' && c <= '9'))
            return number(out);
        *out = 0.0;
        return skipValue();
    }
    // A bool when there is one, else the value skipped and false.
    bool boolOrFalse(bool* out)
    {
        const char c = next();
        if (c == 't' || c == 'f')
            return literal(out);
        *out = false;
        return skipValue();
    }

    // Any value, nesting tracked on a small stack rather than by recursion.
    bool skipValue()
    {
        // Holds the closing bracket expected for each open container. For {"a":[1,2]} it pushes
        // '}', reads the key, pushes ']', passes 1 and 2, then pops both and returns once empty.
        // Deep nesting therefore grows this array and not the call stack.
        QVarLengthArray<char, 32> open;
        for (;;) {
            const char c = next();
            if (c == '{' || c == '[') {
                ++at_;
                const char close = c == '{' ? '}' : ']';
                // An empty container counts as a finished value and goes straight to the closing
                // loop below; a non-empty one is pushed, and its first value is read next.
                if (next() == close) {
                    ++at_;
                } else {
                    open.append(close);
                    if (close == '}' && !memberHead())
                        return false;
                    continue;
                }
            } else if (c == '"') {
                std::string_view raw;
                bool escaped = false;
                if (!string(&raw, &escaped))
                    return false;
            } else if (c == 't' || c == 'f' || c == 'n') {
                bool ignored = false;
                if (!literal(&ignored))
                    return false;
            } else {
                double ignored = 0.0;
                if (!number(&ignored))
                    return false;
            }
            // After a value: close what ends here, or go on to the next member or element.
            for (;;) {
                if (open.isEmpty())
                    return true;
                const char d = next();
                if (d == open.last()) {
                    ++at_;
                    open.removeLast();
                    continue;
                }
                if (d != ',')
                    return fail();
                ++at_;
                // After a comma inside an object the next key and its colon must be consumed here,
                // because the outer loop expects to stand at a value.
                if (open.last() == '}' && !memberHead())
                    return false;
                break;
            }
        }
    }

private:
    bool fail()
    {
        // Moving to the end makes the failure stick: next() then returns 0, so later reads fail
        // too and loops over the input terminate.
        failed_ = true;
        at_ = end_;
        return false;
    }
    bool digits()
    {
        const char* begin = at_;
        while (at_ < end_ && *at_ >= '0' && *at_ <= '9')
            ++at_;
        return at_ > begin;
    }
    bool memberHead()
    {
        std::string_view key;
        bool escaped = false;
        return string(&key, &escaped) && take(':');
    }

    const char* start_;
    const char* at_;
    const char* end_;
    bool failed_ = false;
};

// One element of "ticks"; a print that is not an object, or lacks a readable time or
// price, comes out with t 0 and is dropped by the window rules.
bool scanReplayPrint(ReplayJsonScan& scan, ReplayFeed::Tick* print)
{
    *print = ReplayFeed::Tick{};
    // A value that is not an object is skipped rather than refused, so one odd element does not
    // cost the whole tape.
    if (scan.next() != '{')
        return scan.skipValue();
    scan.take('{');
    double t = 0.0;
    double p = 0.0;
    double s = 0.0;
    bool first = true;
    std::string_view key;
    while (scan.nextKey(&key, &first)) {
        bool ok = true;
        if (key == "t") {
            ok = scan.numberOrZero(&t);
        } else if (key == "p") {
            ok = scan.numberOrZero(&p);
        } else if (key == "s") {
            ok = scan.numberOrZero(&s);
        } else if (key == "side") {
            // Just the exact string "s" marks a sell; any other string, and any value that is not
            // a string, counts as a buy.
            if (scan.next() == '"') {
                QString side;
                ok = scan.decodedString(&side);
                print->isBuy = side != QLatin1String("s");
            } else {
                print->isBuy = true;
                ok = scan.skipValue();
            }
        } else {
            ok = scan.skipValue();
        }
        if (!ok)
            return false;
    }
    if (scan.failed())
        return false;
    // Unreadable numbers (non-finite) and negative sizes are dropped like any bad print.
    if (std::isfinite(t) && std::isfinite(p) && std::isfinite(s) && s >= 0.0) {
        // The print's "t" is already in microseconds, unlike the window's "from" and "to", which
        // are milliseconds.
        print->tUs = replayTruncatedInteger(t);
        print->price = p;
        print->size = s;
    }
    // True means that the JSON was readable, not that the print is usable. A rejected print keeps
    // its default time and is filtered out in parseTicks.
    return true;
}

// The bytes of an array value; `empty` when it holds no element. Anything but an array is
// skipped and reads as an empty side.
bool scanReplayBookSide(ReplayJsonScan& scan, qsizetype* at, qsizetype* length, bool* empty)
{
    *at = -1;
    *length = 0;
    *empty = true;
    if (scan.next() != '[')
        return scan.skipValue();
    // next() has already skipped the white space, so this is the offset of the '[' itself. Once
    // nextElement has consumed the ']', the difference covers both brackets: [[1,2]] starting at
    // 10 ends at 17 and has length 7.
    const qsizetype begin = scan.offset();
    scan.take('[');
    *empty = scan.next() == ']';
    // Back to the '[' is not possible; skip the rest as the remainder of the array.
    bool first = true;
    while (scan.nextElement(&first))
        if (!scan.skipValue())
            return false;
    if (scan.failed())
        return false;
    *at = begin;
    *length = scan.offset() - begin;
    return true;
}

QJsonArray replayBookSideArray(const QByteArray& document, qsizetype at, qsizetype length)
{
    // Covers a missing side, marked by -1, and a bare "[]", whose length is 2; both give an empty
    // array without a parse.
    if (at < 0 || length <= 2)
        return {};
    // fromRawData copies nothing and is used just within this expression, while the caller's
    // document still holds the bytes.
    return QJsonDocument::fromJson(QByteArray::fromRawData(document.constData() + at, length)).array();
}

} // namespace

// Converts toward zero, so 12.9 gives 12 and -12.9 gives -12. Casting a double outside the 64-bit
// range is undefined, hence saturation at 9.2e18, a little inside the real limit; NaN and infinity
// become 0, which the parsers then reject as a time.
qint64 replayTruncatedInteger(double value)
{
    if (!std::isfinite(value))
        return 0;
    if (value >= 9.2e18)
        return kReplayInt64Max;
    if (value <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(value));
}

// Decides in a fixed order: broken JSON is refused first, then a document with an "error" key,
// then one without a usable window. Uses no member state, which is what lets submitParse run it
// away from the feed.
ReplayFeed::ParsedTape ReplayFeed::parseTicks(const QString& /*symbol*/, const QByteArray& body)
{
    ReplayJsonScan scan(body);
    ParsedTape tape;
    bool hasError = false;
    QString errorText;
    double from = 0.0;
    double to = 0.0;
    if (!scan.take('{'))
        return refusedTape(QString::fromLatin1(kReplayMalformedPayload));
    bool first = true;
    std::string_view key;
    while (scan.nextKey(&key, &first)) {
        bool ok = true;
        if (key == "ticks" && scan.next() == '[') {
            scan.take('[');
            // Room for the prints, estimated from the body: the stand-in's prints run to
            // about 60 bytes each.
            tape.ticks.reserve(body.size() / 48 + 1);
            bool firstPrint = true;
            Tick print;
            while (ok && scan.nextElement(&firstPrint)) {
                ok = scanReplayPrint(scan, &print);
                tape.ticks.append(print);
            }
            ok = ok && !scan.failed();
        } else if (key == "from") {
            ok = scan.numberOrZero(&from);
        } else if (key == "to") {
            ok = scan.numberOrZero(&to);
        } else if (key == "truncated") {
            ok = scan.boolOrFalse(&tape.truncated);
        } else if (key == "clamped") {
            ok = scan.boolOrFalse(&tape.clamped);
        } else if (key == "error") {
            // The key's presence alone refuses the tape, even when its value is null; a value that
            // is not a string leaves the message text empty.
            hasError = true;
            errorText.clear();
            ok = scan.next() == '"' ? scan.decodedString(&errorText) : scan.skipValue();
        } else {
            ok = scan.skipValue();
        }
        if (!ok)
            break;
    }
    if (scan.failed() || !scan.atEnd())
        return refusedTape(QString::fromLatin1(kReplayMalformedPayload));
    if (hasError)
        return refusedTape(QString::fromLatin1(kReplayRefusedTemplate).arg(errorText));
    tape.fromMs = replayTruncatedInteger(from);
    tape.toMs = replayTruncatedInteger(to);
    // Requires a positive start before the end; a missing or non-numeric bound was read as 0 and
    // fails here.
    if (!(tape.fromMs > 0 && tape.fromMs < tape.toMs))
        return refusedTape(QString::fromLatin1(kReplayMissingWindow));

    // The window may follow the prints in the document, so the rules run afterwards, in place.
    const qint64 fromUs = replayMsToUs(tape.fromMs);
    const qint64 toUs = replayMsToUs(tape.toMs);
    qint64 last = 0;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < tape.ticks.size(); ++i) {
        const Tick& print = tape.ticks.at(i);
        // The window is half open: a print at "from" stays and one at "to" goes, which lets
        // adjoining chunks meet without sharing a print. Times may repeat but not fall, so 5, 9,
        // 7, 9 keeps 5, 9, 9. The binary searches in seek depend on this order.
        if (print.tUs <= 0 || print.price <= 0.0 || print.tUs < fromUs || print.tUs >= toUs || print.tUs < last)
            continue;
        last = print.tUs;
        if (kept != i)
            tape.ticks[kept] = print;
        // kept never runs ahead of i, so the compaction overwrites just slots that have already
        // been examined.
        ++kept;
    }
    tape.ticks.resize(kept);
    tape.ok = true;
    return tape;
}

// Reads the book but leaves the price levels unparsed: each snapshot records where its two sides
// lie in the body, and payload() builds the JSON when the snapshot is sent. Broken JSON or an
// "error" key gives nullopt, while a document without snapshots gives an empty book.
std::optional<ReplayFeed::ParsedBook> ReplayFeed::parseBookDocument(const QString& symbol, const QByteArray& body)
{
    ReplayJsonScan scan(body);
    ParsedBook book;
    bool hasError = false;
    if (!scan.take('{'))
        return std::nullopt;
    const QString upper = symbol.toUpper();
    bool first = true;
    std::string_view key;
    while (scan.nextKey(&key, &first)) {
        bool ok = true;
        if (key == "snapshots" && scan.next() == '[') {
            scan.take('[');
            // Should the key appear twice, the last array replaces the earlier one, and the time
            // order starts afresh with it.
            book.snapshots.clear();
            book.snapshots.reserve(body.size() / 256 + 1);
            qint64 last = 0;
            bool firstSnapshot = true;
            while (ok && scan.nextElement(&firstSnapshot)) {
                if (scan.next() != '{') {
                    ok = scan.skipValue();
                    continue;
                }
                scan.take('{');
                DepthSnapshot snapshot;
                double t = 0.0;
                bool bidsEmpty = true;
                bool asksEmpty = true;
                bool firstKey = true;
                std::string_view field;
                while (ok && scan.nextKey(&field, &firstKey)) {
                    if (field == "t")
                        ok = scan.numberOrZero(&t);
                    else if (field == "bids")
                        ok = scanReplayBookSide(scan, &snapshot.bidsAt, &snapshot.bidsLength, &bidsEmpty);
                    else if (field == "asks")
                        ok = scanReplayBookSide(scan, &snapshot.asksAt, &snapshot.asksLength, &asksEmpty);
                    else
                        ok = scan.skipValue();
                }
                ok = ok && !scan.failed();
                const qint64 tMs = replayTruncatedInteger(t);
                // Drops snapshots without a positive time, older than the last one kept, or with
                // nothing on either side. After a scan error the continue also ends the loop,
                // because its condition tests ok.
                if (!ok || tMs <= 0 || replayMsToUs(tMs) < last || (bidsEmpty && asksEmpty))
                    continue;
                // Book times arrive in milliseconds and are stored in microseconds, so they
                // compare directly with print times and clockUs_.
                snapshot.tUs = replayMsToUs(tMs);
                snapshot.symbol = upper;
                // QByteArray is implicitly shared, so every snapshot refers to the same bytes.
                // This also keeps the body alive for as long as any snapshot needs its offsets.
                snapshot.document = body;
                if (bidsEmpty)
                    snapshot.bidsAt = -1;
                if (asksEmpty)
                    snapshot.asksAt = -1;
                last = snapshot.tUs;
                book.snapshots.append(std::move(snapshot));
            }
            ok = ok && !scan.failed();
        } else if (key == "truncated") {
            ok = scan.boolOrFalse(&book.truncated);
        } else if (key == "error") {
            hasError = true;
            ok = scan.skipValue();
        } else {
            ok = scan.skipValue();
        }
        if (!ok)
            break;
    }
    if (scan.failed() || !scan.atEnd() || hasError)
        return std::nullopt;
    return book;
}

// Parses both sides anew on each call, which spreads the cost of a large book over its playback.
// The timestamp goes back to milliseconds.
QJsonObject ReplayFeed::DepthSnapshot::payload() const
{
    return {{QStringLiteral("symbol"), symbol},
            {QStringLiteral("bids"), replayBookSideArray(document, bidsAt, bidsLength)},
            {QStringLiteral("asks"), replayBookSideArray(document, asksAt, asksLength)},
            {QStringLiteral("timestamp"), tUs / 1000}};
}

// ---- the feed ----

namespace {

// Counts from its first call on a steady clock, so setting the system time cannot make the tape
// jump. The values mean something just as differences.
qint64 replayMonotonicUs()
{
    static const QElapsedTimer started = [] {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }();
    return started.nsecsElapsed() / 1000;
}

} // namespace

ReplayFeed::ReplayFeed(QObject* parent)
    : QObject(parent), network_(new CappedNetworkAccessManager(this)), paceTimer_(new QTimer(this)),
      paceClock_(replayMonotonicUs), retryClock_([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    // Each wake is armed separately, because the wait differs from print to print. The precise
    // type matters since the waits are often a few milliseconds, which a coarse timer may round.
    paceTimer_->setSingleShot(true);
    paceTimer_->setTimerType(Qt::PreciseTimer);
    connect(paceTimer_, &QTimer::timeout, this, &ReplayFeed::onPaceTimer);
    // The service announces results for all its users, so onParseBuilt picks out its own by token.
    // Passing this as context runs the lambda in the feed's thread and ends the connection with
    // the feed.
    connect(&WorkspaceBuildService::instance(), &WorkspaceBuildService::built, this,
            [this](qulonglong token, std::shared_ptr<void> result) { onParseBuilt(token, result); });
}

ReplayFeed::~ReplayFeed()
{
    cancelFetch();
}

// Sets the millisecond clock that times the chunk retries; an empty function restores the system
// clock.
void ReplayFeed::setRetryClock(std::function<qint64()> clock)
{
    retryClock_ = clock ? std::move(clock) : std::function<qint64()>([] { return QDateTime::currentMSecsSinceEpoch(); });
}

void ReplayFeed::setState(State s)
{
    // A signal goes out just for a real change, so a load begun while another is loading sends no
    // second Loading.
    if (state_ == s)
        return;
    state_ = s;
    emit stateChanged(s);
}

void ReplayFeed::fail(const QString& message)
{
    // The state changes first, so a slot on error() already sees Error, and a slot that starts a
    // new load from there is not overwritten afterwards.
    setState(State::Error);
    emit error(message);
}

// Clears the old tape, book, requests and retry delay, but leaves the state, window and clock to
// the caller. The new generation_ tells a loop that is in the middle of an emit that its cursors
// are no longer valid.
void ReplayFeed::reset(const QString& symbol)
{
    cancelFetch();
    paceTimer_->stop();
    ++generation_;
    ticks_.clear();
    cursor_ = 0;
    truncated_ = false;
    clamped_ = false;
    snapshots_.clear();
    depthCursor_ = 0;
    depthTruncated_ = false;
    pendingDepthBody_.clear();
    sessionLoad_ = false;
    chunkRetryDelayMs_ = 0;
    chunkRetryNotBeforeMs_ = 0;
    symbol_ = symbol.toUpper();
}

void ReplayFeed::dropReply(QNetworkReply*& reply)
{
    if (!reply)
        return;
    QNetworkReply* doomed = reply;
    // The member is cleared and the signals are cut before abort(), since abort() itself emits
    // finished and would otherwise run the handlers for a reply that is being thrown away.
    reply = nullptr;
    doomed->disconnect(this);
    doomed->abort();
    doomed->deleteLater();
}

void ReplayFeed::cancelFetch()
{
    dropReply(tickReply_);
    dropReply(depthReply_);
    dropReply(chunkReply_);
    // A parse already submitted is not stopped here. Its result arrives later under a token that
    // matches nothing and is ignored; 0 stands for "none pending".
    tapeParseToken_ = 0;
    chunkParseToken_ = 0;
    bookParseToken_ = 0;
}

// Starts a GET for the current symbol_ and window, or returns null if the backend address gives no
// valid URL. The caller connects finished and keeps the pointer, by which the handlers recognise
// their reply.
QNetworkReply* ReplayFeed::sendRequest(const QString& path, qint64 fromMs, qint64 toMs, const QString& token)
{
    QUrl url = backendUrl(backendBaseUrl(), path);
    if (!url.isValid())
        return nullptr;
    QUrlQuery query;
    // Percent-encoded here so that no symbol can add query items ("+" and "&" included).
    query.addQueryItem(QStringLiteral("symbol"), QString::fromLatin1(QUrl::toPercentEncoding(symbol_)));
    query.addQueryItem(QStringLiteral("from"), QString::number(fromMs));
    query.addQueryItem(QStringLiteral("to"), QString::number(toMs));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kReplayUserAgent));
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(kReplayTransferTimeoutMs);
    // Only over https or to a loopback address.
    attachBearerToken(request, token);
    QNetworkReply* reply = network_->get(request);
    capReplyBody(reply, kTapeReplyCap);
    return reply;
}

qulonglong ReplayFeed::submitParse(const QByteArray& body)
{
    const QString symbol = symbol_;
    // The job captures copies and not the feed, so it stays valid if the feed is reset or
    // destroyed before it runs.
    return WorkspaceBuildService::instance().submit([symbol, body]() -> std::shared_ptr<void> {
        return std::make_shared<ParsedTape>(parseTicks(symbol, body));
    });
}

// A book of up to 16 MiB takes longer to scan than the GUI thread can give it.
void ReplayFeed::submitBookParse(const QByteArray& body)
{
    const QString symbol = symbol_;
    bookParseToken_ = WorkspaceBuildService::instance().submit([symbol, body]() -> std::shared_ptr<void> {
        std::optional<ParsedBook> book = parseBookDocument(symbol, body);
        // A null result stands for an unreadable book; onParseBuilt turns it back into nullopt.
        return book ? std::make_shared<ParsedBook>(std::move(*book)) : nullptr;
    });
}

// Requests the whole window at once, prints and book side by side. The prints decide whether the
// load succeeds; the book is optional, and its failure ends in depthLoaded(0, false) rather than
// in Error.
void ReplayFeed::load(const QString& symbol, qint64 fromMs, qint64 toMs)
{
    reset(symbol);
    fromMs_ = fromMs;
    toMs_ = toMs;
    clockUs_ = replayMsToUs(fromMs);
    if (hasControlChar(symbol_)) {
        fail(QString::fromLatin1(kControlCharInSymbol));
        return;
    }
    if (symbol_.isEmpty() || fromMs < 1 || toMs <= fromMs) {
        fail(QString::fromLatin1(kReplayInvalidWindow));
        return;
    }
    setState(State::Loading);
    const QString token = currentSessionToken();
    tickReply_ = sendRequest(QString::fromLatin1(kReplayTicksPath), fromMs, toMs, token);
    if (!tickReply_) {
        fail(QString::fromLatin1(kReplayFetchFailed).arg(QStringLiteral("invalid backend address")));
        return;
    }
    connect(tickReply_, &QNetworkReply::finished, this, &ReplayFeed::onFetchFinished);
    depthReply_ = sendRequest(QString::fromLatin1(kReplayDepthPath), fromMs, toMs, token);
    if (depthReply_)
        connect(depthReply_, &QNetworkReply::finished, this, &ReplayFeed::onDepthFetchFinished);
}

void ReplayFeed::onFetchFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply || reply != tickReply_)
        return;
    tickReply_ = nullptr;
    reply->deleteLater();
    QByteArray depthBody;
    // Taken out before the checks so that a failed tape leaves no book waiting; it is put back
    // below once the prints go to the parser.
    depthBody.swap(pendingDepthBody_);
    QString problem;
    const QByteArray body = cappedReplyBody(reply, &problem);
    if (!problem.isEmpty()) {
        fail(QString::fromLatin1(kReplayFetchFailed).arg(problem));
        return;
    }
    if (body.isEmpty()) {
        fail(QString::fromLatin1(kReplayFetchEmptyBody));
        return;
    }
    pendingDepthBody_ = depthBody;
    parseGeneration_ = generation_;
    tapeParseToken_ = submitParse(body);
}

void ReplayFeed::onDepthFetchFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply || reply != depthReply_)
        return;
    depthReply_ = nullptr;
    reply->deleteLater();
    QString problem;
    const QByteArray body = cappedReplyBody(reply, &problem);
    if (replyTooLarge(*reply))
        logFormat(LogLevel::Warn, "ReplayFeed: book of {} refused: {}", symbol_.toStdString(), problem.toStdString());
    if (body.isEmpty()) {
        emit depthLoaded(0, false);
        return;
    }
    // A book that arrives before the prints must wait, because applyTape clears the snapshots.
    // onParseBuilt submits it once the tape is in place.
    if (state_ == State::Loading)
        pendingDepthBody_ = body;
    else
        submitBookParse(body);
}

void ReplayFeed::onParseBuilt(qulonglong token, const std::shared_ptr<void>& result)
{
    if (token == 0)
        return;
    // The token must match before the result is used, because it alone tells which type the
    // untyped pointer holds.
    if (token == bookParseToken_) {
        bookParseToken_ = 0;
        auto* book = static_cast<ParsedBook*>(result.get());
        applyBook(book ? std::optional<ParsedBook>(std::move(*book)) : std::nullopt);
        return;
    }
    auto* parsed = static_cast<ParsedTape*>(result.get());
    if (token == tapeParseToken_) {
        tapeParseToken_ = 0;
        // The generation has moved on since the prints were submitted, so they no longer belong to
        // the current state of the feed.
        if (parseGeneration_ != generation_)
            return;
        if (parsed && parsed->ok) {
            applyTape(*parsed);
            if (!pendingDepthBody_.isEmpty()) {
                QByteArray body;
                body.swap(pendingDepthBody_);
                submitBookParse(body);
            }
            return;
        }
        pendingDepthBody_.clear();
        fail(parsed ? parsed->error : QString::fromLatin1(kReplayMalformedPayload));
        return;
    }
    if (token != chunkParseToken_)
        return;
    // Cleared before the result is used: appendChunk may call fetchChunk, which refuses to start
    // while a chunk parse is pending.
    chunkParseToken_ = 0;
    if (!sessionLoad_)
        return;
    // While the state is Loading this is the session's first chunk, and a failure ends the load.
    // Later failures just schedule a retry, so playback of what is already there goes on.
    if (parsed && parsed->ok) {
        appendChunk(*parsed, state_ == State::Loading);
    } else if (state_ == State::Loading) {
        fail(parsed ? parsed->error : QString::fromLatin1(kReplayChunkLoadFailed));
        return;
    } else {
        chunkFailed();
    }
    // New prints may have arrived while the feed was polling for them; rescheduling picks them up
    // now rather than at the next poll.
    if (state_ == State::Playing)
        restartPace();
}

void ReplayFeed::applyTape(ParsedTape& parsed)
{
    snapshots_.clear();
    depthCursor_ = 0;
    depthTruncated_ = false;
    ticks_ = std::move(parsed.ticks);
    cursor_ = 0;
    // The window comes from the payload and not from the request, so from here on seek and
    // progress follow the range the backend reports.
    fromMs_ = parsed.fromMs;
    toMs_ = parsed.toMs;
    truncated_ = parsed.truncated;
    clamped_ = parsed.clamped;
    clockUs_ = replayMsToUs(fromMs_);
    setState(State::Ready);
    emit loaded(tickCount(), truncated_);
    emit progress(fromMs_, fromMs_, toMs_);
}

bool ReplayFeed::depthPlayable() const
{
    return state_ != State::Idle && state_ != State::Loading && state_ != State::Error;
}

// Applies a book at once, without the service. It is refused, with depthLoaded(0, false), unless a
// tape is ready to go with it.
bool ReplayFeed::parseDepth(const QString& symbol, const QByteArray& body)
{
    return applyBook(depthPlayable() ? parseBookDocument(symbol, body) : std::nullopt);
}

bool ReplayFeed::applyBook(std::optional<ParsedBook> book)
{
    // Replacing the snapshots invalidates depthCursor_, so a loop that is sending book states has
    // to stop.
    ++generation_;
    snapshots_.clear();
    depthCursor_ = 0;
    depthTruncated_ = false;
    if (!book || !depthPlayable()) {
        emit depthLoaded(0, false);
        return false;
    }
    snapshots_ = std::move(book->snapshots);
    depthTruncated_ = book->truncated;
    emit depthLoaded(int(snapshots_.size()), depthTruncated_);
    const auto upper = std::upper_bound(snapshots_.cbegin(), snapshots_.cend(), clockUs_,
                                        [](qint64 t, const DepthSnapshot& s) { return t < s.tUs; });
    // The book may arrive after playback has begun. Snapshots up to the clock are skipped and just
    // the latest of them is sent: with snapshots at 1, 2 and 3 s and the clock at 2.5 s, the
    // cursor becomes 2 and the 2 s snapshot goes out.
    depthCursor_ = int(upper - snapshots_.cbegin());
    if (depthCursor_ > 0) {
        const DepthSnapshot& current = snapshots_.at(depthCursor_ - 1);
        emit depthSnapshot(symbol_, current.payload(), current.tUs / 1000);
    }
    return true;
}

bool ReplayFeed::loadFromJson(const QString& symbol, const QByteArray& body)
{
    reset(symbol);
    ParsedTape parsed = parseTicks(symbol_, body);
    if (!parsed.ok) {
        fail(parsed.error);
        return false;
    }
    applyTape(parsed);
    return true;
}

void ReplayFeed::play()
{
    // seek moves Finished to Paused, which is what lets the check below pass, so playing again
    // starts from the beginning.
    if (state_ == State::Finished)
        seek(fromMs_);
    if (state_ != State::Ready && state_ != State::Paused)
        return;
    setState(State::Playing);
    restartPace();
}

void ReplayFeed::pause()
{
    if (state_ != State::Playing)
        return;
    paceTimer_->stop();
    setState(State::Paused);
}

void ReplayFeed::setSpeed(double x)
{
    // NaN fails both comparisons below and would be stored as the speed; infinities are simply
    // clamped to 16 or 0.25.
    if (std::isnan(x))
        return;
    speed_ = x > kReplayMaxSpeed ? kReplayMaxSpeed : x < kReplayMinSpeed ? kReplayMinSpeed : x;
    // The anchor has to be renewed with the speed. Otherwise all wall time since the old anchor
    // would count at the new rate: 10 s played at 1x would turn into 20 s on a switch to 2x.
    if (state_ == State::Playing)
        restartPace();
}

void ReplayFeed::setSkipSilence(bool on)
{
    if (skipSilence_ == on)
        return;
    skipSilence_ = on;
    if (state_ == State::Playing)
        restartPace();
}

bool ReplayFeed::hasNextPrint()
{
    // Asked before the cursor is tested, so that the next chunk is normally requested while prints
    // remain to play.
    if (sessionLoad_)
        prefetchIfNeeded();
    if (cursor_ < tickCount())
        return true;
    if (sessionLoad_ && loadedToMs_ < sessionToMs_) {
        // Waiting for the next chunk is no time the tape played.
        paceAnchored_ = false;
        // The timer comes back through onPaceTimer to this method, which tries the fetch again.
        // False therefore means that the wait or the end has been handled, and the caller should
        // just return.
        paceTimer_->start(kReplayChunkPollMs);
    } else {
        finishPlayback();
    }
    return false;
}

void ReplayFeed::setPaceClock(std::function<qint64()> clock)
{
    paceClock_ = clock ? std::move(clock) : std::function<qint64()>(replayMonotonicUs);
    // An anchor taken from the old clock has no relation to readings of the new one.
    paceAnchored_ = false;
}

// Ties the present wall time to the present tape time. Later positions are computed from this pair
// rather than added up wait by wait, so timer delays do not accumulate.
void ReplayFeed::anchorPace()
{
    paceAnchorWallUs_ = paceClock_();
    paceAnchorTapeUs_ = clockUs_;
    paceAnchored_ = true;
}

qint64 ReplayFeed::pacedTapeUs() const
{
    // With the anchor at tape time 1,000,000 µs, 500,000 µs of wall time at 2x gives 2,000,000 µs.
    // Valid just while paceAnchored_ is true.
    return paceAnchorTapeUs_ + qint64(double(paceClock_() - paceAnchorWallUs_) * speed_);
}

void ReplayFeed::restartPace()
{
    paceTimer_->stop();
    paceAnchored_ = false;
    scheduleNext();
}

void ReplayFeed::scheduleNext()
{
    if (state_ != State::Playing || !hasNextPrint())
        return;
    if (!paceAnchored_)
        anchorPace();
    const qint64 nextUs = ticks_.at(cursor_).tUs;
    // Tape microseconds become wall milliseconds: 2,000,000 µs ahead at 4x is a 500 ms wait. A
    // print already overdue gives 0.
    double waitMs = double(std::max<qint64>(0, nextUs - pacedTapeUs())) / (speed_ * 1000.0);
    if (skipSilence_ && waitMs > kReplaySilenceMs) {
        // The lead is scaled by speed so that it lasts 150 ms of wall time. At 2x, a gap of 10 s
        // of tape means a 5000 ms wait, so the clock jumps to 300,000 µs before the print.
        const qint64 target = nextUs - qint64(speed_ * kReplaySilenceLeadMs * 1000.0);
        // The jump may go forward, not back behind tape time that has already been reached.
        if (target > clockUs_) {
            clockUs_ = target;
            // Without a new anchor the pace would still count from before the gap, and the jump
            // would have no effect on later waits.
            anchorPace();
            // Book changes inside the skipped gap are still sent, in order. If a slot seeks or
            // reloads meanwhile, this pass must not arm the timer with its outdated wait.
            if (!emitDepthUpTo(clockUs_))
                return;
            emit progress(clockUs_ / 1000, fromMs_, toMs_);
            waitMs = kReplaySilenceLeadMs;
        }
    }
    const double wait = std::min(std::ceil(waitMs), double(kReplayMaxWaitMs));
    paceTimer_->start(wait > 0.0 ? int(wait) : 0);
}

void ReplayFeed::onPaceTimer()
{
    if (state_ != State::Playing || !hasNextPrint())
        return;
    if (!paceAnchored_)
        anchorPace();
    const qint64 base = ticks_.at(cursor_).tUs;
    const qint64 dueUs = pacedTapeUs();
    if (double(base - dueUs) / (speed_ * 1000.0) > kReplayMaxWaitMs + 0.5) {
        // The wait was cut at 60 s of wall time: move the clock to where the pace is and wait again.
        clockUs_ = std::max(clockUs_, dueUs);
        if (!emitDepthUpTo(clockUs_))
            return;
        emit progress(clockUs_ / 1000, fromMs_, toMs_);
        scheduleNext();
        return;
    }
    const quint64 noted = generation_;
    // Book states up to the print's time go out first, so a listener sees the print against the
    // book of that moment.
    if (!emitDepthUpTo(base))
        return;
    // One window of the tape a wake, as when on time: what fell due while a wake was late
    // follows at once, a window a turn, so the trader's orders and the risk checks still
    // come between the prints, and the pace, kept to the wall clock from its anchor, does
    // not fall back by every late timer.
    const qint64 window = qint64(speed_ * 1000.0);
    // The state is tested on every round because a slot on tick() may pause the feed.
    while (state_ == State::Playing && cursor_ < tickCount() && ticks_.at(cursor_).tUs - base < window) {
        const Tick& print = ticks_.at(cursor_);
        clockUs_ = print.tUs;
        emit tick(symbol_, print.price, print.size, print.isBuy, print.tUs / 1000);
        // seek or a reload has already set cursor_, and stepping it here would skip a print. After
        // a mere pause the generation is unchanged, so the cursor does advance and the print is
        // not repeated on resuming.
        if (generation_ != noted)
            return;
        ++cursor_;
    }
    emit progress(clockUs_ / 1000, fromMs_, toMs_);
    scheduleNext();
}

// Sends the snapshots up to and including the limit. False means that a slot changed the tape or
// the position, and the caller must return without touching cursors or clock.
bool ReplayFeed::emitDepthUpTo(qint64 limitUs)
{
    const quint64 noted = generation_;
    while (depthCursor_ < snapshots_.size() && snapshots_.at(depthCursor_).tUs <= limitUs) {
        const DepthSnapshot& snapshot = snapshots_.at(depthCursor_);
        emit depthSnapshot(symbol_, snapshot.payload(), snapshot.tUs / 1000);
        if (generation_ != noted)
            return false;
        ++depthCursor_;
    }
    return true;
}

void ReplayFeed::finishPlayback()
{
    paceTimer_->stop();
    clockUs_ = replayMsToUs(toMs_);
    // Snapshots after the last print still belong to the window, so they are sent before the end
    // is announced.
    if (!emitDepthUpTo(clockUs_))
        return;
    emit progress(toMs_, fromMs_, toMs_);
    setState(State::Finished);
    emit finished();
}

void ReplayFeed::seek(qint64 tMs)
{
    if (state_ == State::Idle || state_ == State::Loading || state_ == State::Error)
        return;
    qint64 t = tMs > toMs_ ? toMs_ : tMs < fromMs_ ? fromMs_ : tMs;
    if (sessionLoad_ && !ticks_.isEmpty() && ticks_.last().tUs / 1000 < t) {
        prefetchIfNeeded();
        // A session can seek just as far as it has loaded. With the last print at 5,000,700 µs, a
        // later target becomes 5000 ms, so that print itself is still to come.
        t = ticks_.last().tUs / 1000;
    }
    // Moves the cursors under any loop now sending prints or snapshots, so that loop has to stop.
    ++generation_;
    clockUs_ = replayMsToUs(t);
    // Prints and book use opposite bounds. A print exactly at the target is still to be played,
    // hence lower_bound; a snapshot exactly at the target already applies, hence upper_bound and
    // the entry before it.
    const auto lower = std::lower_bound(ticks_.cbegin(), ticks_.cend(), clockUs_,
                                        [](const Tick& print, qint64 at) { return print.tUs < at; });
    cursor_ = int(lower - ticks_.cbegin());
    if (state_ == State::Finished)
        setState(State::Paused);
    if (!snapshots_.isEmpty()) {
        const auto upper = std::upper_bound(snapshots_.cbegin(), snapshots_.cend(), clockUs_,
                                            [](qint64 at, const DepthSnapshot& s) { return at < s.tUs; });
        depthCursor_ = int(upper - snapshots_.cbegin());
        if (depthCursor_ > 0) {
            const DepthSnapshot& current = snapshots_.at(depthCursor_ - 1);
            emit depthSnapshot(symbol_, current.payload(), current.tUs / 1000);
        }
    }
    emit progress(t, fromMs_, toMs_);
    if (state_ == State::Playing)
        restartPace();
}

// Steps the tape to a given time in one call, sending everything up to and including it. Refused
// during Playing, when the timer moves the same cursors. True means that tape remains; false means
// the end, a refusal or an interruption by a slot.
bool ReplayFeed::advanceTo(qint64 tMs)
{
    if (state_ != State::Ready && state_ != State::Paused && state_ != State::Finished)
        return false;
    if (sessionLoad_)
        prefetchIfNeeded();
    const quint64 noted = generation_;
    const qint64 target = replayMsToUs(std::min(tMs, toMs_));
    while (cursor_ < tickCount() && ticks_.at(cursor_).tUs <= target) {
        const Tick print = ticks_.at(cursor_);
        // Done for every print here, so prints and book changes come out merged in time order.
        if (!emitDepthUpTo(print.tUs))
            return false;
        clockUs_ = print.tUs;
        emit tick(symbol_, print.price, print.size, print.isBuy, print.tUs / 1000);
        if (generation_ != noted)
            return false;
        ++cursor_;
    }
    if (!emitDepthUpTo(target))
        return false;
    // A target earlier than the clock sends nothing and leaves the clock where it is; going back
    // needs seek.
    clockUs_ = std::max(clockUs_, target);
    emit progress(clockUs_ / 1000, fromMs_, toMs_);
    return clockUs_ < replayMsToUs(toMs_);
}

// ---- chunked loading ----

void ReplayFeed::loadSession(const QString& symbol, qint64 fromMs, qint64 toMs)
{
    // A window that fits in one chunk takes the plain path, which leaves sessionLoad_ false and
    // switches off the chunk logic. Testing fromMs first keeps the subtraction from overflowing.
    if (fromMs >= 1 && toMs > fromMs && toMs - fromMs <= kChunkMs) {
        load(symbol, fromMs, toMs);
        return;
    }
    reset(symbol);
    sessionLoad_ = true;
    sessionFromMs_ = fromMs_ = fromMs;
    sessionToMs_ = toMs_ = toMs;
    clockUs_ = replayMsToUs(fromMs);
    // The end of the time covered so far, and the start of the next request. It advances with the
    // window each chunk reports, even if that chunk holds no prints.
    loadedToMs_ = fromMs;
    const bool controlChar = hasControlChar(symbol_);
    if (controlChar || symbol_.isEmpty() || fromMs < 1 || toMs <= fromMs) {
        sessionLoad_ = false;
        fail(QString::fromLatin1(controlChar ? kControlCharInSymbol : kReplayInvalidSessionWindow));
        return;
    }
    setState(State::Loading);
    fetchChunk(loadedToMs_);
}

void ReplayFeed::fetchChunk(qint64 startMs)
{
    // One chunk at a time, from request to parsed result, because the next start depends on what
    // the last chunk covered.
    if (!sessionLoad_ || chunkReply_ || chunkParseToken_ != 0 || startMs >= sessionToMs_)
        return;
    // Compared by subtraction so that adding the chunk length cannot overflow for a start near the
    // maximum; the last chunk is cut at the session's end.
    const qint64 endMs = startMs > sessionToMs_ - kChunkMs ? sessionToMs_ : startMs + kChunkMs;
    chunkReply_ = sendRequest(QString::fromLatin1(kReplayTicksPath), startMs, endMs, currentSessionToken());
    if (!chunkReply_) {
        if (state_ == State::Loading)
            fail(QString::fromLatin1(kReplayChunkFetchFailed).arg(QStringLiteral("invalid backend address")));
        return;
    }
    connect(chunkReply_, &QNetworkReply::finished, this, &ReplayFeed::onChunkFetchFinished);
}

void ReplayFeed::onChunkFetchFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply || reply != chunkReply_)
        return;
    chunkReply_ = nullptr;
    reply->deleteLater();
    // Loading lasts until the first chunk with prints, or the end of the session, has been
    // reached, so it tells a failure that ends the load from one that is retried.
    const bool first = state_ == State::Loading;
    QString problem;
    const QByteArray body = cappedReplyBody(reply, &problem);
    // With nothing else in flight a first chunk would wait forever: say so instead.
    if (problem.isEmpty() && body.isEmpty())
        problem = QStringLiteral("empty body");
    if (!problem.isEmpty()) {
        if (first)
            fail(QString::fromLatin1(kReplayChunkFetchFailed).arg(problem));
        else
            chunkFailed();
        return;
    }
    chunkParseToken_ = submitParse(body);
}

void ReplayFeed::chunkFailed()
{
    // The pace poll would ask again every 120 ms; wait 1 s, doubling to 30 s, instead.
    chunkRetryDelayMs_ = chunkRetryDelayMs_ == 0 ? kReplayFirstRetryMs
                                                 : std::min(chunkRetryDelayMs_ * 2, kReplayMaxRetryMs);
    // Successive failures wait 1, 2, 4, 8, 16 and then 30 s, as the doubled 32 s is cut.
    // appendChunk sets the delay back to 0 when a chunk covers new time.
    chunkRetryNotBeforeMs_ = retryClock_() + chunkRetryDelayMs_;
}

void ReplayFeed::appendChunk(ParsedTape& parsed, bool first)
{
    const qint64 before = loadedToMs_;
    loadedToMs_ = std::max(loadedToMs_, parsed.toMs);
    // A chunk that covers no new time would be asked for again at once: treat it as failed.
    if (loadedToMs_ == before)
        chunkFailed();
    else
        chunkRetryDelayMs_ = 0;
    if (first) {
        // An empty stretch at the start, such as a quiet period, is passed over chunk by chunk
        // while the state stays Loading. A session without a single print still becomes Ready when
        // its end is reached.
        if (parsed.ticks.isEmpty() && loadedToMs_ < sessionToMs_) {
            if (loadedToMs_ > before)
                fetchChunk(loadedToMs_);
            else
                fail(QString::fromLatin1(kReplayChunkLoadFailed));
            return;
        }
        ticks_ = std::move(parsed.ticks);
        cursor_ = 0;
        truncated_ = parsed.truncated;
        clamped_ = false;
        clockUs_ = replayMsToUs(sessionFromMs_);
        setState(State::Ready);
        emit loaded(tickCount(), truncated_);
        emit progress(sessionFromMs_, sessionFromMs_, sessionToMs_);
        return;
    }
    // Fixed before the loop: prints that overlap the loaded tape are dropped, while two new prints
    // sharing one time are both kept. Appending at the end leaves cursor_ valid during playback.
    const qint64 threshold = ticks_.isEmpty() ? 0 : ticks_.last().tUs;
    ticks_.reserve(ticks_.size() + parsed.ticks.size());
    for (const Tick& print : std::as_const(parsed.ticks))
        if (print.tUs > threshold)
            ticks_.append(print);
    if (parsed.truncated)
        truncated_ = true;
}

void ReplayFeed::prefetchIfNeeded()
{
    if (!sessionLoad_ || chunkReply_ || chunkParseToken_ != 0 || loadedToMs_ >= sessionToMs_)
        return;
    // The pace poll calls this repeatedly, so the delay is enforced here and not by a timer of its
    // own.
    if (chunkRetryDelayMs_ > 0 && retryClock_() < chunkRetryNotBeforeMs_)
        return;
    // With nothing loaded the session's start stands in for the last print, so the fetch is due at
    // once.
    const qint64 lastUs = ticks_.isEmpty() ? replayMsToUs(sessionFromMs_) : ticks_.last().tUs;
    // If the last print is 80 s ahead of the clock, the 90 s lead has been reached and the chunk
    // is requested; at 100 s it is not yet. An exhausted cursor asks regardless of the clock.
    if (clockUs_ + kReplayPrefetchLeadUs >= lastUs || cursor_ >= tickCount())
        fetchChunk(loadedToMs_);
}

} // namespace veltrane
