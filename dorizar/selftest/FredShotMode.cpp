/*
 * Renders one indicator panel from a fixture file to an image, with environment variables setting
 * its title, size, data, zoom and hover. Data and zoom are applied before the panel is shown; the
 * hover is sent after the first event passes, once the panel has been laid out. Only the saved
 * image decides the return value: an unreadable fixture or a malformed zoom or hover is passed
 * over.
 */
#include "selftest/FredShotMode.h"

#include "engine/EngineHandle.h"
#include "panels/economy/FredIndicatorWindow.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"
#include "ui/PanelDataState.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QStringList>

namespace veltrane {

namespace {

constexpr QSize kFredShotSize(360, 150);
constexpr int kFredShotPasses = 8;
constexpr int kFredHoverPasses = 4;

} // namespace

std::optional<std::pair<int, int>> fredShotZoom(const QString& text)
{
    // Empty parts are kept, so "5:" reaches toInt and fails there, while "1:2:3" fails on the
    // count. Order is not checked: "9:3" gives (9, 3).
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    bool firstOk = false;
    bool secondOk = false;
    const int first = parts[0].trimmed().toInt(&firstOk);
    const int second = parts[1].trimmed().toInt(&secondOk);
    if (!firstOk || !secondOk)
        return std::nullopt;
    return std::make_pair(first, second);
}

std::optional<std::pair<double, double>> fredShotHover(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    bool xOk = false;
    bool yOk = false;
    const double x = parts[0].trimmed().toDouble(&xOk);
    const double y = parts[1].trimmed().toDouble(&yOk);
    if (!xOk || !yOk || !std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    return std::make_pair(x, y);
}

int runFredShotMode(QApplication* app, const QString& path, std::FILE* out)
{
    // The fixture is the panel's only data: its own fetch stays at home.
    qputenv("VELTRANE_SHOT_NO_NET", "1");
    // A variable set to nothing gives an empty title; only an unset one gives the default.
    const QString title = qEnvironmentVariableIsSet("VELTRANE_FREDSHOT_TITLE")
                              ? qEnvironmentVariable("VELTRANE_FREDSHOT_TITLE")
                              : QStringLiteral("MACRO SERIES");
    applyApplicationStyle(app);
    EngineHandle engine;
    FredIndicatorWindow panel(&engine, QString(), title);
    panel.resize(shotSizeParameter("VELTRANE_FREDSHOT", kFredShotSize));
    QFile fixture(qEnvironmentVariable("VELTRANE_FREDSHOT_JSON"));
    // Without a readable fixture the panel is shot as it stands before any data, and the state
    // reported at the end tells so.
    if (fixture.open(QIODevice::ReadOnly))
        panel.onFetched(fixture.readAll());
    if (const auto zoom = fredShotZoom(qEnvironmentVariable("VELTRANE_FREDSHOT_ZOOM")))
        panel.setZoomWindow(zoom->first, zoom->second);
    panel.show();
    runEventPasses(kFredShotPasses);
    if (const auto hover = fredShotHover(qEnvironmentVariable("VELTRANE_FREDSHOT_HOVER"))) {
        const QPointF at(hover->first, hover->second);
        // The position is in the panel's own coordinates and no button is held, so this is a plain
        // hover. sendEvent delivers before it returns, so the event can live on the stack.
        QMouseEvent move(QEvent::MouseMove, at, panel.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&panel, &move);
        runEventPasses(kFredHoverPasses);
    }
    // An empty path saves nothing and counts as a failure.
    const bool saved = !path.isEmpty() && grabShot(&panel).save(path);
    std::fprintf(out, "fredshot: %s -> %s\n", saved ? "saved" : "FAILED", path.toUtf8().constData());
    reportShotContent(path, {{QStringLiteral("state"), QLatin1String(panelDataStateName(panel.dataState()))}}, out);
    return saved ? 0 : 1;
}

} // namespace veltrane
