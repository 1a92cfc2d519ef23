/*
 * Hands a filings sheet canned JSON bodies and checks the merged rows, per-feed counts, status
 * text and view filter that result. The checks share one sheet and run as a sequence, so each
 * relies on the feeds and view left by those before it. Network use is switched off through an
 * environment variable before that sheet is built. A selector ending in .png then adds a picture
 * of a second sheet on the real feeds, which lifts the variable and does not affect the returned
 * failure count.
 */
#include "selftest/EdgarSheetMode.h"

#include "panels/ownership/EdgarSheetWindow.h"
#include "selftest/CheckReporter.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

namespace veltrane {

namespace {

constexpr QSize kRealSheetSize(760, 560);
// With a sleep of at least 20 ms per pass, 12000 ms allows at most about 600 passes of the event
// loop.
constexpr int kRealSheetWaitMs = 12000;
constexpr int kRealSheetSleepMs = 20;

// Adjacent literals join into one JSON body. The second row has an empty detail and is_new false,
// which exercises the fallback to the company name and the AMD tag.
const char kFeedA[] =
    R"({"rows":[{"date":"2026-09-21","ticker":"AAPL","company":"Apple","detail":"$90B repurchase","is_new":true},)"
    R"({"date":"2026-09-18","ticker":"MSFT","company":"Microsoft","detail":"","is_new":false}],"total_count":2})";
// The empty ticker must show as "-", and the 2026-09-21 row shares its date with one in the first
// feed to test same-day order.
const char kFeedB[] =
    R"({"rows":[{"date":"2026-09-22","ticker":"","company":"Holdco Inc","detail":"separation of the energy unit","is_new":true},)"
    R"({"date":"2026-09-21","ticker":"XYZ","company":"XYZ Corp","detail":"spin-off record date","is_new":true}],"total_count":2})";
const char kFeedC[] =
    R"({"rows":[{"date":"2026-09-20","ticker":"DOOM","company":"Doom Co","detail":"substantial doubt","is_new":true}],"total_count":1})";

// The last number is an index into sheetViews(): 0 for CATALYSTS, 1 for DISTRESS. A feed's
// position in this list is the index passed to onFeedFetched and onFeedFailed, and it settles the
// order of rows with equal dates.
QList<EdgarSheetWindow::Feed> harnessFeeds()
{
    return {{QStringLiteral("BUYBACKS"), QStringLiteral("/api/panels/__harness_a"), 0},
            {QStringLiteral("SPIN-OFFS"), QStringLiteral("/api/panels/__harness_b"), 0},
            {QStringLiteral("GOING CONCERN"), QStringLiteral("/api/panels/__harness_c"), 1}};
}

QList<EdgarSheetWindow::Feed> realFeeds()
{
    return {{QStringLiteral("BUYBACKS"), QStringLiteral("/api/panels/buyback-filings"), 0},
            {QStringLiteral("SPIN-OFFS"), QStringLiteral("/api/panels/spinoff-filings"), 0},
            {QStringLiteral("BOND ISSUANCE"), QStringLiteral("/api/panels/bond-issuance"), 0},
            {QStringLiteral("CHAPTER 11"), QStringLiteral("/api/panels/bankruptcy-filings"), 1},
            {QStringLiteral("RESTATEMENTS"), QStringLiteral("/api/panels/restatement-filings"), 1},
            {QStringLiteral("GOING CONCERN"), QStringLiteral("/api/panels/going-concern"), 1},
            {QStringLiteral("MATERIAL WEAKNESS"), QStringLiteral("/api/panels/material-weakness"), 1}};
}

QStringList sheetViews()
{
    return {QStringLiteral("CATALYSTS"), QStringLiteral("DISTRESS")};
}

bool mergeOrderHolds(const QStringList& rows)
{
    // The size test comes first because && stops there, which keeps the indexing below within
    // range. The two rows of 2026-09-21 follow feed order, so BUYBACKS precedes SPIN-OFFS.
    return rows.size() == 4 && rows[0].startsWith(QLatin1String("2026-09-22 | SPIN-OFFS | - | NEW")) &&
           rows[1].startsWith(QLatin1String("2026-09-21 | BUYBACKS | AAPL")) &&
           rows[2].startsWith(QLatin1String("2026-09-21 | SPIN-OFFS | XYZ")) &&
           rows[3].contains(QLatin1String("| MSFT | AMD | Microsoft"));
}

void renderRealSheet(QApplication* app, const QString& path, std::FILE* out)
{
    applyApplicationStyle(app);
    // Has to precede the sheet's construction, since that is when the feeds are requested.
    qunsetenv("VELTRANE_SHOT_NO_NET");
    EdgarSheetWindow sheet(nullptr, QStringLiteral("FILINGS RADAR"), realFeeds(), sheetViews(),
                           QStringLiteral("EDGAR full-text 8-K / 10-K signals, newest first · NEW = fresh filing, "
                                          "AMD = amendment"));
    sheet.resize(kRealSheetSize);
    sheet.show();
    QElapsedTimer clock;
    clock.start();
    // Waits the full time even if the feeds answer early. Pumping events here lets replies arrive
    // without a running exec loop, and the sleep keeps the wait from spinning.
    while (clock.elapsed() < kRealSheetWaitMs) {
        QCoreApplication::processEvents();
        QThread::msleep(kRealSheetSleepMs);
    }
    sheet.grab().toImage().save(path);
    // The temporary byte arrays live until the whole call ends, so the constData pointers stay
    // valid while fprintf reads them.
    std::fprintf(out, "edgarsheet: real render %s (%s)\n", sheet.feedCountsText().toUtf8().constData(),
                 sheet.statusText().toUtf8().constData());
    reportShotContent(path, {{QStringLiteral("status"), sheet.statusText()},
                             {QStringLiteral("rows"), QString::number(sheet.rowTexts().size())}}, out);
}

} // namespace

int runEdgarSheetChecks(QApplication* app, const QString& selectorValue, std::FILE* out)
{
    // The sheet asks its feeds at construction; only the bodies below may answer.
    qputenv("VELTRANE_SHOT_NO_NET", "1");
    CheckReporter check(QStringLiteral("edgarsheet"), out);
    EdgarSheetWindow sheet(nullptr, QStringLiteral("FILINGS RADAR"), harnessFeeds(), sheetViews(),
                           QStringLiteral("footer"));
    check.check(sheet.statusText() == QLatin1String("OFFLINE") && sheet.rowTexts().isEmpty(),
                QStringLiteral("nothing answered yet: OFFLINE, no rows"));

    sheet.onFeedFetched(0, QByteArray(kFeedA));
    sheet.onFeedFetched(1, QByteArray(kFeedB));
    const QStringList merged = sheet.rowTexts();
    check.check(mergeOrderHolds(merged),
                QStringLiteral("merged newest first, same day in tape order, empty detail falls back to the company: ") +
                    merged.join(QStringLiteral(" // ")));
    const QString counts = sheet.feedCountsText();
    check.check(counts == QStringLiteral("BUYBACKS 2 · SPIN-OFFS 2 · GOING CONCERN -"),
                QStringLiteral("a tape that never answered is '-', not 0: ") + counts);
    // The silent third feed still counts in the total, hence 2/3.
    check.check(sheet.statusText() == QLatin1String("2/3 FEEDS"), QStringLiteral("two of three up: ") + sheet.statusText());

    sheet.onFeedFetched(2, QByteArray(kFeedC));
    check.check(sheet.statusText() == QLatin1String("LIVE") && sheet.rowTexts().size() == 5,
                QStringLiteral("all three up: LIVE, five rows"));
    // View 0 merges all feeds and the named views start at 1, so selectView(2) means index 1 in
    // sheetViews(). Only the third feed belongs there, with one row.
    sheet.selectView(2);
    const QStringList distress = sheet.rowTexts();
    check.check(distress.size() == 1 && distress[0].contains(QLatin1String("GOING CONCERN | DOOM")),
                QStringLiteral("view 2 = DISTRESS only: ") + distress.join(QStringLiteral(" // ")));
    sheet.selectView(1);
    check.check(sheet.rowTexts().size() == 4, QStringLiteral("view 1 = CATALYSTS only (4 rows)"));
    // One row tells the clamp to view 2 apart from view 1 with four rows and view 0 with five.
    sheet.selectView(9);
    check.check(sheet.rowTexts().size() == 1, QStringLiteral("a view past the last clamps to the last"));

    // Back to the merged view, so that the five rows expected below cover every feed.
    sheet.selectView(0);
    sheet.onFeedFailed(0, QStringLiteral("timeout"));
    check.check(sheet.statusText() == QLatin1String("2/3 FEEDS") && sheet.rowTexts().size() == 5,
                QStringLiteral("a tape that drops keeps its last rows and counts as down"));
    // This is the second feed to go down, leaving 3 - 2 = 1 up. Its two earlier rows must stay, so
    // the count is still five.
    sheet.onFeedFetched(1, QByteArrayLiteral("not json"));
    check.check(sheet.statusText() == QLatin1String("1/3 FEEDS") && sheet.rowTexts().size() == 5,
                QStringLiteral("a bad body is a failure, not an empty tape"));

    // Left until last because it re-enables the network, which the checks above must not have.
    if (selectorValue.endsWith(QLatin1String(".png")))
        renderRealSheet(app, selectorValue, out);
    std::fprintf(out, "EDGARSHEETTEST fails=%d\n", check.failures());
    std::fflush(out);
    return check.failures();
}

} // namespace veltrane
