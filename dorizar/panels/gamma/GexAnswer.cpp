/*
 * Turns the body of a GEX answer into a GexAnswer by two routes that have to agree.
 * parseGexAnswer() on bytes first lets readGexAnswerBytes() walk them once; where that walk gives
 * up, the same body goes through QJsonDocument and the overload for a QJsonObject. Both routes
 * share the key tables and the number rules but have their own readers for each part, so a new
 * member or a changed filter has to be entered in both. A symbol whose canonical form is empty
 * gives no answer on either route. The projection is the exception: both hand it to
 * parseGexProjection() as a QJsonObject.
 */
#include "panels/gamma/GexAnswer.h"

#include "marketdata/MarketRoot.h"

#include "veltrane/json_cursor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace veltrane {

namespace {

// Ties a member of the answer to the level made from it. The key is plain ASCII and compared as
// such; the label may hold multi-byte characters and has to be read with fromUtf8.
struct GexAnswerLevelKey {
    const char* key;
    const char* label;  // UTF-8
    int32_t type;
};

// Made in this order; the list keeps it.
constexpr GexAnswerLevelKey kGexAnswerLevelKeys[] = {
    {"callWall", "CALL WALL", DorizarGexLevel::CallWall},
    {"putWall", "PUT WALL", DorizarGexLevel::PutWall},
    {"gexFlip", "GEX FLIP", DorizarGexLevel::GammaFlip},
    {"maxPain", "MAX PAIN", DorizarGexLevel::MaxPain},
    {"volTrigger", "VOL TRG", DorizarGexLevel::VolTrigger},
    {"emHigh", "EM+", DorizarGexLevel::ExpectedMoveUp},
    {"emLow", "EM\xE2\x88\x92", DorizarGexLevel::ExpectedMoveDown},  // U+2212 minus sign
    {"vannaLevel", "VANNA", DorizarGexLevel::Vanna},
    {"charmLevel", "CHARM", DorizarGexLevel::Charm},
};

// Pairs a member name with the double it fills, so one loop can read different records and both
// routes work from the same table. To read another number into a record, add a row here; a field
// without a row is not written by the loops.
template <typename Record>
struct GexAnswerNumberKey {
    std::string_view key;
    double Record::*field;
};

// The live answer fills the first fourteen fields; open interest, vanna and charm stay 0.
constexpr GexAnswerNumberKey<GexStrike> kGexAnswerStrikeKeys[] = {
    {"strike", &GexStrike::strike},           {"net_gex", &GexStrike::netGex},
    {"call_gex", &GexStrike::callGex},        {"put_gex", &GexStrike::putGex},
    {"call_gex_vol", &GexStrike::callGexVol}, {"put_gex_vol", &GexStrike::putGexVol},
    {"net_gex_vol", &GexStrike::netGexVol},   {"zero_dte_gex", &GexStrike::zeroDteGex},
    {"call_dex", &GexStrike::callDex},        {"put_dex", &GexStrike::putDex},
    {"net_dex", &GexStrike::netDex},          {"call_dex_vol", &GexStrike::callDexVol},
    {"put_dex_vol", &GexStrike::putDexVol},   {"net_dex_vol", &GexStrike::netDexVol},
};

constexpr GexAnswerNumberKey<GexPositioningStrike> kGexAnswerPositioningKeys[] = {
    {"strike", &GexPositioningStrike::strike},       {"callSigned", &GexPositioningStrike::callSigned},
    {"putSigned", &GexPositioningStrike::putSigned}, {"netSigned", &GexPositioningStrike::netSigned},
    {"vol", &GexPositioningStrike::vol},
};

// Unlike strikes, these points are not filtered by the readers, so a missing wall stays in the
// trail as 0.
constexpr GexAnswerNumberKey<GexWallTrailPoint> kGexAnswerWallTrailKeys[] = {
    {"t", &GexWallTrailPoint::t},
    {"callWall", &GexWallTrailPoint::callWall},
    {"putWall", &GexWallTrailPoint::putWall},
    {"zeroGamma", &GexWallTrailPoint::zeroGamma},
    {"callWallVol", &GexWallTrailPoint::callWallVol},
    {"putWallVol", &GexWallTrailPoint::putWallVol},
};

// A finite JSON number; absent members, texts and anything non-finite are none, so no
// unreadable value is ever stored.
std::optional<double> gexAnswerNumber(const QJsonValue& value)
{
    // QJsonValue holds a number as a double or an integer, and isDouble() is true for both. A
    // number sent in quotes, such as "12", is none.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

double gexAnswerNumberOr(const QJsonValue& value, double fallback)
{
    return gexAnswerNumber(value).value_or(fallback);
}

// Clamps before the cast, because converting a double outside the target's range is undefined. 3e9
// gives 2147483647 and -7.9 gives -7. The number must be finite, as clamp would let a NaN through
// to the cast.
int32_t gexAnswerSaturatedInt32(double number)
{
    return int32_t(std::clamp(std::trunc(number), double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}

// Truncated and saturated to 32 bits.
int32_t gexAnswerTruncatedOr(const std::optional<double>& number, int32_t fallback)
{
    return number ? gexAnswerSaturatedInt32(*number) : fallback;
}

// Goes through gexAnswerNumber() into the overload above, so the tree route and the byte route cut
// and saturate by one rule.
int32_t gexAnswerTruncatedOr(const QJsonValue& value, int32_t fallback)
{
    return gexAnswerTruncatedOr(gexAnswerNumber(value), fallback);
}

// Only a whole number counts; 7.5 takes the fallback.
int32_t gexAnswerWholeOr(const std::optional<double>& number, int32_t fallback)
{
    // The test for wholeness comes before saturation: 7.0 gives 7, 7.5 the fallback, and 3e9,
    // being whole, the largest 32-bit value.
    return number && std::trunc(*number) == *number ? gexAnswerSaturatedInt32(*number) : fallback;
}

int32_t gexAnswerWholeOr(const QJsonValue& value, int32_t fallback)
{
    return gexAnswerWholeOr(gexAnswerNumber(value), fallback);
}

// Truncated; beyond the 64-bit range it saturates instead of wrapping.
int64_t gexAnswerTruncatedInt64Or(const std::optional<double>& number, int64_t fallback)
{
    if (!number)
        return fallback;
    // 2^63 has an exact double, while the largest int64 has not and would round up to it. Hence
    // the upper test includes equality, and the lower one does not, as -2^63 itself still fits.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    const double whole = std::trunc(*number);
    if (whole >= kTwoTo63)
        return std::numeric_limits<int64_t>::max();
    if (whole < -kTwoTo63)
        return std::numeric_limits<int64_t>::min();
    return int64_t(whole);
}

int64_t gexAnswerTruncatedInt64Or(const QJsonValue& value, int64_t fallback)
{
    return gexAnswerTruncatedInt64Or(gexAnswerNumber(value), fallback);
}

// The table's length is deduced from the array. A value that was no object arrives as an empty one
// and leaves 0 in the listed fields, which the callers that filter on a positive strike then drop.
template <typename Record, std::size_t N>
Record gexAnswerRecord(const QJsonObject& object, const GexAnswerNumberKey<Record> (&keys)[N])
{
    Record record;
    for (const GexAnswerNumberKey<Record>& key : keys)
        record.*key.field = gexAnswerNumberOr(object.value(QLatin1String(key.key.data(), qsizetype(key.key.size()))), 0.0);
    return record;
}

QList<DorizarGexLevel> gexAnswerLevels(const QJsonObject& answer)
{
    QList<DorizarGexLevel> levels;
    // Goes by the table and not by the answer, so the order of the members in the JSON has no
    // effect on the list.
    for (const GexAnswerLevelKey& named : kGexAnswerLevelKeys) {
        const std::optional<double> price = gexAnswerNumber(answer.value(QLatin1String(named.key)));
        // A price of 0 or below means that there is no such level: callWall 5000 with putWall 0
        // gives one entry.
        if (price && *price > 0)
            levels.append(DorizarGexLevel{*price, QString::fromUtf8(named.label), named.type});
    }
    return levels;
}

// Keeps the rows in the order sent, without sorting or merging equal strikes. A row that is no
// object reads as strike 0 and falls out.
QList<GexStrike> gexAnswerStrikes(const QJsonArray& rows)
{
    QList<GexStrike> strikes;
    strikes.reserve(rows.size());
    for (const QJsonValue& value : rows) {
        const GexStrike strike = gexAnswerRecord(value.toObject(), kGexAnswerStrikeKeys);
        if (strike.strike > 0)
            strikes.append(strike);
    }
    return strikes;
}

// A window is kept if it has a positive length and at least one usable point. Each point holds the
// strike as x and the net value as y; a net value of 0 is kept, a strike of 0 is not.
QList<GexPriorWindow> gexAnswerPriors(const QJsonArray& windows)
{
    QList<GexPriorWindow> priors;
    for (const QJsonValue& value : windows) {
        const QJsonObject window = value.toObject();
        GexPriorWindow prior;
        // Truncation comes first, so a window of 0.5 minutes becomes 0 and is dropped below.
        prior.minutes = gexAnswerTruncatedOr(window.value(QStringLiteral("windowMin")), 0);
        prior.t = gexAnswerNumberOr(window.value(QStringLiteral("t")), 0.0);
        for (const QJsonValue& pointValue : window.value(QStringLiteral("strikes")).toArray()) {
            const QJsonObject point = pointValue.toObject();
            const double strike = gexAnswerNumberOr(point.value(QStringLiteral("strike")), 0.0);
            if (strike > 0)
                prior.strikes.append(QPointF(strike, gexAnswerNumberOr(point.value(QStringLiteral("net_gex")), 0.0)));
        }
        if (prior.minutes > 0 && !prior.strikes.isEmpty())
            priors.append(prior);
    }
    return priors;
}

// Filters on the window and the strike alone; the delta may be 0 or negative, and the basis may be
// empty.
QList<GexMaxChange> gexAnswerMaxChanges(const QJsonArray& changes)
{
    QList<GexMaxChange> out;
    for (const QJsonValue& value : changes) {
        const QJsonObject object = value.toObject();
        GexMaxChange change;
        change.windowMin = gexAnswerTruncatedOr(object.value(QStringLiteral("windowMin")), 0);
        change.strike = gexAnswerNumberOr(object.value(QStringLiteral("strike")), 0.0);
        change.delta = gexAnswerNumberOr(object.value(QStringLiteral("delta")), 0.0);
        change.basis = object.value(QStringLiteral("basis")).toString();
        if (change.windowMin > 0 && change.strike > 0)
            out.append(change);
    }
    return out;
}

GexPositioning gexAnswerPositioning(const QJsonObject& object)
{
    GexPositioning positioning;
    // Gives the default record for an absent, empty or wrongly typed member, as toObject() turns
    // these into an empty object.
    if (object.isEmpty())
        return positioning;
    positioning.asOfMs = gexAnswerTruncatedInt64Or(object.value(QStringLiteral("asOfMs")), 0);
    // A delay with a fraction is taken as unreadable and gives the default, while a sent 0 is
    // whole and stays 0.
    positioning.delayedMin =
        gexAnswerWholeOr(object.value(QStringLiteral("delayedMin")), GexPositioning::kDefaultDelayedMin);
    for (const QJsonValue& value : object.value(QStringLiteral("strikes")).toArray()) {
        const GexPositioningStrike strike = gexAnswerRecord(value.toObject(), kGexAnswerPositioningKeys);
        if (strike.strike > 0)
            positioning.strikes.append(strike);
    }
    positioning.source = object.value(QStringLiteral("source")).toString();
    // A missing, zero or negative ratio ends as 0, so readers of the record have one value to test
    // for "no scale".
    const double scale = gexAnswerNumberOr(object.value(QStringLiteral("scaleRatio")), 0.0);
    positioning.scaleRatio = scale > 0 ? scale : 0.0;
    return positioning;
}

// One point comes out for each element that goes in, even for one that is no object, which yields
// zeros throughout.
QList<GexWallTrailPoint> gexAnswerWallTrail(const QJsonArray& points)
{
    QList<GexWallTrailPoint> trail;
    trail.reserve(points.size());
    for (const QJsonValue& value : points)
        trail.append(gexAnswerRecord(value.toObject(), kGexAnswerWallTrailKeys));
    return trail;
}

// The x of a point is the price, its y the gamma. A price that is missing or not positive drops
// the point, a missing gamma counts as 0.
QList<QPointF> gexAnswerTopStrikes(const QJsonArray& levels)
{
    QList<QPointF> points;
    for (const QJsonValue& value : levels) {
        const QJsonObject level = value.toObject();
        const double price = gexAnswerNumberOr(level.value(QStringLiteral("price")), 0.0);
        if (price > 0)
            points.append(QPointF(price, gexAnswerNumberOr(level.value(QStringLiteral("gamma")), 0.0)));
    }
    return points;
}

GexSummary gexAnswerSummary(const QJsonObject& answer)
{
    GexSummary summary;
    summary.regime = answer.value(QStringLiteral("regime")).toString();
    // -1 stands for "not sent", because 0 percent is a value that can really occur.
    summary.zeroDtePct = gexAnswerNumberOr(answer.value(QStringLiteral("zeroDtePct")), -1.0);
    summary.spot = gexAnswerNumberOr(answer.value(QStringLiteral("spot")), 0.0);
    summary.updatedAt = answer.value(QStringLiteral("updatedAt")).toString();
    // A total of 0 is possible as well, so its presence is kept in a flag of its own.
    if (const std::optional<double> total = gexAnswerNumber(answer.value(QStringLiteral("totalGex")))) {
        summary.totalGex = *total;
        summary.hasTotalGex = true;
    }
    return summary;
}

// Unreadable elements become 0 and are not left out: the list keeps the length of the array, so
// its entries keep their index beside related lists.
QList<double> gexAnswerNumbers(const QJsonArray& values)
{
    QList<double> numbers;
    numbers.reserve(values.size());
    for (const QJsonValue& value : values)
        numbers.append(gexAnswerNumberOr(value, 0.0));
    return numbers;
}

// Keeps the length too; an element with a fraction, such as 7.5, becomes 0.
QList<qint32> gexAnswerWholeNumbers(const QJsonArray& values)
{
    QList<qint32> numbers;
    numbers.reserve(values.size());
    for (const QJsonValue& value : values)
        numbers.append(gexAnswerWholeOr(value, 0));
    return numbers;
}

// ---- the answer read straight from its bytes ----
//
// QJsonDocument builds a tree of the whole answer before a single strike is read, which costs
// most of a large picture's decode. This reader walks the bytes once with the engine's JSON
// cursor (through its C interface) and keeps the same rules as the readers above: the last of a repeated key counts, a
// value of the wrong kind reads as absent, and a number reads as QJsonDocument reads it. Where
// that reading is not certain, it gives up and QJsonDocument reads the body instead.

// Thrown where only QJsonDocument's own reading can tell the result.
struct GexAnswerBytesDeferral {};

// QJsonDocument refuses documents nested deeper than 1024; a sane answer is nested 4 deep, so
// anything past this bound is left to it, and the walk's recursion stays shallow.
constexpr int kGexAnswerBytesMaxDepth = 64;

// QJsonDocument checks every text for UTF-8 its own way; an answer of plain ASCII, the usual
// case, needs no such check.
bool gexAnswerBytesAreAscii(std::string_view body)
{
    // The top bit of each of the eight bytes. ASCII stops at 0x7F, so a set bit means some other
    // byte, and as the mask is the same in all eight, the byte order of the machine does not
    // matter.
    constexpr uint64_t kHighBits = 0x8080808080808080ULL;
    std::size_t at = 0;
    for (; at + sizeof(uint64_t) <= body.size(); at += sizeof(uint64_t)) {
        uint64_t word;
        // memcpy reads the word whatever the alignment of the body. A body of 20 bytes takes two
        // words here and the last four bytes in the loop below.
        std::memcpy(&word, body.data() + at, sizeof word);
        if (word & kHighBits)
            return false;
    }
    for (; at < body.size(); ++at)
        if (static_cast<unsigned char>(body[at]) >= 0x80)
            return false;
    return true;
}

// Two numbers of one small object, such as a (strike, gamma) point.
struct GexAnswerPair {
    // The table has to place the strike or price here, since the readers test this number to
    // decide whether the point is kept.
    double first = 0.0;
    double second = 0.0;
};

constexpr GexAnswerNumberKey<GexAnswerPair> kGexAnswerPriorPointKeys[] = {
    {"strike", &GexAnswerPair::first},
    {"net_gex", &GexAnswerPair::second},
};

constexpr GexAnswerNumberKey<GexAnswerPair> kGexAnswerTopLevelKeys[] = {
    {"price", &GexAnswerPair::first},
    {"gamma", &GexAnswerPair::second},
};

// Lets unique_ptr free the cursor on each way out, including a deferral thrown in the middle of
// the walk.
struct GexAnswerJsonCursorFree {
    void operator()(VeltraneJsonCursor* cursor) const { veltrane_json_cursor_free(cursor); }
};

// One pass over the body: each read takes one whole value, whatever its kind. A step the
// engine's reader refuses leaves the body to QJsonDocument, which may still read it ("1."
// or a raw tab in a text).
class GexAnswerBytesCursor {
public:
    // Keeps a view of the body and no copy, so the bytes must stay alive and unchanged as long as
    // this reader and the views from raw().
    explicit GexAnswerBytesCursor(std::string_view body)
        : body_(body),
          cursor_(veltrane_json_cursor_new(reinterpret_cast<const uint8_t*>(body.data()), body.size()))
    {
        if (!cursor_)
            throw GexAnswerBytesDeferral{};
    }

    // Shows the first character of the next value without taking it. A result that starts no known
    // kind ends in skip()'s default branch and there in a deferral.
    int peek() { return veltrane_json_cursor_peek(cursor_.get()); }
    void finish() { check(veltrane_json_cursor_finish(cursor_.get())); }

    // Calls onMember(key, depth) for each member, which must read its value (the key lasts
    // until then); false, the value skipped, for anything that is not an object.
    template <typename OnMember>
    bool object(int depth, OnMember&& onMember)
    {
        // The depth passed in is that of this value itself, its members being one deeper. A value
        // of another kind is still consumed, so the walk stays in step with the bytes.
        if (peek() != '{') {
            skip(depth);
            return false;
        }
        enter(depth);
        for (;;) {
            const char* key = nullptr;
            std::size_t keyLength = 0;
            int32_t has = 0;
            check(veltrane_json_cursor_next_key(cursor_.get(), &key, &keyLength, &has));
            if (!has)
                return true;
            // The callback must take exactly one value, by a read or by skip(); otherwise the next
            // call for a key would start in the wrong place.
            onMember(std::string_view(key, keyLength), depth + 1);
        }
    }

    // Calls onElement(depth) for each element; false, the value skipped, for a non-array.
    template <typename OnElement>
    bool array(int depth, OnElement&& onElement)
    {
        // Callers may ignore the result: for a value that is no array the callback does not run,
        // and their list stays empty.
        if (peek() != '[') {
            skip(depth);
            return false;
        }
        enter(depth);
        for (;;) {
            int32_t has = 0;
            check(veltrane_json_cursor_next_element(cursor_.get(), &has));
            if (!has)
                return true;
            onElement(depth + 1);
        }
    }

    // Looks at the first character to choose: a digit or minus is read, and the rest is skipped
    // and gives none. A quoted "12" is thus no number, as with isDouble() on the other route.
    std::optional<double> number(int depth)
    {
        const int c = peek();
        if (c == '-' || (c >= '0' && c <= '9'))
            return numberHere();
        skip(depth);
        return std::nullopt;
    }

    // A text as sent; an empty one for any other kind, as QJsonValue::toString gives.
    QString text(int depth)
    {
        if (peek() != '"') {
            skip(depth);
            return QString();
        }
        // The view is copied into the QString at once, before another read can move the cursor on.
        const std::string_view view = textHere();
        return QString::fromUtf8(view.data(), qsizetype(view.size()));
    }

    // The value's bytes as sent.
    std::string_view raw(int depth)
    {
        // Brings the cursor to the value's first byte, so the start position taken next has no
        // blanks before it.
        peek();
        const std::size_t start = veltrane_json_cursor_position(cursor_.get());
        skip(depth);
        // A slice of the body itself. Skipping has walked the whole value, so its nesting and its
        // numbers have met the same checks as values that are read.
        return body_.substr(start, veltrane_json_cursor_position(cursor_.get()) - start);
    }

    // The numbers a table names, each 0 unless the member is a number; 0 throughout for a
    // value that is not an object.
    template <typename Record, std::size_t N>
    Record record(int depth, const GexAnswerNumberKey<Record> (&keys)[N])
    {
        Record record;
        // Members mostly come in one order: each search starts after the last match.
        std::size_t next = 0;
        // With the members in table order the first try hits: after "strike" at index 0 the search
        // starts at 1 and finds "net_gex". The modulo wraps round, so another order costs more
        // comparisons but gives the same record.
        object(depth, [&](std::string_view key, int memberDepth) {
            for (std::size_t tried = 0; tried < N; ++tried) {
                const std::size_t at = (next + tried) % N;
                if (keys[at].key != key)
                    continue;
                // Writes 0 for a value of the wrong kind, so a repeated key replaces the earlier
                // number even when the later value is unreadable.
                record.*keys[at].field = number(memberDepth).value_or(0.0);
                next = (at + 1) % N;
                return;
            }
            skip(memberDepth);
        });
        return record;
    }

    // Reads through the value and does not just jump over it, so a doubtful number or too deep a
    // nesting in an unknown member also sends the body to QJsonDocument. object() and array() call
    // back only for the inner values, as the first character has been tested here.
    void skip(int depth)
    {
        switch (peek()) {
        case '{':
            object(depth, [this](std::string_view, int memberDepth) { skip(memberDepth); });
            return;
        case '[':
            array(depth, [this](int elementDepth) { skip(elementDepth); });
            return;
        case '"':
            textHere();
            return;
        case 'n':
        case 't':
        case 'f':
            check(veltrane_json_cursor_skip(cursor_.get()));
            return;
        // What is left must be a number; numberHere() defers for any other character and for the
        // end of the input.
        default:
            numberHere();
        }
    }

private:
    static void check(int32_t result)
    {
        if (result != VELTRANE_OK)
            throw GexAnswerBytesDeferral{};
    }

    void enter(int depth)
    {
        // The root object has depth 0, so 64 containers may be nested and the next one defers.
        // Testing before entering also bounds the recursion of skip().
        if (depth >= kGexAnswerBytesMaxDepth)
            throw GexAnswerBytesDeferral{};
        check(veltrane_json_cursor_enter(cursor_.get()));
    }

    // The view is lent by the cursor and has to be used or copied before the next read.
    std::string_view textHere()
    {
        const char* text = nullptr;
        std::size_t length = 0;
        check(veltrane_json_cursor_text(cursor_.get(), &text, &length));
        return std::string_view(text, length);
    }

    double numberHere()
    {
        const int c = peek();
        if (c != '-' && (c < '0' || c > '9'))
            throw GexAnswerBytesDeferral{};
        // Remembered so that the number's own spelling can be looked at again below.
        const std::size_t start = veltrane_json_cursor_position(cursor_.get());
        VeltraneJsonNumber number{};
        check(veltrane_json_cursor_number(cursor_.get(), &number));
        // Whole numbers come as 64-bit integers and are turned into doubles; beyond 2^53 that
        // rounds to a nearby value.
        switch (number.kind) {
        case VELTRANE_JSON_UNSIGNED:
            return double(number.u);
        case VELTRANE_JSON_SIGNED:
            return double(number.i);
        default:
            break;
        }
        // False for zero, subnormal, infinite and NaN values, which are the cases sorted out
        // below.
        if (std::isnormal(number.f))
            return number.f;
        // QJsonDocument refuses a number that underflows to zero and keeps what the engine's
        // reader may flush: below the normal range, only a plain zero is read here.
        const std::string_view text = body_.substr(start, veltrane_json_cursor_position(cursor_.get()) - start);
        // Looks at the digits before the exponent: "0.000e5" has none but zeros and is a plain
        // zero, while "1e-400" has a 1 and is left to QJsonDocument. An overflow such as "1e999"
        // defers in the same way.
        if (text.substr(0, text.find_first_of("eE")).find_first_of("123456789") != std::string_view::npos)
            throw GexAnswerBytesDeferral{};
        return 0.0;  // QJsonDocument reads a negative zero as 0
    }

    // Kept beside the cursor because its positions are offsets into these bytes.
    std::string_view body_;
    std::unique_ptr<VeltraneJsonCursor, GexAnswerJsonCursorFree> cursor_;
};

QList<GexStrike> gexAnswerBytesStrikes(GexAnswerBytesCursor& in, int depth)
{
    QList<GexStrike> strikes;
    in.array(depth, [&](int rowDepth) {
        // Filled from the same table as on the other route, and kept under the same condition, a
        // strike above 0.
        const GexStrike strike = in.record(rowDepth, kGexAnswerStrikeKeys);
        if (strike.strike > 0)
            strikes.append(strike);
    });
    return strikes;
}

QList<GexPriorWindow> gexAnswerBytesPriors(GexAnswerBytesCursor& in, int depth)
{
    QList<GexPriorWindow> priors;
    in.array(depth, [&](int windowDepth) {
        // Members can come in any order, so their values are gathered first and the window is
        // judged after its object has ended. A later duplicate overwrites, also with none when it
        // is no number.
        std::optional<double> minutes;
        std::optional<double> t;
        QList<QPointF> points;
        in.object(windowDepth, [&](std::string_view key, int memberDepth) {
            if (key == "windowMin") {
                minutes = in.number(memberDepth);
            } else if (key == "t") {
                t = in.number(memberDepth);
            } else if (key == "strikes") {
                // Needed for a repeated "strikes": without it the points of both lists would add
                // up, while the tree route sees the last list alone. A later value that is no
                // array thus leaves no points.
                points.clear();
                in.array(memberDepth, [&](int pointDepth) {
                    const GexAnswerPair point = in.record(pointDepth, kGexAnswerPriorPointKeys);
                    if (point.first > 0)
                        points.append(QPointF(point.first, point.second));
                });
            } else {
                in.skip(memberDepth);
            }
        });
        GexPriorWindow prior;
        // Uses the optional overload with the same fallback as the tree route, so 0.5 minutes is
        // cut to 0 and dropped here too.
        prior.minutes = gexAnswerTruncatedOr(minutes, 0);
        prior.t = t.value_or(0.0);
        prior.strikes = std::move(points);
        if (prior.minutes > 0 && !prior.strikes.isEmpty())
            priors.append(std::move(prior));
    });
    return priors;
}

QList<GexMaxChange> gexAnswerBytesMaxChanges(GexAnswerBytesCursor& in, int depth)
{
    QList<GexMaxChange> out;
    in.array(depth, [&](int changeDepth) {
        // Held outside the record, as the raw minutes still have to be truncated before the filter
        // can test them.
        std::optional<double> windowMin;
        std::optional<double> strike;
        std::optional<double> delta;
        QString basis;
        in.object(changeDepth, [&](std::string_view key, int memberDepth) {
            if (key == "windowMin")
                windowMin = in.number(memberDepth);
            else if (key == "strike")
                strike = in.number(memberDepth);
            else if (key == "delta")
                delta = in.number(memberDepth);
            else if (key == "basis")
                basis = in.text(memberDepth);
            else
                in.skip(memberDepth);
        });
        GexMaxChange change;
        change.windowMin = gexAnswerTruncatedOr(windowMin, 0);
        change.strike = strike.value_or(0.0);
        change.delta = delta.value_or(0.0);
        change.basis = std::move(basis);
        if (change.windowMin > 0 && change.strike > 0)
            out.append(std::move(change));
    });
    return out;
}

// Builds a fresh record per call, so a repeated "positioning" replaces the earlier one entirely
// and does not mix with it.
GexPositioning gexAnswerBytesPositioning(GexAnswerBytesCursor& in, int depth)
{
    std::optional<double> asOfMs;
    std::optional<double> delayedMin;
    std::optional<double> scale;
    QList<GexPositioningStrike> strikes;
    QString source;
    in.object(depth, [&](std::string_view key, int memberDepth) {
        if (key == "asOfMs") {
            asOfMs = in.number(memberDepth);
        } else if (key == "delayedMin") {
            delayedMin = in.number(memberDepth);
        } else if (key == "scaleRatio") {
            scale = in.number(memberDepth);
        } else if (key == "source") {
            source = in.text(memberDepth);
        } else if (key == "strikes") {
            // Empties the list for the same reason as in the prior windows: the last of two lists
            // counts.
            strikes.clear();
            in.array(memberDepth, [&](int rowDepth) {
                const GexPositioningStrike strike = in.record(rowDepth, kGexAnswerPositioningKeys);
                if (strike.strike > 0)
                    strikes.append(strike);
            });
        } else {
            in.skip(memberDepth);
        }
    });
    // An object without any of these members reads as the default record, as an empty one does.
    GexPositioning positioning;
    positioning.asOfMs = gexAnswerTruncatedInt64Or(asOfMs, 0);
    positioning.delayedMin = gexAnswerWholeOr(delayedMin, GexPositioning::kDefaultDelayedMin);
    positioning.strikes = std::move(strikes);
    positioning.source = std::move(source);
    // The optional is read just when its value is above 0, which an absent one, counted as 0.0
    // here, cannot be.
    positioning.scaleRatio = scale.value_or(0.0) > 0 ? *scale : 0.0;
    return positioning;
}

QList<GexWallTrailPoint> gexAnswerBytesWallTrail(GexAnswerBytesCursor& in, int depth)
{
    QList<GexWallTrailPoint> trail;
    // Adds a point for every element without a filter, keeping the length of the array as the tree
    // route does.
    in.array(depth, [&](int pointDepth) { trail.append(in.record(pointDepth, kGexAnswerWallTrailKeys)); });
    return trail;
}

QList<QPointF> gexAnswerBytesTopStrikes(GexAnswerBytesCursor& in, int depth)
{
    QList<QPointF> points;
    in.array(depth, [&](int levelDepth) {
        // The first number is the price and the second the gamma, as the table above maps them.
        const GexAnswerPair level = in.record(levelDepth, kGexAnswerTopLevelKeys);
        if (level.first > 0)
            points.append(QPointF(level.first, level.second));
    });
    return points;
}

// The bytes of an object; none for any other kind.
std::optional<std::string_view> gexAnswerBytesObjectText(GexAnswerBytesCursor& in, int depth)
{
    // Returns a view into the body for later parsing. In the other case the value is still
    // consumed, and the empty result replaces that of an earlier "projection", so the last one
    // counts.
    if (in.peek() == '{')
        return in.raw(depth);
    in.skip(depth);
    return std::nullopt;
}

// Throws GexAnswerBytesDeferral for a body it leaves to QJsonDocument.
std::optional<GexAnswer> gexAnswerFromBytes(std::string_view body)
{
    // Comes before the cursor is made, so a body with other bytes costs just this scan before
    // QJsonDocument takes over.
    if (!gexAnswerBytesAreAscii(body))
        throw GexAnswerBytesDeferral{};
    GexAnswerBytesCursor in(body);
    // Anything else may still be an object to QJsonDocument, behind a byte order mark.
    if (in.peek() != '{')
        throw GexAnswerBytesDeferral{};
    constexpr std::size_t kLevelCount = std::size(kGexAnswerLevelKeys);
    // One place per table row: the prices may arrive in any order, but the list of levels has to
    // follow the table.
    std::optional<double> levelPrices[kLevelCount];
    std::optional<double> zeroDtePct;
    std::optional<double> spot;
    std::optional<double> totalGex;
    // Points into the body, which must therefore live until the projection is parsed at the end of
    // this function.
    std::optional<std::string_view> projection;
    QString symbol;
    GexAnswer read;
    in.object(0, [&](std::string_view key, int depth) {
        // A level key takes its value and leaves the callback here. The branches below likewise
        // take one value each and assign whole results, which makes the last of a repeated key
        // win.
        for (std::size_t level = 0; level < kLevelCount; ++level) {
            if (key == kGexAnswerLevelKeys[level].key) {
                levelPrices[level] = in.number(depth);
                return;
            }
        }
        if (key == "symbol")
            symbol = in.text(depth);
        else if (key == "strikes")
            read.strikes = gexAnswerBytesStrikes(in, depth);
        else if (key == "strikesPrior")
            read.priors = gexAnswerBytesPriors(in, depth);
        else if (key == "maxChange")
            read.maxChanges = gexAnswerBytesMaxChanges(in, depth);
        else if (key == "positioning")
            read.positioning = gexAnswerBytesPositioning(in, depth);
        else if (key == "projection")
            projection = gexAnswerBytesObjectText(in, depth);
        else if (key == "wallTrail")
            read.wallTrail = gexAnswerBytesWallTrail(in, depth);
        else if (key == "topLevels")
            read.topStrikes = gexAnswerBytesTopStrikes(in, depth);
        else if (key == "regime")
            read.summary.regime = in.text(depth);
        else if (key == "updatedAt")
            read.summary.updatedAt = in.text(depth);
        else if (key == "zeroDtePct")
            zeroDtePct = in.number(depth);
        else if (key == "spot")
            spot = in.number(depth);
        else if (key == "totalGex")
            totalGex = in.number(depth);
        else
            in.skip(depth);
    });
    // Checked before the symbol is judged, so a body that the cursor refuses at its end defers and
    // is not reported as having no answer.
    in.finish();
    // Judged after the walk because "symbol" may be the last member. The empty result below is
    // final, not a deferral: QJsonDocument is not asked again.
    read.root = canonicalMarketSymbol(symbol);
    if (read.root.isEmpty())
        return std::nullopt;
    for (std::size_t level = 0; level < kLevelCount; ++level) {
        const GexAnswerLevelKey& named = kGexAnswerLevelKeys[level];
        // The same test as in gexAnswerLevels(): no entry for a price that is missing, 0 or
        // negative.
        if (levelPrices[level] && *levelPrices[level] > 0)
            read.levels.append(DorizarGexLevel{*levelPrices[level], QString::fromUtf8(named.label), named.type});
    }
    read.summary.zeroDtePct = zeroDtePct.value_or(-1.0);
    read.summary.spot = spot.value_or(0.0);
    if (totalGex) {
        read.summary.totalGex = *totalGex;
        read.summary.hasTotalGex = true;
    }
    // The projection keeps its object as sent, so QJsonDocument reads that part alone.
    read.projection = parseGexProjection(
        projection ? QJsonDocument::fromJson(QByteArray::fromRawData(projection->data(), qsizetype(projection->size())))
                         .object()
                   : QJsonObject());
    return read;
}

} // namespace

GexProjection parseGexProjection(const QJsonObject& object)
{
    GexProjection projection;
    // Stored before the checks, so the object is kept as sent even when it is not usable as a
    // projection.
    projection.raw = object;
    const QJsonValue spotAxis = object.value(QStringLiteral("spot_axis"));
    // The spot axis decides: without an array there the record stays marked as not present. An
    // empty array passes, so a present projection may have no points.
    if (object.isEmpty() || !spotAxis.isArray())
        return projection;
    projection.present = true;
    projection.spotRef = gexAnswerNumberOr(object.value(QStringLiteral("spot_ref")), 0.0);
    projection.spotAxis = gexAnswerNumbers(spotAxis.toArray());
    // Horizons with a fraction become 0 and keep their place, like the other lists here.
    projection.horizonsMin = gexAnswerWholeNumbers(object.value(QStringLiteral("horizons_min")).toArray());
    const QJsonArray rows = object.value(QStringLiteral("net_gex")).toArray();
    projection.netGex.reserve(rows.size());
    // A row that is no array becomes an empty list and is not dropped, so the rows after it keep
    // their index.
    for (const QJsonValue& row : rows)
        projection.netGex.append(gexAnswerNumbers(row.toArray()));
    // A null or any other non-number flip is "no crossing", never a price.
    projection.flip = gexAnswerNumbers(object.value(QStringLiteral("flip")).toArray());
    projection.liveContracts = gexAnswerWholeNumbers(object.value(QStringLiteral("live_contracts")).toArray());
    projection.expiredOiShare = gexAnswerNumbers(object.value(QStringLiteral("expired_oi_share")).toArray());
    projection.contracts = gexAnswerWholeOr(object.value(QStringLiteral("contracts")), 0);
    projection.totalOi = gexAnswerNumberOr(object.value(QStringLiteral("total_oi")), 0.0);
    projection.ivSource = object.value(QStringLiteral("iv_source")).toString();
    projection.oiBasis = object.value(QStringLiteral("oi_basis")).toString();
    const QJsonObject assumptions = object.value(QStringLiteral("greeks_assumptions")).toObject();
    const std::optional<double> riskFree = gexAnswerNumber(assumptions.value(QStringLiteral("risk_free")));
    const std::optional<double> dividendYield = gexAnswerNumber(assumptions.value(QStringLiteral("dividend_yield")));
    // The two rates count as a pair: if one is missing or no number, neither is stored and the
    // flag stays false.
    if (riskFree && dividendYield) {
        projection.hasAssumptions = true;
        projection.riskFree = *riskFree;
        projection.dividendYield = *dividendYield;
    }
    // Read apart from the rates, so it can be set even when they are missing; a value that is no
    // boolean counts as false.
    projection.stale = assumptions.value(QStringLiteral("stale")).toBool(false);
    return projection;
}

// Two kinds of empty result have to be told apart: with deferred false the body was read and holds
// no answer, with deferred true nothing was decided and the caller has to parse it another way.
GexAnswerBytesRead readGexAnswerBytes(QByteArrayView body)
{
    // Catches the deferral alone; another exception, such as a failed allocation, passes through
    // to the caller.
    try {
        return {gexAnswerFromBytes(std::string_view(body.data(), std::size_t(body.size()))), false};
    } catch (const GexAnswerBytesDeferral&) {
    }
    return {std::nullopt, true};
}

// The entry for a whole body. An answer with no usable symbol, decided on the bytes, returns at
// once, so the tree is built just for deferred bodies.
std::optional<GexAnswer> parseGexAnswer(const QByteArray& body)
{
    GexAnswerBytesRead bytes = readGexAnswerBytes(body);
    // The move is written out because a member of a local is not moved by a plain return.
    if (!bytes.deferred)
        return std::move(bytes.answer);
    // Starts again from the full body; nothing that the byte walk had gathered is carried over.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // Covers both a parse error, which gives a null document, and valid JSON whose root is an
    // array.
    if (!document.isObject())
        return std::nullopt;
    return parseGexAnswer(document.object());
}

// Also the rule for the byte route, which has to give the same record for the same answer. value()
// returns an undefined value for a missing member, and toArray() or toObject() make an empty
// container of that, so an absent part simply stays empty.
std::optional<GexAnswer> parseGexAnswer(const QJsonObject& answer)
{
    GexAnswer read;
    read.root = canonicalMarketSymbol(answer.value(QStringLiteral("symbol")).toString());
    // Tested before the parts are read, as nothing else is of use without a symbol.
    if (read.root.isEmpty())
        return std::nullopt;
    read.levels = gexAnswerLevels(answer);
    read.strikes = gexAnswerStrikes(answer.value(QStringLiteral("strikes")).toArray());
    read.priors = gexAnswerPriors(answer.value(QStringLiteral("strikesPrior")).toArray());
    read.maxChanges = gexAnswerMaxChanges(answer.value(QStringLiteral("maxChange")).toArray());
    read.positioning = gexAnswerPositioning(answer.value(QStringLiteral("positioning")).toObject());
    read.projection = parseGexProjection(answer.value(QStringLiteral("projection")).toObject());
    read.wallTrail = gexAnswerWallTrail(answer.value(QStringLiteral("wallTrail")).toArray());
    read.summary = gexAnswerSummary(answer);
    read.topStrikes = gexAnswerTopStrikes(answer.value(QStringLiteral("topLevels")).toArray());
    return read;
}

} // namespace veltrane
