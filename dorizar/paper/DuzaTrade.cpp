#include "paper/DuzaTrade.h"

#include "paper/AutoDuzaRules.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace veltrane {
namespace {

QString duzaIsoTime(int64_t ms)
{
    if (ms <= 0)
        return QString();
    return QDateTime::fromMSecsSinceEpoch(ms).toUTC().toString(Qt::ISODate);
}

// A text that does not read as ISO 8601 counts as no time.
int64_t duzaTimeFromIso(const QString& text)
{
    if (text.isEmpty())
        return 0;
    const QDateTime at = QDateTime::fromString(text, Qt::ISODate);
    return at.isValid() ? at.toMSecsSinceEpoch() : 0;
}

QString duzaPointWord(int n)
{
    static const char* const words[] = {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"};
    return QString::fromLatin1(words[n - 1]);
}

QString duzaSessionName(const QString& id)
{
    if (id == QLatin1String("london"))
        return QStringLiteral("London");
    if (id == QLatin1String("asia"))
        return QStringLiteral("the Asia session");
    return QStringLiteral("cash session");
}

QString duzaOutcomeWord(const QString& result)
{
    if (result == QLatin1String("target"))
        return QStringLiteral("Target");
    if (result == QLatin1String("stop"))
        return QStringLiteral("Stopped");
    if (result == QLatin1String("flat"))
        return QStringLiteral("Flat at the close");
    return QStringLiteral("Closed");
}

} // namespace

QJsonObject DuzaTrade::toJson() const
{
    return {{QStringLiteral("seq"), static_cast<double>(seq)},
            {QStringLiteral("date"), date},
            {QStringLiteral("session"), session},
            {QStringLiteral("leg"), leg},
            {QStringLiteral("levelKey"), levelKey},
            {QStringLiteral("label"), label},
            {QStringLiteral("levelPx"), levelPx},
            {QStringLiteral("side"), isLong ? QStringLiteral("long") : QStringLiteral("short")},
            {QStringLiteral("qty"), qty},
            {QStringLiteral("entryPx"), entryPx},
            {QStringLiteral("entryAt"), duzaIsoTime(entryAt)},
            {QStringLiteral("exitPx"), exitPx},
            {QStringLiteral("exitAt"), duzaIsoTime(exitAt)},
            {QStringLiteral("pts"), pts},
            {QStringLiteral("usd"), usd},
            {QStringLiteral("stopPx"), stopPx},
            {QStringLiteral("slipPts"), slipPts},
            {QStringLiteral("result"), result},
            {QStringLiteral("note"), note}};
}

DuzaTrade duzaTradeFromJson(const QJsonObject& o)
{
    DuzaTrade t;
    const auto text = [&o](const char* key) { return o.value(QLatin1String(key)).toString(); };
    const auto number = [&o](const char* key) { return o.value(QLatin1String(key)).toDouble(0.0); };
    const double seq = number("seq");
    t.seq = std::isfinite(seq) ? static_cast<int64_t>(seq) : 0;
    t.date = text("date");
    t.session = o.value(QLatin1String("session")).toString(QStringLiteral("cash"));
    t.leg = text("leg");
    t.levelKey = text("levelKey");
    t.label = text("label");
    t.levelPx = number("levelPx");
    t.isLong = text("side") != QLatin1String("short");
    const QJsonValue qty = o.value(QLatin1String("qty"));
    const double q = qty.toDouble(1.0);
    t.qty = qty.isDouble() && q == std::floor(q) && std::abs(q) < 1e9 ? static_cast<int>(q) : 1;
    t.entryPx = number("entryPx");
    t.entryAt = duzaTimeFromIso(text("entryAt"));
    t.exitPx = number("exitPx");
    t.exitAt = duzaTimeFromIso(text("exitAt"));
    t.pts = number("pts");
    t.usd = number("usd");
    t.stopPx = number("stopPx");
    t.slipPts = number("slipPts");
    t.result = text("result");
    t.note = text("note");
    return t;
}

std::pair<QString, int> duzaDateKey(const AutoDuzaSession& session, int minute, const QString& date, int weekday)
{
    if (session.to >= 1441 && minute >= session.from) {
        const QDate next = QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).addDays(1);
        return {next.toString(QStringLiteral("yyyy-MM-dd")), (weekday + 1) % 7};
    }
    return {date, weekday};
}

QString pointsPhrase(double points)
{
    const double r = std::round(points);
    const bool whole = std::abs(points - r) < 1e-9;
    if (whole && r >= 1 && r <= 10) {
        const int n = static_cast<int>(r);
        return QStringLiteral("%1 point%2").arg(duzaPointWord(n), n == 1 ? QString() : QStringLiteral("s"));
    }
    return QStringLiteral("%1 points").arg(whole ? QString::number(r, 'f', 0) : QString::number(points, 'f', 2));
}

QString duzaTradeSentence(const DuzaTrade& t, const QString& regime)
{
    const double gap = std::abs(t.entryPx - t.levelPx);
    const QString where = gap < 1e-9 ? QStringLiteral("at") : pointsPhrase(gap) + QStringLiteral(" in front of");
    const QString regimePart = regime.isEmpty() ? QString() : QStringLiteral(", ") + regime + QStringLiteral(" gamma");
    QString sentence = QStringLiteral("%1 %2 at %3, %4 %5 (%6), %7%8. Tavrin duza, paper.")
                           .arg(t.isLong ? QStringLiteral("Long") : QStringLiteral("Short"), QString::number(t.qty),
                                QString::number(t.entryPx, 'f', 2), where, t.label, QString::number(t.levelPx, 'f', 2),
                                duzaSessionName(t.session), regimePart);
    if (t.exitAt != 0)
        sentence += QStringLiteral(" %1 at %2: %3 pts in %4 min.")
                        .arg(duzaOutcomeWord(t.result), QString::number(t.exitPx, 'f', 2), duzaPointsText(t.pts),
                             QString::number((t.exitAt - t.entryAt) / 60000));
    return sentence;
}

QString duzaTradeLine(const DuzaTrade& t)
{
    const QString start = t.entryAt >= 1 ? duzaClockText(qint64(t.entryAt), false) : QString();
    const QString side = t.isLong ? QStringLiteral("long") : QStringLiteral("short");
    const QString entry = QString::number(t.entryPx, 'f', 2);
    if (t.exitAt != 0)
        return QStringLiteral("%1  %2 %3 @ %4 → %5 · %6 · %7 pts (%8)")
            .arg(start, side, QString::number(t.qty), entry, QString::number(t.exitPx, 'f', 2), t.result,
                 autoDuzaMoney(t.pts), autoDuzaPoints(t.usd));
    return QStringLiteral("%1  %2 %3 @ %4 · %5 · open").arg(start, side, QString::number(t.qty), entry, t.label);
}

void registerDuzaTradeMetaType()
{
    qRegisterMetaType<DuzaTrade>("veltrane::DuzaTrade");
}

} // namespace veltrane
