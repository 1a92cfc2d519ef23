/*
 * Writes session events as one JSON object per line to a file per session, and reads such files
 * back as a time-ordered list for a window and an optional symbol. Writing needs begin() first,
 * which sets the file path; until then append() drops events. Reading tries a strict in-place
 * scanner on each line and falls back to the full JSON parser for lines the scanner rejects. Both
 * paths fill the same field record, from which time, symbol and type are resolved in one place.
 * Text found by the scanner stays a view into the file's bytes until a line is kept.
 */
#include "replay/SessionRecorder.h"

#include "journal/NormalizedSymbol.h"
#include "services/Logger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace veltrane {

namespace {

constexpr int kSessionFilesKept = 60;
constexpr char kSessionFilePattern[] = "session-*.jsonl";

// A line longer than this is no event of ours; it is passed over unread.
constexpr qsizetype kSessionLineLimit = 1 << 20;

// Indexed by the numeric value of SessionEventType, in both directions: position 2 is read and
// written as "order_submit". The order must therefore follow the enum, and a new key belongs at
// the matching index.
constexpr std::array<const char*, 12> kSessionTypeKeys = {
    "arm",        "disarm",  "order_submit", "order_cancel", "flatten", "symbol_switch",
    "tf_switch", "panel_focus", "note",      "fill",         "qty_change", "order_modify",
};

SessionEventType sessionTypeFromKey(std::string_view key)
{
    for (size_t i = 0; i < kSessionTypeKeys.size(); ++i)
        if (key == kSessionTypeKeys[i])
            return SessionEventType(i);
    // An unrecognised or empty key still yields an event, of type unknown, so lines with other
    // types are loaded rather than dropped.
    return SessionEventType::unknown;
}

// Saturating: a time beyond 64-bit milliseconds lands at the end of the range.
int64_t sessionTimeFromNumber(double value)
{
    // This is 2^63, one above the largest int64_t, and converting it would overflow; hence the >=
    // test before the cast below. Its negative is exactly the smallest int64_t.
    constexpr double kLimit = 9.2233720368547758e18;
    // Unreadable (beyond a double): past every window.
    if (std::isnan(value) || value >= kLimit)
        return std::numeric_limits<int64_t>::max();
    if (value <= -kLimit)
        return std::numeric_limits<int64_t>::min();
    // The cast drops the fraction: 1500.9 becomes 1500.
    return int64_t(value);
}

// A number text the scanner vouched for; plain integers skip the floating-point reader.
double sessionNumberValue(std::string_view text)
{
    // from_chars leaves the value untouched when the number is out of range, so "1e999" comes back
    // as NaN. A time then saturates to the end of the range, and a quote counts as absent.
    double value = std::numeric_limits<double>::quiet_NaN();
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

int64_t sessionTimeFromText(std::string_view text)
{
    // Eighteen characters fit in 64 bits whatever the digits, so "1700000000123" is read exactly
    // as an integer. "1.7e12" has a point and an exponent and goes through the double, giving
    // 1700000000000.
    if (text.size() <= 18 && text.find_first_of(".eE") == std::string_view::npos) {
        int64_t value = 0;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc() && ptr == text.data() + text.size())
            return value;
    }
    return sessionTimeFromNumber(sessionNumberValue(text));
}

double sessionQuoteValue(std::string_view text, double decoded)
{
    // The scanner leaves number text and the slow path leaves a decoded double. With neither, the
    // result is the NaN default, meaning no quote.
    return text.empty() ? decoded : sessionNumberValue(text);
}

// The fields of one line as read, before they become an event.
struct SessionLineFields {
    bool hasTime = false;
    bool timeIsNumber = false;
    double time = 0.0;        // the slow path's value
    // The views in this struct point into the line's bytes or, for the slow path's type, into a
    // caller's buffer; both must outlive the struct's use.
    std::string_view timeText;  // the fast path's digits, read once the line is wanted
    std::string_view type;
    std::string_view symbol;
    std::string_view detail;
    double last = std::numeric_limits<double>::quiet_NaN();
    double bid = std::numeric_limits<double>::quiet_NaN();
    double ask = std::numeric_limits<double>::quiet_NaN();
    std::string_view lastText, bidText, askText;
    // Set by the slow path, whose strings are already decoded.
    QString symbolText;
    QString detailText;
    // Tells the reader which set of fields to use: the decoded strings and double time, or the raw
    // views.
    bool decoded = false;
};

// The recorder's own lines are flat objects of plain strings and numbers with one "ctx"
// object of numbers. This reads exactly that shape; anything else (escapes, literals,
// arrays, deeper objects) is left to the full JSON parser.
class SessionLineScanner {
public:
    SessionLineScanner(const char* begin, const char* end) : p_(begin), end_(end) {}

    // Returns false on any departure from the expected shape, possibly after filling some fields,
    // so the caller must discard the record before trying the other parser.
    bool scan(SessionLineFields* out)
    {
        if (!objectOf([&](std::string_view key) { return topValue(key, out); }))
            return false;
        // Text after the closing brace makes the scan fail, as "{} x" would.
        skipBlanks();
        return p_ == end_;
    }

private:
    // Walks one object and calls onMember with the cursor on the value; the callback must consume
    // exactly that value. After a comma another key is required, so {"a":1,} is rejected. A
    // repeated key overwrites the earlier value.
    template <typename OnMember>
    bool objectOf(OnMember onMember)
    {
        skipBlanks();
        if (!take('{'))
            return false;
        skipBlanks();
        if (take('}'))
            return true;
        for (;;) {
            std::string_view key;
            skipBlanks();
            if (!string(&key))
                return false;
            skipBlanks();
            if (!take(':'))
                return false;
            skipBlanks();
            if (!onMember(key))
                return false;
            skipBlanks();
            if (take(','))
                continue;
            return take('}');
        }
    }

    bool topValue(std::string_view key, SessionLineFields* out)
    {
        // A "ctx" that is not an object fails the scan, which hands the line to the full parser.
        if (key == "ctx")
            return peek('{') && objectOf([&](std::string_view quoteKey) { return quoteValue(quoteKey, out); });
        if (key == "tMs") {
            // A quoted time is consumed but flagged as not a number, so the reader can skip the
            // line without a second parse.
            out->hasTime = true;
            out->timeIsNumber = peekNumber();
            if (out->timeIsNumber)
                return number(&out->timeText);
            std::string_view ignored;
            return string(&ignored);
        }
        std::string_view text;
        // Numbers under other keys are passed over. A numeric "type" thus stays empty and ends as
        // unknown, the same result the slow path gives.
        if (peekNumber()) {
            std::string_view ignored;
            return number(&ignored);
        }
        if (!string(&text))
            return false;
        if (key == "type")
            out->type = text;
        else if (key == "sym")
            out->symbol = text;
        else if (key == "detail")
            out->detail = text;
        return true;
    }

    bool quoteValue(std::string_view key, SessionLineFields* out)
    {
        std::string_view value;
        if (!peekNumber() || !number(&value))
            return false;
        if (key == "last")
            out->lastText = value;
        else if (key == "bid")
            out->bidText = value;
        else if (key == "ask")
            out->askText = value;
        return true;
    }

    bool string(std::string_view* out)
    {
        if (!take('"'))
            return false;
        const char* start = p_;
        while (p_ < end_ && *p_ != '"') {
            // A backslash would need decoding, which a view cannot hold, so it ends the fast path.
            // The unsigned cast keeps UTF-8 bytes above 0x7F from looking like control characters.
            if (*p_ == '\\' || static_cast<unsigned char>(*p_) < 0x20)
                return false;
            ++p_;
        }
        if (p_ == end_)
            return false;
        *out = std::string_view(start, size_t(p_ - start));
        ++p_;
        return true;
    }

    bool peekNumber() const { return p_ < end_ && (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')); }

    // JSON's number grammar; the text is read later, only for lines that are kept.
    bool number(std::string_view* out)
    {
        const char* start = p_;
        if (p_ < end_ && *p_ == '-')
            ++p_;
        // After a leading zero no further digit is taken: in "012" the scan stops before the 1,
        // and the enclosing object then fails for want of a comma or brace.
        if (p_ < end_ && *p_ == '0')
            ++p_;
        else if (!digits())
            return false;
        if (p_ < end_ && *p_ == '.') {
            ++p_;
            if (!digits())
                return false;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (!digits())
                return false;
        }
        *out = std::string_view(start, size_t(p_ - start));
        return true;
    }

    bool digits()
    {
        const char* start = p_;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
            ++p_;
        return p_ > start;
    }

    void skipBlanks()
    {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n'))
            ++p_;
    }
    bool peek(char c) const { return p_ < end_ && *p_ == c; }
    bool take(char c)
    {
        if (!peek(c))
            return false;
        ++p_;
        return true;
    }

    const char* p_;
    const char* end_;
};

// Returns false for a line that is not a JSON object. The record's type is a view into typeKey, so
// that buffer must stay alive and unchanged until the event is built.
bool readSessionLineSlowly(const QByteArray& line, SessionLineFields* out, QByteArray* typeKey)
{
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    if (!doc.isObject())
        return false;
    const QJsonObject object = doc.object();
    const QJsonValue time = object.value(QLatin1String("tMs"));
    out->hasTime = !time.isUndefined();
    out->timeIsNumber = time.isDouble();
    out->time = time.toDouble();
    *typeKey = object.value(QLatin1String("type")).toString().toUtf8();
    out->type = std::string_view(typeKey->constData(), size_t(typeKey->size()));
    out->symbolText = object.value(QLatin1String("sym")).toString();
    out->detailText = object.value(QLatin1String("detail")).toString();
    out->decoded = true;
    const QJsonObject quote = object.value(QLatin1String("ctx")).toObject();
    const auto quoteValue = [&quote](const char* key) {
        const QJsonValue value = quote.value(QLatin1String(key));
        return value.isDouble() ? value.toDouble() : std::numeric_limits<double>::quiet_NaN();
    };
    out->last = quoteValue("last");
    out->bid = quoteValue("bid");
    out->ask = quoteValue("ask");
    return true;
}

bool sessionLineIsBlank(const char* begin, const char* end)
{
    return std::all_of(begin, end, [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// Each raw symbol text met, decoded once and normalised once: a folder holds few symbols.
class SessionSymbolCache {
public:
    explicit SessionSymbolCache(const QString& filter) : wanted_(filter.trimmed()) {}

    struct Entry {
        QString symbol;
        bool matches = true;
    };

    const Entry& lookup(std::string_view raw)
    {
        // The key borrows the raw bytes, so a symbol already in the cache is found without an
        // allocation.
        const QByteArray key = QByteArray::fromRawData(raw.data(), qsizetype(raw.size()));
        auto found = cache_.constFind(key);
        if (found != cache_.cend())
            return *found;
        // The stored key is a deep copy because the cache outlives the file whose bytes raw points
        // into. The returned reference holds until a later insertion, so callers should copy what
        // they need before the next lookup.
        return *cache_.insert(QByteArray(raw.data(), qsizetype(raw.size())), entryFor(QString::fromUtf8(key)));
    }
    const Entry& lookup(const QString& decoded)
    {
        const QByteArray key = decoded.toUtf8();
        auto found = cache_.constFind(key);
        if (found != cache_.cend())
            return *found;
        return *cache_.insert(key, entryFor(decoded));
    }

private:
    Entry entryFor(const QString& symbol) const
    {
        Entry entry{symbol, true};
        // Events without a symbol never match a filter.
        if (!wanted_.isEmpty())
            entry.matches = !symbol.isEmpty()
                            && normalizeImportSymbol(symbol, 0, QDate()).symbol.compare(wanted_, Qt::CaseInsensitive) == 0;
        return entry;
    }

    QString wanted_;
    QHash<QByteArray, Entry> cache_;
};

void readSessionFile(const QString& path, int64_t fromMs, int64_t toMs, SessionSymbolCache& symbols,
                     QList<SessionEvent>* events)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray owned;
    const char* data = nullptr;
    qint64 size = file.size();
    // Mapping avoids copying the file; when it fails, or the size is zero, the contents are read
    // into owned instead. The mapping lasts as long as file, which covers the whole loop.
    if (uchar* mapped = size > 0 ? file.map(0, size) : nullptr) {
        data = reinterpret_cast<const char*>(mapped);
    } else {
        owned = file.readAll();
        data = owned.constData();
        size = owned.size();
    }
    if (size <= 0)
        return;
    const char* const end = data + size;
    // Declared outside the loop because the slow path's type view refers to it until the event has
    // been built.
    QByteArray slowType;
    for (const char* line = data; line < end;) {
        const char* newline = static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)));
        const char* lineEnd = newline ? newline : end;
        const char* next = newline ? newline + 1 : end;
        const char* const lineStart = line;
        // Advancing before the checks lets every continue below move on to the next line.
        line = next;
        if (lineEnd - lineStart > kSessionLineLimit || sessionLineIsBlank(lineStart, lineEnd))
            continue;
        SessionLineFields fields;
        if (!SessionLineScanner(lineStart, lineEnd).scan(&fields)) {
            // Clears what a failed scan left behind. A leftover lastText, for example, would
            // otherwise take precedence over the slow path's decoded value.
            fields = SessionLineFields{};
            if (!readSessionLineSlowly(QByteArray::fromRawData(lineStart, qsizetype(lineEnd - lineStart)), &fields,
                                       &slowType))
                continue;
        }
        // A time that is there but no number makes the line unreadable; a missing one is 0.
        if (fields.hasTime && !fields.timeIsNumber)
            continue;
        const int64_t tMs = !fields.hasTime ? 0
                            : fields.decoded ? sessionTimeFromNumber(fields.time)
                                             : sessionTimeFromText(fields.timeText);
        // Both window ends are inclusive. Testing the time before the symbol spares lines outside
        // the window the lookup and text decoding.
        if (tMs < fromMs || tMs > toMs)
            continue;
        const SessionSymbolCache::Entry& symbol =
            fields.decoded ? symbols.lookup(fields.symbolText) : symbols.lookup(fields.symbol);
        if (!symbol.matches)
            continue;
        SessionEvent event;
        event.tMs = tMs;
        event.symbol = symbol.symbol;
        event.type = sessionTypeFromKey(fields.type);
        event.detail = fields.decoded ? fields.detailText
                                      : QString::fromUtf8(fields.detail.data(), qsizetype(fields.detail.size()));
        event.last = sessionQuoteValue(fields.lastText, fields.last);
        event.bid = sessionQuoteValue(fields.bidText, fields.bid);
        event.ask = sessionQuoteValue(fields.askText, fields.ask);
        events->append(std::move(event));
    }
}

QJsonObject sessionEventJson(const SessionEvent& event)
{
    QJsonObject object{{QStringLiteral("sym"), event.symbol},
                       {QStringLiteral("tMs"), qint64(event.tMs)},
                       {QStringLiteral("type"), sessionEventTypeName(event.type)}};
    if (!event.detail.isEmpty())
        object.insert(QStringLiteral("detail"), event.detail);
    QJsonObject quote;
    const std::pair<const char*, double> values[] = {{"ask", event.ask}, {"bid", event.bid}, {"last", event.last}};
    // JSON has no NaN or infinity: such a value is no value.
    for (const auto& [key, value] : values)
        if (std::isfinite(value))
            quote.insert(QLatin1String(key), value);
    // With no finite quote the "ctx" member is left out, and reading the line back gives NaN for
    // all three values.
    if (!quote.isEmpty())
        object.insert(QStringLiteral("ctx"), quote);
    return object;
}

} // namespace

QString sessionEventTypeName(SessionEventType type)
{
    const auto index = size_t(type);
    if (index >= kSessionTypeKeys.size())
        return QStringLiteral("unknown");
    return QString::fromLatin1(kSessionTypeKeys[index]);
}

SessionEventType sessionEventTypeFromName(const QString& name)
{
    return sessionTypeFromKey(name.toStdString());
}

// The recorder is created on first use and shared by writers and by loadSessionEvents(), which
// flushes it.
SessionRecorder& SessionRecorder::instance()
{
    static SessionRecorder recorder;
    return recorder;
}

void SessionRecorder::begin(int64_t sessionStartMs, const QString& folder)
{
    // The last session's lines land in its file before the folder is pruned.
    writer_.flush();
    folder_ = folder.isEmpty()
                  ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/sessions")
                  : folder;
    // A failure is only logged; the path below is still set and later events are still passed to
    // the writer.
    if (!QDir().mkpath(folder_))
        logFormat(LogLevel::Warn, "SessionRecorder: cannot create {} — this session's actions are not logged",
                  folder_.toStdString());
    pruneSessionFiles(folder_);
    filePath_ = folder_ + QStringLiteral("/session-%1.jsonl").arg(sessionStartMs);
    sessionStartMs_ = sessionStartMs;
    // Remembers the writer's running total as the baseline from which this session's lines can be
    // told apart.
    linesBeforeSession_ = writer_.linesWritten();
}

void SessionRecorder::append(const SessionEvent& event)
{
    if (filePath_.isEmpty())
        return;
    // Compact JSON escapes line breaks inside strings, so an event stays on one line. A detail
    // with such an escape is read back through the slow path.
    writer_.append(filePath_, QJsonDocument(sessionEventJson(event)).toJson(QJsonDocument::Compact) + '\n');
}

void SessionRecorder::record(SessionEventType type, const QString& symbol, const QString& detail,
                             const QuoteSnapshot& quote)
{
    SessionEvent event;
    event.tMs = QDateTime::currentMSecsSinceEpoch();
    event.type = type;
    event.symbol = symbol;
    event.detail = detail;
    event.last = quote.last;
    event.bid = quote.bid;
    event.ask = quote.ask;
    append(event);
}

void pruneSessionFiles(const QString& folder)
{
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    // QDir::Time puts the most recently modified first, so the loop starting at index 60 removes
    // the oldest: of 63 files, the last three go.
    const QFileInfoList sessions =
        dir.entryInfoList({QLatin1String(kSessionFilePattern)}, QDir::Files, QDir::Time);
    for (qsizetype i = kSessionFilesKept; i < sessions.size(); ++i) {
        const QFileInfo& old = sessions[i];
        QFile::remove(old.absoluteFilePath());
        // A session's voice notes share its base name: removing session-5.jsonl also removes
        // session-5-note-*.wav.
        const QString notes = old.completeBaseName() + QStringLiteral("-note-*.wav");
        for (const QString& note : dir.entryList({notes}, QDir::Files))
            QFile::remove(dir.filePath(note));
    }
}

// Returns events from fromMs to toMs inclusive, in time order; an empty folder name or a reversed
// window gives an empty list. An empty symbol applies no filter.
QList<SessionEvent> loadSessionEvents(const QString& folder, int64_t fromMs, int64_t toMs, const QString& symbol)
{
    QList<SessionEvent> events;
    if (folder.isEmpty() || toMs < fromMs)
        return events;
    // Lines still queued in the writer must reach their file first, or the current session's
    // latest events would be absent from the result.
    SessionRecorder::instance().flush();
    const QDir dir(folder);
    SessionSymbolCache symbols(symbol);
    for (const QString& name : dir.entryList({QLatin1String(kSessionFilePattern)}, QDir::Files, QDir::Name))
        readSessionFile(dir.filePath(name), fromMs, toMs, symbols, &events);
    const auto byTime = [](const SessionEvent& a, const SessionEvent& b) { return a.tMs < b.tMs; };
    // Files are written in time order and named by their start, so this is mostly a check.
    if (!std::is_sorted(events.begin(), events.end(), byTime))
        std::stable_sort(events.begin(), events.end(), byTime);
    return events;
}

} // namespace veltrane
