/*
 * Feeds the pattern-memory card a fixed answer and then its failure cases, and reads the results
 * back through the card's text, counters and replay signal. The clock and the JSON body are
 * constants, so the expected strings are exact and must change together with the fixture. The
 * symbol checks need no widget and run first; then one card is primed, answered, replayed and, on
 * request, photographed. The failure cases run last on a card of their own. One reporter counts
 * the failures, and that count is returned.
 */
#include "selftest/PatternMemoryMode.h"

#include "marketdata/Symbols.h"
#include "panels/quant/PatternMemoryWindow.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <array>

namespace veltrane {

namespace {

// Six days in seconds (6 × 86400), which puts the three matches on 21 April, 27 April and 3 May
// 2026, each at 14:32 UTC.
constexpr int64_t kPatternMatchStepSecs = 518400;

// The fixed time given to the card, in milliseconds; the fixture divides it by 1000 because the
// answer's asOf is in seconds.
int64_t patternAsOfMs()
{
    return QDateTime(QDate(2026, 9, 22), QTime(14, 30), QTimeZone::utc()).toMSecsSinceEpoch();
}

int64_t patternFirstMatchSecs()
{
    return QDateTime(QDate(2026, 4, 21), QTime(14, 32), QTimeZone::utc()).toSecsSinceEpoch();
}

// The arguments are positional and four of them are doubles, so a swap compiles unnoticed. up is a
// share from 0 to 1 (0.33 is shown as 33%), and the percentiles go in rising order.
QJsonObject patternStats(int n, double up, double p25, double p50, double p75)
{
    return QJsonObject{{QStringLiteral("n"), n},     {QStringLiteral("up"), up},   {QStringLiteral("p25"), p25},
                       {QStringLiteral("p50"), p50}, {QStringLiteral("p75"), p75}};
}

struct PatternMatchRow {
    double score, fwd15, fwd60, best60, worst60;
};

void patternPump(int times)
{
    for (int i = 0; i < times; ++i)
        QCoreApplication::processEvents();
}

void patternCheckRoots(CheckReporter& report)
{
    const bool covered = miniRootFor(QStringLiteral("ES")) == QLatin1String("ES")
                         && miniRootFor(QStringLiteral("MESZ6")) == QLatin1String("ES")
                         && miniRootFor(QStringLiteral("/NQ")) == QLatin1String("NQ")
                         && miniRootFor(QStringLiteral("M2K")) == QLatin1String("RTY")
                         && miniRootFor(QStringLiteral("YMZ26")) == QLatin1String("YM");
    report.check(covered, QStringLiteral("the four index futures, their micros and dated codes are covered"));
    // An empty root marks a symbol that is not covered. The tests are joined with ||, so a root
    // for just one of the three fails the check.
    const bool offered = !miniRootFor(QStringLiteral("CL")).isEmpty() || !miniRootFor(QStringLiteral("BTCUSD")).isEmpty()
                         || !miniRootFor(QStringLiteral("AAPL")).isEmpty();
    report.check(!offered, QStringLiteral("crude, crypto and stocks are not offered (no dead menu entry)"));
}

// The three codes go to one primed card in turn, so each must replace the detail text left by the
// one before. The card is then primed again, so that the malformed body meets a waiting card and
// not the offline state.
void patternCheckFailures(CheckReporter& report)
{
    PatternMemoryWindow card;
    card.primeForTest(QStringLiteral("ES"), patternAsOfMs());
    card.onQueryFailed(400);
    report.check(card.detailText().contains(QLatin1String("ES, NQ, RTY and YM")), QStringLiteral("400 names what is covered"));
    card.onQueryFailed(422);
    report.check(card.detailText().contains(QLatin1String("clean window")), QStringLiteral("422 names the missing window"));
    card.onQueryFailed(0);
    report.check(card.detailText().contains(QLatin1String("Couldn't reach")) && card.matchCount() == 0,
                 QStringLiteral("offline is an outage, never an empty answer"));
    card.primeForTest(QStringLiteral("ES"), patternAsOfMs());
    card.onAnswer(QByteArrayLiteral("{\"error\":1}"));
    report.check(card.statusWord() == QLatin1String("NO ANSWER"),
                 QStringLiteral("a body without matches is unreadable, not zero matches"));
}

} // namespace

QByteArray patternMemoryAnswerFixture()
{
    // The statistics below are typed in, not computed, and follow from these rows by linear
    // interpolation. For fwd60 the sorted values are -33.89, -3.0 and 7.65: p25 is halfway between
    // the first two, -18.445, entered as -18.45; p75 is 2.325, entered as 2.33; one of three is
    // above zero, so up is 0.33. A changed row means new statistics here and new expected text in
    // runPatternMemoryChecks.
    constexpr std::array<PatternMatchRow, 3> rows{{
        {0.75, -6.5, -33.89, 2.25, -35.0},
        {0.74, 1.25, -3.0, 6.5, -8.25},
        {0.73, 3.0, 7.65, 11.0, -1.5},
    }};
    QJsonArray matches;
    for (size_t i = 0; i < rows.size(); ++i) {
        matches.append(QJsonObject{
            {QStringLiteral("t"), double(patternFirstMatchSecs() + int64_t(i) * kPatternMatchStepSecs)},
            {QStringLiteral("score"), rows[i].score},
            {QStringLiteral("fwd15"), rows[i].fwd15},
            {QStringLiteral("fwd60"), rows[i].fwd60},
            {QStringLiteral("best60"), rows[i].best60},
            {QStringLiteral("worst60"), rows[i].worst60},
        });
    }
    QJsonArray path;
    // Minutes run from 1 to 60 with no zero point. The straight lines keep p25 < p50 < p75 at each
    // minute and reach -12, -3 and +9 at the last.
    for (int m = 1; m <= 60; ++m) {
        path.append(QJsonObject{{QStringLiteral("m"), m},
                                {QStringLiteral("p25"), -0.2 * m},
                                {QStringLiteral("p50"), -0.05 * m},
                                {QStringLiteral("p75"), 0.15 * m}});
    }
    const QJsonObject answer{
        {QStringLiteral("symbol"), QStringLiteral("ES")},
        {QStringLiteral("root"), QStringLiteral("ES")},
        {QStringLiteral("asOf"), double(patternAsOfMs() / 1000)},
        {QStringLiteral("k"), 30},
        {QStringLiteral("query"), QJsonObject{{QStringLiteral("close"), 7831.75}}},
        {QStringLiteral("coverage"), QJsonObject{{QStringLiteral("sessions"), 107},
                                                 {QStringLiteral("first"), QStringLiteral("2026-04-16")},
                                                 {QStringLiteral("last"), QStringLiteral("2026-09-21")}}},
        {QStringLiteral("matches"), matches},
        {QStringLiteral("stats"), QJsonObject{{QStringLiteral("fwd15"), patternStats(3, 0.67, -2.63, 1.25, 2.13)},
                                              {QStringLiteral("fwd60"), patternStats(3, 0.33, -18.45, -3.0, 2.33)},
                                              {QStringLiteral("best60"), patternStats(3, 1.0, 4.38, 6.5, 8.75)},
                                              {QStringLiteral("worst60"), patternStats(3, 0.0, -21.63, -8.25, -4.88)}}},
        {QStringLiteral("baseline"), QJsonObject{{QStringLiteral("fwd15"), patternStats(104, 0.42, -4.1, -1.65, 3.2)},
                                                 {QStringLiteral("fwd60"), patternStats(104, 0.53, -9.29, 1.44, 10.92)}}},
        {QStringLiteral("path"), path},
    };
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

int runPatternMemoryChecks(QApplication* app, const QString& selectorValue, std::FILE* out)
{
    // Whatever the card stores goes to a throw-away store, never the user's own.
    const TemporarySettingsSandbox settings;
    CheckReporter report(QStringLiteral("patternmemory"), out);
    patternCheckRoots(report);

    applyApplicationStyle(app);
    PatternMemoryWindow card;
    card.resize(620, 640);
    card.primeForTest(QStringLiteral("ES"), patternAsOfMs());
    report.check(card.statusWord() == QLatin1String("READING TAPE"), QStringLiteral("a fresh card says it is reading the tape"));

    card.onAnswer(patternMemoryAnswerFixture());
    report.check(card.matchCount() == 3 && card.statusWord() == QLatin1String("3 MATCHES"),
                 QStringLiteral("the answer lands: 3 matches (got %1, '%2')").arg(QString::number(card.matchCount()),
                                                                                  card.statusWord()));
    const QString sixty = card.statLine(1);
    // The fields are the label, the up-share, p25, p50 and p75, then the baseline's up-share and
    // median (0.53 and 1.44). The minus sign is U+2212, not the ASCII hyphen, so the literal has
    // to be read as UTF-8.
    report.check(sixty == QString::fromUtf8("+60 MIN | 33% | −18.45 | −3.00 | +2.33 | 53% | +1.44"),
                 QStringLiteral("+60 min reads against ALL DAYS (got '%1')").arg(sixty));
    const QString best = card.statLine(2);
    // The fixture does carry an up of 1.0 for best60, and the card must still show a dash for it.
    // The two dashes at the end come from the baseline, which has no best60 entry.
    report.check(best.startsWith(QString::fromUtf8("BEST CLOSE | — |")) && best.endsWith(QString::fromUtf8("| — | —")),
                 QStringLiteral("best close has no up-share and no baseline, and says so with dashes"));

    QString replaySymbol;
    qint64 replayFrom = 0;
    qint64 replayTo = 0;
    QObject::connect(&card, &PatternMemoryWindow::replayRequested, &card,
                     [&](const QString& symbol, qint64 fromMs, qint64 toMs, const QString&) {
                         replaySymbol = symbol;
                         replayFrom = fromMs;
                         replayTo = toMs;
                     });
    const int64_t matchMs = patternFirstMatchSecs() * 1000;
    // replayMatch has to stay first in the && chain: the slot runs directly inside it and fills
    // the variables the other operands read. For the match at 14:32 the range is 14:02 to 15:33,
    // since 3660000 ms is 61 minutes.
    report.check(card.replayMatch(0) && replaySymbol == QLatin1String("ES") && replayFrom == matchMs - 1800000
                     && replayTo == matchMs + 3660000,
                 QStringLiteral("a match films the 30 min that matched and the hour after"));
    // Three rows have the indices 0 to 2, so 3 is the first one past the end.
    report.check(!card.replayMatch(3), QStringLiteral("no row, no film"));

    // Comes after the checks on this card because a body read from the file replaces the fixture's
    // answer. If the file does not open, the picture shows the fixture. The picture does not
    // change the failure count.
    if (selectorValue.endsWith(QLatin1String(".png"))) {
        QFile body(qEnvironmentVariable("VELTRANE_PATTERNMEMORYTEST_BODY"));
        if (body.open(QIODevice::ReadOnly))
            card.onAnswer(body.readAll());
        card.show();
        patternPump(10);
        card.grab().toImage().save(selectorValue);
        reportShotContent(selectorValue, {{QStringLiteral("matches"), QString::number(card.matchCount())},
                                          {QStringLiteral("status"), card.statusWord()}},
                          out);
    }

    patternCheckFailures(report);
    std::fprintf(out, "patternmemory: %s (%d failure(s))\n", report.failures() ? "FAILED" : "PASSED", report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
