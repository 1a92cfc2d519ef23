/*
 * Feeds hand-made answers through the expiry parser, the label formatter and the panel, and
 * compares the resulting text. The fixture and the labels share one reading of the clock, so both
 * agree on which day is today. The panel receives its bodies directly through onFetched with
 * networking switched off, which keeps the rows dependent on the fixture alone. A picture is
 * optional and comes after the checks, since it may put another body into the same panel.
 */
#include "selftest/GexExpiryMode.h"

#include "panels/gamma/GexExpiriesWindow.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/CheckReporter.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTimeZone>

namespace veltrane {

namespace {

constexpr QSize kGexExpiryPictureSize(560, 260);
constexpr int kPicturePasses = 10;

// The named zone follows daylight saving: 16:00 in New York is 21:00 UTC in winter and 20:00 UTC
// in summer, so a fixed offset would be an hour out for part of the year.
int64_t newYorkCloseMs(const QDate& date)
{
    return QDateTime(date, QTime(16, 0), QTimeZone(QByteArrayLiteral("America/New_York"))).toMSecsSinceEpoch();
}

} // namespace

QByteArray gexExpiryFixture(int64_t nowMs)
{
    // The date is taken in New York and not on the machine: at 02:00 UTC it is still the previous
    // day there, and the 0DTE row would otherwise land on the wrong date.
    const QDate today =
        QDateTime::fromMSecsSinceEpoch(nowMs, QTimeZone(QByteArrayLiteral("America/New_York"))).date();
    // The rows are out of order on purpose of the test: +24 days, today, +1 day, so the ascending
    // check passes only if parsing sorts them. The last row has null for its put wall and flip,
    // which the panel check reads back as absent.
    return QStringLiteral(
               "{\"symbol\":\"ES\",\"expiries\":["
               "{\"exp_ms\":%1,\"net_gex\":2.1e9,\"share_pct\":46.7,\"call_wall\":6700,\"put_wall\":6500,\"flip\":6590.25},"
               "{\"exp_ms\":%2,\"net_gex\":1.2e9,\"share_pct\":41.3,\"call_wall\":6650,\"put_wall\":6580,\"flip\":6610.5},"
               "{\"exp_ms\":%3,\"net_gex\":-3e8,\"share_pct\":12.0,\"call_wall\":6700,\"put_wall\":null,\"flip\":null}]}")
        .arg(QString::number(newYorkCloseMs(today.addDays(24))), QString::number(newYorkCloseMs(today)),
             QString::number(newYorkCloseMs(today.addDays(1))))
        .toUtf8();
}

int runGexExpiryChecks(QApplication* app, const QString& selectorValue, std::FILE* out)
{
    // The panels fetch on their own at construction; only the bodies below may reach them.
    qputenv("VELTRANE_SHOT_NO_NET", "1");
    CheckReporter check(QStringLiteral("gexexp"), out);
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    const QByteArray body = gexExpiryFixture(now);

    const QList<GexExpiryRow> expiries = parseGexExpiries(body);
    // A wrong count makes this false at once and skips the loop. The comparison is strict, so two
    // equal expiries fail as well.
    bool rising = expiries.size() == 3;
    for (int i = 1; rising && i < expiries.size(); ++i)
        rising = expiries[i].expMs > expiries[i - 1].expMs;
    check.check(rising, QStringLiteral("three expiries, nearest first"));
    // The guard turns an empty parse into an empty label, which fails the next check instead of
    // indexing an empty list.
    const QString first = expiries.isEmpty() ? QString() : formatExpiryLabel(expiries[0].expMs, now);
    check.check(first.endsWith(QLatin1String("0DTE")), QStringLiteral("today's expiry is named 0DTE: ") + first);
    check.check(expiries.size() > 1 && !formatExpiryLabel(expiries[1].expMs, now).contains(QLatin1String("0DTE")),
                QStringLiteral("tomorrow's is not"));

    GexExpiriesWindow panel;
    panel.onFetched(body);
    const QStringList rows = gexExpiryRowsText(panel);
    // value() yields an empty string for a missing row, so the checks below fail cleanly when the
    // panel shows too few.
    const QString row0 = rows.value(0);
    const QString row1 = rows.value(1);
    // After sorting, row 1 is tomorrow's expiry, the one with the nulls and the net of -3e8.
    check.check(rows.size() == 3 && row1.contains(QLatin1String("PW -")) && row1.contains(QLatin1String("FLIP -")) &&
                    row1.contains(QLatin1String("| - |")),
                QStringLiteral("a wall or flip the book lacks reads as absent, a short book as -: ") + row1);
    // Row 0 is today's expiry: 6650 must print as 6650.00 and 6610.5 as 6610.50.
    check.check(row0.contains(QLatin1String("CW 6650.00")) && row0.contains(QLatin1String("FLIP 6610.50")),
                QStringLiteral("prices at the symbol's own tick precision: ") + row0);

    // A fresh panel is used so that rows left from the first body cannot affect the result.
    GexExpiriesWindow empty;
    empty.onFetched(QByteArrayLiteral("{\"symbol\":\"ES\",\"levels\":[]}"));
    check.check(gexExpiryRowsText(empty).isEmpty(), QStringLiteral("no expiries on the wire: nothing invented"));

    if (selectorValue.endsWith(QLatin1String(".png"))) {
        // Another answer for the picture alone, so its content condition can be seen failing.
        QFile pictured(qEnvironmentVariable("VELTRANE_GEXEXPTEST_BODY"));
        // Without a readable file the panel keeps the three fixture rows, and those are pictured.
        if (!pictured.fileName().isEmpty() && pictured.open(QIODevice::ReadOnly))
            panel.onFetched(pictured.readAll());
        applyApplicationStyle(app);
        panel.resize(kGexExpiryPictureSize);
        panel.show();
        runEventPasses(kPicturePasses);
        panel.grab().toImage().save(selectorValue);
        reportShotContent(selectorValue, {{QStringLiteral("expiries"), QString::number(gexExpiryRowsText(panel).size())}},
                          out);
    }
    std::fprintf(out, "GEXEXPTEST fails=%d\n", check.failures());
    std::fflush(out);
    return check.failures();
}

} // namespace veltrane
