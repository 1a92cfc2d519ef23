/*
 * Renders the TPO and footprint windows from a history stored for ES and saves pictures at several
 * stages. Both modes follow one order: set the environment, store the history, open the sandbox,
 * build the window, pump events, then grab. Each grab is followed by a content line telling
 * whether real data or the waiting screen was drawn. Extra pictures take their names from the main
 * path, and the closing line gives the save results.
 */
#include "selftest/ProfileShotModes.h"

#include "engine/EngineHandle.h"
#include "marketdata/SnapshotStore.h"
#include "profiles/FootprintV2Window.h"
#include "profiles/TpoV2Window.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/ShotImageCheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPointingDevice>

#include <optional>

namespace veltrane {

// With the suffix "_hover", "a.PNG" becomes "a_hover.PNG", the ending keeping its letter case. A
// path "shot" with the bare ending "_loading.png" becomes "shot_loading.png".
QString profileShotPath(const QString& path, const QString& suffix, const QString& bareEnding)
{
    if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return path.left(path.size() - 4) + suffix + path.right(4);
    return path + bareEnding;
}

qint64 changedPixels(const QImage& before, const QImage& after)
{
    // Null pictures give 0 as well, so a result of 0 does not by itself prove that two pictures
    // match.
    if (before.size() != after.size() || before.isNull())
        return 0;
    // Both are brought to one 32-bit format, because the rows below are read as QRgb values.
    const QImage a = before.convertToFormat(QImage::Format_ARGB32);
    const QImage b = after.convertToFormat(QImage::Format_ARGB32);
    qint64 changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            changed += rowA[x] != rowB[x] ? 1 : 0;
    }
    return changed;
}

namespace {

// The named file's bytes when it gives any, else the built-in history; stored for "ES"
// under the profile windows' own timeframe key before any window exists.
void storeHistory(const char* jsonVariable, const QByteArray& builtInHistory)
{
    // Stays empty when the variable is unset, the file cannot be opened or the file is empty; all
    // three fall back to the built-in history.
    QByteArray body;
    const QString named = qEnvironmentVariable(jsonVariable);
    if (!named.isEmpty()) {
        QFile file(named);
        if (file.open(QIODevice::ReadOnly))
            body = file.readAll();
    }
    if (body.isEmpty())
        body = builtInHistory;
    SnapshotStore::instance().ingestHistory(QStringLiteral("ES"), QStringLiteral("tpo"), body);
}

// "x,y": exactly two parts, each read as a number (0 when it is none).
std::optional<QPointF> hoverPoint(const char* variable)
{
    // An unset variable splits into a single empty part and so gives no hover. " 300, 200" gives
    // (300, 200), and "x,5" gives (0, 5).
    const QStringList parts = qEnvironmentVariable(variable).split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    return QPointF(parts[0].trimmed().toDouble(), parts[1].trimmed().toDouble());
}

void hoverAt(QWidget& window, const QPointF& point)
{
    // One point serves as both the local and the global position. No button is held, so this is a
    // plain hover, and sendEvent delivers it before returning.
    QMouseEvent move(QEvent::MouseMove, point, point, Qt::NoButton, Qt::NoButton, Qt::NoModifier,
                     QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(&window, &move);
}

// The image is handed to kept before any saving, so a caller can compare pictures even when the
// path is empty or the save fails.
bool saveGrab(QWidget& window, const QString& path, QImage* kept = nullptr)
{
    const QImage image = grabShot(&window);
    if (kept)
        *kept = image;
    return !path.isEmpty() && image.save(path);
}

const char* verdict(bool saved)
{
    return saved ? "saved" : "FAILED";
}

// What the TPO picture at `path` drew: its session columns, or the waiting screen.
void reportTpoContent(const TpoV2Window& tpo, const QString& path, std::FILE* out)
{
    // The order matters: the workspace pointer is tested before its sessions are read, and back()
    // below is reached only when the list has an entry.
    const bool drawn = tpo.columnsValid() && tpo.workspace() && !tpo.workspace()->sessions().empty();
    const uint32_t periods = drawn ? tpo.workspace()->sessions().back().session->period_count : 0;
    reportShotContent(path, {{QStringLiteral("state"), drawn ? QStringLiteral("live") : QStringLiteral("awaiting")},
                             {QStringLiteral("sessions"), QString::number(drawn ? tpo.columnCount() : 0)},
                             {QStringLiteral("periods"), QString::number(periods)}}, out);
}

// What the footprint picture at `path` drew: its bars, or the waiting screen.
void reportFootprintContent(const FootprintV2Window& footprint, const QString& path, std::FILE* out)
{
    const bool drawn = footprint.layoutValid();
    reportShotContent(path, {{QStringLiteral("state"), drawn ? QStringLiteral("live") : QStringLiteral("awaiting")},
                             {QStringLiteral("bars"), QString::number(drawn ? footprint.layoutBarCount() : 0)}}, out);
}

// Pictures that repeat: frozen reveal animations, no fetch started by the windows.
void prepareShot()
{
    // These are process-wide and stay set after the mode returns. Both modes call this before they
    // build a window.
    qputenv("VELTRANE_CAPTURE", "1");
    qputenv("VELTRANE_SHOT_NO_NET", "1");
}

} // namespace

int tpoShotMode(const QString& path, const QByteArray& builtInHistory, std::FILE* out)
{
    prepareShot();
    storeHistory("VELTRANE_TPOSHOT_JSON", builtInHistory);
    const TemporarySettingsSandbox settings;
    const QSize size = shotSizeParameter("VELTRANE_TPOSHOT", QSize(1100, 720));
    EngineHandle engine;

    TpoV2Window tpo(&engine);
    tpo.setAutoRefresh(false);
    tpo.resize(size);
    tpo.setSymbol(QStringLiteral("ES"));
    tpo.show();
    runEventPasses(20);
    // Only the exact value "1" skips the prints; unset or anything else sends them.
    if (qEnvironmentVariable("VELTRANE_TPOSHOT_NOINJECT") != QLatin1String("1")) {
        struct Print {
            double price, size;
            bool buy;
        };
        // Sizes run from 0.3 to 5, and 5046.5 gets 0.3 on each side, so fractional sizes and a
        // price traded both ways are covered.
        const Print prints[] = {{5046, 5, true},      {5046.25, 3, true},    {5046.5, 0.3, true},
                                {5046.5, 0.3, false}, {5046.75, 0.3, true},  {5048.25, 0.4, true}};
        for (const Print& p : prints)
            tpo.ingestTrade(QStringLiteral("ES"), p.price, p.size, p.buy);
    }
    runEventPasses(6);
    // Taken before the hover, so the main picture never shows its effect.
    const bool firstSaved = saveGrab(tpo, path);
    reportTpoContent(tpo, path, out);
    if (const std::optional<QPointF> hover = hoverPoint("VELTRANE_TPOSHOT_HOVER")) {
        hoverAt(tpo, *hover);
        runEventPasses(6);
        const QString hoverPath = profileShotPath(path, QStringLiteral("_hover"), QStringLiteral("_hover"));
        saveGrab(tpo, hoverPath);
        reportTpoContent(tpo, hoverPath, out);
    }

    // A second window on the same engine, with a symbol this mode stores no history for, to
    // picture the waiting state. The first window stays open meanwhile.
    TpoV2Window loading(&engine);
    loading.setAutoRefresh(false);
    loading.resize(size);
    loading.setSymbol(QStringLiteral("ZZNODATA"));
    loading.show();
    runEventPasses(10);
    const QString loadingPath = profileShotPath(path, QStringLiteral("_loading"), QStringLiteral("_loading.png"));
    const bool loadingSaved = saveGrab(loading, loadingPath);
    reportTpoContent(loading, loadingPath, out);

    std::fprintf(out, "tposhot: %s -> %s; %s -> %s\n", verdict(firstSaved), path.toUtf8().constData(),
                 verdict(loadingSaved), loadingPath.toUtf8().constData());
    std::fflush(out);
    return 0;
}

int footprintShotMode(const QString& path, const QByteArray& builtInHistory, std::FILE* out)
{
    prepareShot();
    storeHistory("VELTRANE_FPSHOT_JSON", builtInHistory);
    const TemporarySettingsSandbox settings;
    EngineHandle engine;

    FootprintV2Window footprint(&engine);
    footprint.setAutoRefresh(false);
    footprint.resize(shotSizeParameter("VELTRANE_FPSHOT", QSize(1400, 900)));
    footprint.setSymbol(QStringLiteral("ES"));
    bool numeric = false;
    // toInt sets the flag to false for an unset or non-numeric variable, which leaves the window's
    // own view alone. A number other than 1 or 2 selects view 0.
    const int cellView = qEnvironmentVariable("VELTRANE_FPSHOT_CELLVIEW").toInt(&numeric);
    if (numeric)
        footprint.setCellView(cellView == 1 || cellView == 2 ? cellView : 0);
    // The flag is reused; this toInt overwrites the earlier answer, so the two settings do not
    // affect each other.
    const int bars = qEnvironmentVariable("VELTRANE_FPSHOT_BARS").toInt(&numeric);
    if (numeric)
        footprint.setVisibleBars(bars);
    footprint.show();
    runEventPasses(20);
    QImage before;
    const bool beforeSaved = saveGrab(footprint, path, &before);
    reportFootprintContent(footprint, path, out);

    // The same 80 prints on every run. 7 and 31 share no factor, so the steps visit all 31
    // quarter-point levels from 5039 to 5046.5. For i = 5, 35 % 31 = 4 gives price 5040, size 2, a
    // buy. Every third print, starting with the first, is a sell: 27 sells and 53 buys.
    for (int i = 0; i < 80; ++i)
        footprint.ingestTrade(QStringLiteral("ES"), 5039 + 0.25 * ((7 * i) % 31), (i % 5) + 2, i % 3 != 0);
    // Ends the run on a buy at the highest level used above.
    footprint.ingestTrade(QStringLiteral("ES"), 5046.5, 4, true);
    runEventPasses(10);
    const QString afterPath = profileShotPath(path, QStringLiteral("_after"), QStringLiteral("_after.png"));
    // Grabbed before any hover, so the pixel count at the end compares the pictures around the
    // prints and leaves the hover out.
    QImage after;
    const bool afterSaved = saveGrab(footprint, afterPath, &after);
    reportFootprintContent(footprint, afterPath, out);
    if (const std::optional<QPointF> hover = hoverPoint("VELTRANE_FPSHOT_HOVER")) {
        hoverAt(footprint, *hover);
        runEventPasses(6);
        const QString hoverPath = profileShotPath(path, QStringLiteral("_hover"), QStringLiteral("_hover"));
        saveGrab(footprint, hoverPath);
        reportFootprintContent(footprint, hoverPath, out);
    }

    std::fprintf(out, "fpshot: %s -> %s; %s -> %s; diffPixels=%lld\n", verdict(beforeSaved),
                 path.toUtf8().constData(), verdict(afterSaved), afterPath.toUtf8().constData(),
                 static_cast<long long>(changedPixels(before, after)));
    std::fflush(out);
    return 0;
}

} // namespace veltrane
