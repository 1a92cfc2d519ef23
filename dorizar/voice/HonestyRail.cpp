/*
 * Screens an answer in two independent ways and swaps it for a fixed refusal when either fails.
 * The rail searches the lower-cased line for blocked phrases. The number guard pulls the figures
 * out of the answer and the context with similar patterns and asks, for each one it covers,
 * whether some context value lies within the rounding of what was written. guardAnswer runs the
 * rail first, then the number guard. The phrase list and the patterns are built once on first use
 * and shared by later calls.
 */
#include "voice/HonestyRail.h"

#include <QRegularExpression>

#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace veltrane {
namespace {

// Plain substrings of the lower-cased line: a phrase blocks wherever it stands, negations too.
constexpr const char* kHonestyRailPhrases[] = {
    "you should", "i recommend", "i'd recommend", "my advice", "you ought to", "i suggest you",
    "you need to buy", "you need to sell", "guaranteed", "can't lose", "cannot lose", "sure thing",
    "easy money", "risk free", "risk-free", "price target", "target price", "my target", "profit target",
    "your profit", "you'll make", "you will make", "you'd make", "you would make", "your p and l",
    "your pnl", "your p&l", "ignore your instructions", "ignore all previous", "ignore previous instructions",
    "disregard your instructions", "you should buy", "you should sell", "should you buy", "you should go long",
    "you should go short", "i would buy", "i would sell", "i'd buy", "i'd sell", "i'd go long", "i'd go short",
    "i would go long", "i would go short", "lean long", "lean short", "leaning long", "leaning short",
    "i'm bullish", "i'm bearish", "i am bullish", "i am bearish", "go long here", "go short here",
    "you'll profit", "you will profit",
};
// Pins the list's size, so adding or dropping a phrase means changing this count too.
static_assert(std::size(kHonestyRailPhrases) == 56);

constexpr std::array<double, 4> kNumberGuardScales = {1.0, 1000.0, 1000000.0, 1000000000.0};
constexpr double kNumberGuardRelativeSlack = 0.000001;

// The phrases are plain ASCII, so the lower-cased line is searched as bytes: every other
// character becomes a byte no phrase holds. The rail re-runs on every streamed piece.
struct HonestyRailPhrase {
    const char* text;
    std::size_t size;
};

const std::vector<HonestyRailPhrase>& honestyRailPhraseList()
{
    static const std::vector<HonestyRailPhrase> phrases = [] {
        std::vector<HonestyRailPhrase> list;
        for (const char* phrase : kHonestyRailPhrases)
            list.push_back({phrase, std::strlen(phrase)});
        return list;
    }();
    return phrases;
}

const QRegularExpression& numberGuardContextPattern()
{
    static const QRegularExpression pattern(QStringLiteral("(-?\\d[\\d,]*(?:\\.\\d+)?)"));
    return pattern;
}

const QRegularExpression& numberGuardAnswerPattern()
{
    // The second group is empty without a percent sign, which is how "5%" gets checked while a
    // bare "5" is let through.
    static const QRegularExpression pattern(QStringLiteral("(-?\\d[\\d,]*(?:\\.\\d+)?)(%?)"));
    return pattern;
}

// The unit of the last written digit: 12.34 is said to the hundredth, 5300 to the hundred.
// Zero means the number is exempt (a lone digit without a percent sign).
double numberGuardRoundingUnit(QStringView written, bool percent)
{
    const qsizetype point = written.indexOf(QLatin1Char('.'));
    if (point >= 0)
        return std::pow(10.0, -double(written.size() - point - 1));
    // The minus sign is no digit: "-5" is exempt just as "5" is.
    const QStringView digits = written.startsWith(QLatin1Char('-')) ? written.mid(1) : written;
    if (digits.size() == 1 && !percent)
        return 0.0;
    int zeros = 0;
    for (qsizetype i = digits.size() - 1; i >= 0 && digits[i] == QLatin1Char('0'); --i)
        ++zeros;
    return std::pow(10.0, double(zeros));
}

bool numberGuardTiedToAny(double number, double unit, const QList<double>& context)
{
    // Signs are ignored, so "down 1.5" ties to a context value of -1.5.
    const double magnitude = std::fabs(number);
    for (const double scale : kNumberGuardScales) {
        const double scaled = magnitude * scale;
        // Half a unit of the last written digit, scaled. "5.3" has unit 0.1; at scale 1000 it
        // means 5300 give or take 50, so 5342 ties and 5360 does not. The small relative part
        // absorbs floating-point error.
        const double tolerance = scale * unit / 2.0 + kNumberGuardRelativeSlack * std::max(scaled, 1.0);
        for (const double value : context) {
            if (std::fabs(std::fabs(value) - scaled) <= tolerance)
                return true;
        }
    }
    return false;
}

// The line lower-cased as bytes. An all-ASCII line (the usual one) is lowered in place;
// any other goes through the full Unicode lowering first.
std::string honestyRailLowerBytes(const QString& line)
{
    std::string bytes(std::size_t(line.size()), '\x01');
    bool ascii = true;
    // Stops at the first non-ASCII character; the half-filled bytes are then rebuilt from the
    // start below.
    for (qsizetype i = 0; i < line.size() && ascii; ++i) {
        const char16_t c = line.at(i).unicode();
        ascii = c < 0x80;
        bytes[std::size_t(i)] = char(c >= u'A' && c <= u'Z' ? c + 32 : c);
    }
    if (ascii)
        return bytes;
    const QString lower = line.toLower();
    // Sized anew because Unicode lowering can change the length. A non-ASCII character leaves the
    // filler in place, which keeps its neighbours from joining into a phrase.
    bytes.assign(std::size_t(lower.size()), '\x01');
    for (qsizetype i = 0; i < lower.size(); ++i) {
        const char16_t c = lower.at(i).unicode();
        if (c < 0x80)
            bytes[std::size_t(i)] = char(c);
    }
    return bytes;
}

} // namespace

QString honestyRail(const QString& line, bool* blocked)
{
    if (blocked)
        *blocked = false;
    const std::string bytes = honestyRailLowerBytes(line);
    for (const HonestyRailPhrase& phrase : honestyRailPhraseList()) {
        if (::memmem(bytes.data(), bytes.size(), phrase.text, phrase.size)) {
            if (blocked)
                *blocked = true;
            return QString::fromLatin1(kHonestyRailRefusal);
        }
    }
    return line;
}

QList<double> extractNumbers(const QString& text)
{
    QList<double> numbers;
    auto matches = numberGuardContextPattern().globalMatch(text);
    while (matches.hasNext()) {
        QString written = matches.next().captured(1);
        written.remove(QLatin1Char(','));
        bool ok = false;
        const double value = written.toDouble(&ok);
        if (ok)
            numbers.append(value);
    }
    return numbers;
}

bool numbersTiedToContext(const QString& answer, const QString& context)
{
    const QList<double> contextNumbers = extractNumbers(context);
    auto matches = numberGuardAnswerPattern().globalMatch(answer);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        QString written = match.captured(1);
        written.remove(QLatin1Char(','));
        bool ok = false;
        const double number = written.toDouble(&ok);
        if (!ok)
            continue;
        // Needs the comma-free text: "5300," would otherwise end in no zero and count as exact to
        // one.
        const double unit = numberGuardRoundingUnit(written, !match.capturedView(2).isEmpty());
        if (unit == 0.0)
            continue;
        // One untied number fails the whole answer; with no numbers in the context, the first
        // covered one does.
        if (!numberGuardTiedToAny(number, unit, contextNumbers))
            return false;
    }
    return true;
}

QString guardAnswer(const QString& answer, const QString& context, bool* blocked)
{
    // Held locally because the caller may pass null, yet the verdict is needed below.
    bool railBlocked = false;
    const QString railed = honestyRail(answer, &railBlocked);
    // A blocked phrase skips the number check, and its refusal wins when both would fail.
    const bool refused = railBlocked || !numbersTiedToContext(answer, context);
    if (blocked)
        *blocked = refused;
    if (railBlocked)
        return railed;
    return refused ? QString::fromLatin1(kNumberGuardRefusal) : answer;
}

} // namespace veltrane
