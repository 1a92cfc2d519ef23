/*
 * Feeds a macro sheet from files instead of the network, grabs it and judges the picture by its
 * share of ink and white. Style, clock and font are set before the sheet is built. The sheet is
 * then filled either by one bulk body or by one fixture for each series, and both ways meet at the
 * same show, grab and verdict. The count of files fed takes part in the verdict, so a well painted
 * sheet without data still fails.
 */
#include "selftest/MacroSheetShotMode.h"

#include "engine/EngineHandle.h"
#include "marketdata/DepthBook.h"
#include "panels/economy/MacroSheetSeriesSets.h"
#include "panels/economy/MacroSheetWindow.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QFile>

#include <algorithm>

namespace veltrane {

namespace {

constexpr QSize kMacroSheetShotSize(1000, 400);
constexpr int kMacroSheetPasses = 8;
constexpr int64_t kMacroSheetClockMs = 1786492800000; // 2026-08-12 00:00 UTC
constexpr QRgb kMacroSheetBackground = qRgb(10, 10, 12);
// Shares of the picture from 0 to 1. In a 1000 by 400 picture the floor is 16,000 pixels that
// differ from the background, and the ceiling is 340,000 white ones.
constexpr double kMacroSheetInkFloor = 0.04;
constexpr double kMacroSheetWhiteCeiling = 0.85;

// A variable that is set but empty counts as set and gives an empty string, not the fallback.
QString envOr(const char* name, const QString& fallback)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : fallback;
}

} // namespace

QString macroSheetFixturePath(const QString& folder, const QString& backendPath)
{
    // Folder "fx" and path "a/b/EURUSD" give "fx/EURUSD.json". Paths with the same last section
    // share a file, and an empty folder gives a path from the root, "/EURUSD.json".
    return folder + QLatin1Char('/') + backendPath.section(QLatin1Char('/'), -1) + QStringLiteral(".json");
}

int runMacroSheetShotMode(QApplication* app, const QString& path, std::FILE* out,
                          const std::function<void(MacroSheetWindow&)>& beforeGrab)
{
    applyApplicationStyle(app);
    setDepthClockMs(kMacroSheetClockMs);
    const QString font = qEnvironmentVariable("VELTRANE_MACROSHEET_FONT");
    if (!font.isEmpty()) {
        QFont applicationFont = QApplication::font();
        // Replaces only the family; the size and weight set by the application style stay.
        applicationFont.setFamilies({font});
        QApplication::setFont(applicationFont);
    }
    // Only the exact value "fx" picks the euro crosses; anything else, unset included, gives the
    // energy set.
    const bool fx = qEnvironmentVariable("VELTRANE_MACROSHEET_DUZA") == QLatin1String("fx");
    QList<MacroSheetSeries> series = fx ? eurCrossSeries() : energyDuzaSeries();
    const QString title = fx ? QStringLiteral("EUR CROSS RATES") : QStringLiteral("OIL & ENERGY DUZA");
    const QString source = fx ? QStringLiteral("ECB daily reference rates") : QStringLiteral("EIA");

    EngineHandle engine;
    const QString bulk = qEnvironmentVariable("VELTRANE_MACROSHEET_BULK");
    std::unique_ptr<MacroSheetWindow> sheet;
    int fed = 0;
    if (bulk.isEmpty()) {
        sheet = std::make_unique<MacroSheetWindow>(&engine, title, source, series);
    } else {
        // Sheet mode without a path of its own: the bulk body brings every row.
        sheet = std::make_unique<MacroSheetWindow>(
            &engine, envOr("VELTRANE_MACROSHEET_TITLE", QStringLiteral("US REFINING BALANCE")),
            envOr("VELTRANE_MACROSHEET_SRC", QStringLiteral("EIA · Weekly Petroleum Status Report")), QString());
        QFile file(bulk);
        // A bulk file that cannot be opened leaves the count at 0, which fails the run even when
        // the picture is saved.
        if (file.open(QIODevice::ReadOnly)) {
            sheet->onFetched(file.readAll());
            ++fed;
        }
        // Emptied so that the fixture loop below does nothing after a bulk body.
        series.clear();
    }
    sheet->resize(shotSizeParameter("VELTRANE_MACROSHEET", kMacroSheetShotSize));
    const QString folder = qEnvironmentVariable("VELTRANE_MACROSHEET_DIR");
    for (const MacroSheetSeries& spec : series) {
        QFile file(macroSheetFixturePath(folder, spec.path));
        if (file.open(QIODevice::ReadOnly)) {
            sheet->onFetched(file.readAll());
            // Counts files that opened, whatever they hold. One is enough for the verdict, so
            // missing fixtures are printed but do not fail the run by themselves.
            ++fed;
            continue;
        }
        std::fprintf(out, "macrosheetshot: MISSING %s\n", spec.path.section(QLatin1Char('/'), -1).toUtf8().constData());
        // The sheet fills its rows in order: a missing one is marked, so the next fixture
        // lands on its own row.
        sheet->onFetchFailed(QString());
    }
    sheet->show();
    runEventPasses(kMacroSheetPasses);
    // Runs after the event passes and before both grabs, so what it changes on the sheet is judged
    // too.
    if (beforeGrab)
        beforeGrab(*sheet);
    grabShot(sheet.get()); // the first grab lets deferred painting finish
    const QImage image = grabShot(sheet.get());
    const bool saved = !path.isEmpty() && image.save(path);
    const ShotCensus census = shotCensus(image, kMacroSheetBackground);
    const bool passed = saved && fed >= 1 && census.inkFraction >= kMacroSheetInkFloor &&
                        census.whiteFraction <= kMacroSheetWhiteCeiling;
    // A FAIL line that still shows the path means the picture was written but the fed count, ink
    // or white missed its limit.
    std::fprintf(out, "macrosheetshot: %s fed=%d whitefrac=%.4f nonbgfrac=%.4f (%dx%d) -> %s\n",
                 passed ? "PASS" : "FAIL", fed, census.whiteFraction, census.inkFraction, image.width(),
                 image.height(), saved ? path.toUtf8().constData() : "SAVE-FAILED");
    // Reported only: rows without a value do not change the verdict.
    const auto valued = std::count_if(sheet->series().cbegin(), sheet->series().cend(),
                                      [](const MacroSeriesRow& row) { return row.hasValue; });
    reportShotContent(path, {{QStringLiteral("rows"), QString::number(sheet->series().size())},
                             {QStringLiteral("valued"), QString::number(valued)}}, out);
    return passed ? 0 : 1;
}

} // namespace veltrane
