/*
 * Lays the spotlight overlay over a plain page of three dark panels, saves a grab of the page and
 * reports whether the overlay holds a target. The exit value is 0 only when the picture was saved.
 */
#include "selftest/PanelDialogShots.h"

#include "selftest/ChartShotSupport.h"
#include "selftest/ShotImageCheck.h"
#include "settings/onboarding/SpotlightOverlay.h"

#include <QApplication>

namespace veltrane {

namespace {

// About 1000 s, far longer than the two event passes that come before the grab.
constexpr int kSpotlightHoldMs = 999999;

} // namespace

int runSpotlightShotMode(QApplication*, const QString& path, std::FILE* out)
{
    QWidget page;
    page.resize(1280, 800);
    page.setStyleSheet(QStringLiteral("background:#0b0710;"));
    const struct {
        QRect geometry;
        const char* colour;
    } panels[] = {
        {QRect(20, 50, 300, 720), "#14141e"},
        {QRect(340, 50, 600, 720), "#1b1530"},
        {QRect(960, 50, 300, 720), "#14141e"},
    };
    for (const auto& panel : panels) {
        // The page is the parent of each panel and deletes it when it goes out of scope.
        auto* child = new QWidget(&page);
        child->setGeometry(panel.geometry);
        child->setStyleSheet(QStringLiteral("background:%1;border:1px solid #2a2a3a;").arg(QLatin1String(panel.colour)));
    }
    page.show();
    auto* overlay = new SpotlightOverlay(&page);
    // The empty fixture passes an empty rectangle; otherwise the target is the middle panel, 600
    // by 720.
    overlay->spotlight(shotFixtureLeftEmpty() ? QRect() : panels[1].geometry, kSpotlightHoldMs);
    runEventPasses(2);
    // An empty path skips the grab and counts as a failed save.
    const bool saved = !path.isEmpty() && grabShot(&page).save(path);
    std::fprintf(out, "SPOTLIGHTSHOT: %s %s\n", saved ? "wrote" : "FAILED", path.toUtf8().constData());
    // The overlay paints its veil and ring only around a target it holds while shown.
    const QRect target = overlay->target();
    const bool shown = overlay->isVisible() && !target.isEmpty();
    const QString size = QStringLiteral("%1x%2").arg(QString::number(target.width()), QString::number(target.height()));
    reportShotContent(path,
                      {{QStringLiteral("spotlight"), shown ? QStringLiteral("shown") : QStringLiteral("none")},
                       {QStringLiteral("target"), size}},
                      out);
    return saved ? 0 : 1;
}

} // namespace veltrane
