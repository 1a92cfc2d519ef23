#include "selftest/ShotValueRules.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace veltrane {

namespace {

constexpr int kFirstPlausibleYear = 1990;
constexpr double kPercentCeiling = 1000.0;
// Numbers that look like years; a four-digit figure outside them is a price or a count.
constexpr int kYearLikeFrom = 1800;
constexpr int kYearLikeTo = 2199;
// Below it a time stamp is not one at all (seconds since midnight, a duration).
constexpr double kEpochFloorSeconds = 1e8;
constexpr double kEpochMillisecondsFrom = 1e11;

// A figure as panels write it: a sign (ASCII or the typographic minus), thousands commas.
constexpr char kNumber[] = "[+\\-\\x{2212}]?(?:\\d{1,3}(?:,\\d{3})+|\\d+)(?:\\.\\d+)?";
constexpr char kMonth[] = "(?:jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|"
                         "sep(?:t(?:ember)?)?|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)\\.?(?![a-z])";

double readFigure(QString text)
{
    text.remove(QLatin1Char(','));
    text.replace(QChar(0x2212), QLatin1Char('-'));
    return text.toDouble();
}

const QList<QRegularExpression>& datePatterns()
{
    static const QList<QRegularExpression> patterns = [] {
        const QString month = QString::fromLatin1(kMonth);
        const auto option = QRegularExpression::CaseInsensitiveOption;
        return QList<QRegularExpression>{
            QRegularExpression(QStringLiteral("\\b(\\d{4})-(?:0[1-9]|1[0-2])(?:-(?:0[1-9]|[12]\\d|3[01]))?(?![\\d-])")),
            QRegularExpression(QStringLiteral("\\b%1\\s+(?:\\d{1,2}(?:st|nd|rd|th)?,?\\s+)?'?(\\d{4})\\b").arg(month),
                               option),
            QRegularExpression(QStringLiteral("\\b\\d{1,2}/\\d{1,2}/(\\d{4})\\b")),
            QRegularExpression(QStringLiteral("\\bQ[1-4]\\s*(\\d{4})\\b|\\b(\\d{4})\\s*Q[1-4]\\b"), option),
        };
    }();
    return patterns;
}

QString impossibleDate(const QString& text, int thisYear)
{
    for (const QRegularExpression& pattern : datePatterns()) {
        QRegularExpressionMatchIterator it = pattern.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            const QString yearText = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
            const int year = yearText.toInt();
            if (year < kYearLikeFrom || year > kYearLikeTo)
                continue;
            if (year < kFirstPlausibleYear || year > thisYear + 1)
                return QStringLiteral("\"%1\": a date in %2").arg(match.captured(0), yearText);
        }
    }
    return {};
}

bool holdsDate(const QString& text)
{
    static const QRegularExpression month(QStringLiteral("\\b%1").arg(QString::fromLatin1(kMonth)),
                                          QRegularExpression::CaseInsensitiveOption);
    if (text.contains(month))
        return true;
    for (const QRegularExpression& pattern : datePatterns()) {
        if (text.contains(pattern))
            return true;
    }
    return false;
}

QString impossiblePercentage(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("(?<![\\d.,])(%1)\\s?%").arg(QString::fromLatin1(kNumber)));
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (std::abs(readFigure(match.captured(1))) > kPercentCeiling)
            return QStringLiteral("\"%1\": a percentage beyond ±1000").arg(match.captured(0));
    }
    return {};
}

QString impossibleWord(const QString& text)
{
    static const QRegularExpression nonNumber(QStringLiteral("(?<![\\w.])[+\\-\\x{2212}]?(?:nan|inf(?:inity)?)(?!\\w)"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression sentinel(
        QStringLiteral("(?<![\\d.,])[\\-\\x{2212}](?:9{1,3}(?:,999)+|9{4,})(?:\\.(?:0+|9+))?(?![\\d,])"));
    if (const QRegularExpressionMatch match = nonNumber.match(text); match.hasMatch())
        return QStringLiteral("\"%1\": not a number").arg(match.captured(0));
    if (const QRegularExpressionMatch match = sentinel.match(text); match.hasMatch())
        return QStringLiteral("\"%1\": a sentinel, not a figure").arg(match.captured(0));
    return {};
}

QString impossiblePrice(const QString& text)
{
    // A change after "Close" is written with its unit; a price is not.
    static const QRegularExpression pattern(
        QStringLiteral("\\b(?:price|last|close|open|high|low|bid|ask|settle|mark)\\b\\s*[:=]?\\s*\\$?"
                       "([\\-\\x{2212}]\\$?(?:\\d{1,3}(?:,\\d{3})+|\\d+)(?:\\.\\d+)?)(?![\\d.,]|\\s*(?:%|bp|pts?\\b))"),
        QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = pattern.match(text); match.hasMatch())
        return QStringLiteral("\"%1\": a negative price").arg(match.captured(0));
    return {};
}

bool isSentinel(double value)
{
    if (value >= 0 || !std::isfinite(value))
        return false;
    const QString digits = QString::number(-value, 'f', 6).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    static const QRegularExpression nines(QStringLiteral("^9{4,}(?:\\.9+)?$"));
    return digits.contains(nines);
}

bool isPriceName(const QString& name)
{
    static const QSet<QString> names = {
        QStringLiteral("price"), QStringLiteral("last"),  QStringLiteral("open"),   QStringLiteral("high"),
        QStringLiteral("low"),   QStringLiteral("close"), QStringLiteral("bid"),    QStringLiteral("ask"),
        QStringLiteral("mark"),  QStringLiteral("settle"), QStringLiteral("o"),     QStringLiteral("h"),
        QStringLiteral("l"),     QStringLiteral("c"),
    };
    const QString lower = name.toLower();
    return names.contains(lower) || lower.endsWith(QLatin1String("price"));
}

bool isPercentName(const QString& name)
{
    const QString lower = name.toLower();
    return lower.contains(QLatin1String("pct")) || lower.contains(QLatin1String("percent"));
}

bool isTimeStampName(const QString& name)
{
    const QString lower = name.toLower();
    return lower == QLatin1String("time") || lower == QLatin1String("ts") || lower == QLatin1String("timestamp")
           || lower == QLatin1String("t");
}

QString impossibleNumber(const QString& name, double value, int thisYear)
{
    if (isSentinel(value))
        return QStringLiteral("a sentinel, not a figure");
    if (isPriceName(name) && value < 0)
        return QStringLiteral("a negative price");
    if (isPercentName(name) && std::abs(value) > kPercentCeiling)
        return QStringLiteral("a percentage beyond ±1000");
    if (isTimeStampName(name) && value >= kEpochFloorSeconds) {
        const qint64 ms = value >= kEpochMillisecondsFrom ? qint64(value) : qint64(value * 1000);
        const int year = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).date().year();
        if (year < kFirstPlausibleYear || year > thisYear + 1)
            return QStringLiteral("a time stamp in %1").arg(year);
    }
    return {};
}

void judgeReplyValue(const QString& where, const QString& name, const QJsonValue& value, int thisYear,
                     QStringList& found)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            judgeReplyValue(where.isEmpty() ? it.key() : where + QLatin1Char('.') + it.key(), it.key(), it.value(),
                            thisYear, found);
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            judgeReplyValue(QStringLiteral("%1[%2]").arg(where, QString::number(i)), name, array.at(i), thisYear,
                            found);
    } else if (value.isString()) {
        const QString why = impossibleValueInText(value.toString(), thisYear);
        if (!why.isEmpty())
            found.append(QStringLiteral("%1=\"%2\": %3").arg(where, value.toString().left(80), why));
    } else if (value.isDouble()) {
        const QString why = impossibleNumber(name, value.toDouble(), thisYear);
        if (!why.isEmpty())
            found.append(QStringLiteral("%1=%2: %3")
                             .arg(where, QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest), why));
    }
}

} // namespace

QString impossibleValueInText(const QString& text, int thisYear)
{
    if (QString why = impossibleWord(text); !why.isEmpty())
        return why;
    if (QString why = impossibleDate(text, thisYear); !why.isEmpty())
        return why;
    if (text.contains(QRegularExpression(QStringLiteral("\\bOVERDUE\\b"))) && holdsDate(text))
        return QStringLiteral("\"%1\": a date field says OVERDUE").arg(text.left(80));
    if (QString why = impossiblePercentage(text); !why.isEmpty())
        return why;
    return impossiblePrice(text);
}

QStringList impossibleValuesInReply(const QByteArray& body, int thisYear)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return {};
    QStringList found;
    if (document.isObject())
        judgeReplyValue(QString(), QString(), document.object(), thisYear, found);
    else if (document.isArray())
        judgeReplyValue(QString(), QString(), document.array(), thisYear, found);
    return found;
}

} // namespace veltrane
