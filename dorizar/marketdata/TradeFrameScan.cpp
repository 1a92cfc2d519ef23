/*
 * Reads a trade message in one forward pass over its UTF-16 text and stops with an empty result at
 * the first thing outside a narrow grammar. scanTradeFrame walks the outer object and lends its
 * cursor to readTradeData for the members of "data". The readers share that one position and do
 * not rewind, so a failed read can leave it inside a token and has to end the scan. tradeFrameText
 * takes the same members from a parsed object, and both paths must give the same defaults.
 */
#include "marketdata/TradeFrameScan.h"

#include <QJsonValue>

#include <array>
#include <cstdint>

namespace veltrane {

namespace {

// Powers of ten a double holds exactly: digits below 2^53 over one of them is the
// correctly rounded value, as the document reader's conversion gives it.
constexpr std::array<double, 23> kExactTens = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Up to 2^53 = 9007199254740992 each integer has its own double; the next one, 9007199254740993,
// would already be rounded in the cast.
constexpr uint64_t kLargestExactInteger = uint64_t{1} << 53;
// Nineteen nines stay below 2^64 (about 1.8e19), so the digits cannot wrap in a uint64_t before
// their size is checked.
constexpr int kMostDigits = 19;

enum class PlainKind { Text, Number, Literal };

// `kind` tells which of the other two members was filled; the other one keeps its default. Read it
// through textOf and numberOf, which check the kind.
struct PlainValue {
    PlainKind kind = PlainKind::Literal;
    QStringView text;
    double number = 0.0;
};

bool isFrameDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

class TradeFrameCursor {
public:
    explicit TradeFrameCursor(QStringView text) : at_(text.utf16()), end_(text.utf16() + text.size()) {}

    // A mismatch uses up white space but not the character found, so a caller can try a comma
    // first and a closing brace next.
    bool take(char16_t c) {
        skipSpace();
        if (at_ == end_ || *at_ != c)
            return false;
        ++at_;
        return true;
    }

    bool atEnd() {
        skipSpace();
        return at_ == end_;
    }

    // A string of printable ASCII without escapes, quotes left out.
    bool readText(QStringView& out) {
        if (!take(u'"'))
            return false;
        const char16_t* start = at_;
        for (; at_ != end_; ++at_) {
            const char16_t c = *at_;
            if (c == u'"') {
                out = QStringView(start, at_ - start);
                ++at_;
                return true;
            }
            // With no backslash inside, the raw slice between the quotes already is the decoded
            // text, which is why a view is enough.
            if (c < 0x20 || c >= 0x7F || c == u'\\')
                return false;
        }
        return false;
    }

    // Text, a number or true, false or null; false for anything nested or malformed.
    bool readPlain(PlainValue& out) {
        skipSpace();
        if (at_ == end_)
            return false;
        const char16_t c = *at_;
        if (c == u'"') {
            out.kind = PlainKind::Text;
            return readText(out.text);
        }
        if (c == u'-' || isFrameDigit(c)) {
            out.kind = PlainKind::Number;
            return readNumber(out.number);
        }
        out.kind = PlainKind::Literal;
        // What follows the word is not looked at here: in "nullx" the word is taken, then the
        // caller fails on the x, where a comma or brace must stand.
        return takeWord(u"true") || takeWord(u"false") || takeWord(u"null");
    }

private:
    void skipSpace() {
        while (at_ != end_ && (*at_ == u' ' || *at_ == u'\n' || *at_ == u'\t' || *at_ == u'\r'))
            ++at_;
    }

    bool takeWord(QStringView word) {
        // The length is compared first, so the view never reaches past the end of the frame.
        if (end_ - at_ < word.size() || QStringView(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }

    // Expects the cursor on a minus or a digit, as readPlain leaves it, and reads the first
    // character unchecked. Digits gather in one integer while the decimal places are counted:
    // "-12.50" gives 1250 and 2 places, then 1250 / 100, negated to -12.5.
    bool readNumber(double& out) {
        const bool negative = *at_ == u'-';
        if (negative)
            ++at_;
        if (at_ == end_ || !isFrameDigit(*at_))
            return false;
        uint64_t digits = 0;
        int significant = 0;
        // JSON allows no leading zeros, so "0" and "0.5" pass and "01" does not. `significant`
        // stays 0 here, since a lone zero is no significant digit.
        if (*at_ == u'0') {
            ++at_;
            if (at_ != end_ && isFrameDigit(*at_))
                return false;
        } else {
            for (; at_ != end_ && isFrameDigit(*at_); ++at_) {
                if (++significant > kMostDigits)
                    return false;
                digits = digits * 10 + static_cast<uint64_t>(*at_ - u'0');
            }
        }
        // Zeros right after "0." count as places but not as significant digits, so the limit of 19
        // does not bound this counter. The comparison with the table size below keeps the index in
        // range.
        std::size_t places = 0;
        if (at_ != end_ && *at_ == u'.') {
            ++at_;
            if (at_ == end_ || !isFrameDigit(*at_))
                return false;
            for (; at_ != end_ && isFrameDigit(*at_); ++at_, ++places) {
                // The increment runs only for a digit that counts: "0.0012" ends with 2
                // significant digits, 4 places and the integer 12, so 12 / 10000.
                if ((significant > 0 || *at_ != u'0') && ++significant > kMostDigits)
                    return false;
                digits = digits * 10 + static_cast<uint64_t>(*at_ - u'0');
            }
        }
        if (at_ != end_ && (*at_ == u'e' || *at_ == u'E'))
            return false;
        // An integer "-0" is read as 0 by the document reader, a fraction "-0.0" as -0.
        if ((negative && digits == 0) || digits > kLargestExactInteger || places >= kExactTens.size())
            return false;
        const double magnitude = static_cast<double>(digits) / kExactTens[places];
        out = negative ? -magnitude : magnitude;
        return true;
    }

    const char16_t* at_;
    const char16_t* end_;
};

// Another kind gives empty text, as toString() does in tradeFrameText; numberOf keeps the same
// agreement with 0.
QStringView textOf(const PlainValue& value) {
    return value.kind == PlainKind::Text ? value.text : QStringView();
}

double numberOf(const PlainValue& value) {
    return value.kind == PlainKind::Number ? value.number : 0.0;
}

// The members of "data", at its opening brace.
bool readTradeData(TradeFrameCursor& cursor, TradeFrameFields& fields) {
    enum Seen : unsigned { kSymbol = 1, kSide = 2, kTimestamp = 4, kPrice = 8, kSize = 16 };
    if (!cursor.take(u'{'))
        return false;
    // An empty object is accepted and leaves the fields at their defaults. It needs its own test
    // because the loop below begins by demanding a key.
    if (cursor.take(u'}'))
        return true;
    unsigned seen = 0;
    // Sets the member's bit and tells whether it was clear before: a second "price" finds 8
    // already in `seen` and gets false.
    auto once = [&seen](unsigned member) {
        const bool first = (seen & member) == 0;
        seen |= member;
        return first;
    };
    do {
        QStringView key;
        PlainValue value;
        // The value is read before the key is compared, so an unknown member must be plain as
        // well, though it may occur more than once.
        if (!cursor.readText(key) || !cursor.take(u':') || !cursor.readPlain(value))
            return false;
        if (key == u"symbol") {
            if (!once(kSymbol))
                return false;
            fields.symbol = textOf(value);
        } else if (key == u"price") {
            if (!once(kPrice))
                return false;
            fields.price = numberOf(value);
        } else if (key == u"size") {
            if (!once(kSize))
                return false;
            fields.size = numberOf(value);
        } else if (key == u"side") {
            if (!once(kSide))
                return false;
            fields.side = textOf(value);
        } else if (key == u"timestamp") {
            if (!once(kTimestamp))
                return false;
            fields.timestamp = textOf(value);
        }
    } while (cursor.take(u','));
    return cursor.take(u'}');
}

}  // namespace

TradeFrameText tradeFrameText(const QJsonObject& data) {
    // A member of another JSON type reads as empty text or as 0.
    return TradeFrameText{data.value(QLatin1String("symbol")).toString(), data.value(QLatin1String("side")).toString(),
                          data.value(QLatin1String("timestamp")).toString(),
                          data.value(QLatin1String("price")).toDouble(0.0),
                          data.value(QLatin1String("size")).toDouble(0.0)};
}

std::optional<TradeFrameFields> scanTradeFrame(QStringView frame) {
    TradeFrameCursor cursor(frame);
    if (!cursor.take(u'{'))
        return std::nullopt;
    TradeFrameFields fields;
    // "channel" and "data" may come in either order, so their presence is judged only after the
    // closing brace.
    bool sawChannel = false;
    bool sawData = false;
    do {
        QStringView key;
        if (!cursor.readText(key) || !cursor.take(u':'))
            return std::nullopt;
        if (key == u"channel") {
            QStringView channel;
            if (sawChannel || !cursor.readText(channel) || !channel.startsWith(u"trades:"))
                return std::nullopt;
            sawChannel = true;
        } else if (key == u"data") {
            if (sawData || !readTradeData(cursor, fields))
                return std::nullopt;
            sawData = true;
        } else {
            PlainValue skipped;
            if (!cursor.readPlain(skipped))
                return std::nullopt;
        }
    } while (cursor.take(u','));
    // Only white space may follow the closing brace; a second value after it refuses the frame
    // although all fields were read.
    if (!cursor.take(u'}') || !cursor.atEnd() || !sawChannel || !sawData)
        return std::nullopt;
    return fields;
}

}  // namespace veltrane
