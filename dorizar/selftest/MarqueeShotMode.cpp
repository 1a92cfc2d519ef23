#include "selftest/PanelDialogShots.h"

#include "panels/framework/IndexMarqueeWidget.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>

#include <algorithm>

namespace veltrane {

namespace {

constexpr int kMarqueeCellWidth = 132;
constexpr int kMarqueeHeight = 32;

} // namespace

int runMarqueeShotMode(QApplication* app, const QString& path, std::FILE* out)
{
    applyApplicationStyle(app);
    // No engine: every cell shows its symbol without a price, the same on every run.
    IndexMarqueeWidget marquee(nullptr);
    // The cells as the user set them, comma-separated; blank leaves the strip empty.
    if (qEnvironmentVariableIsSet("VELTRANE_MARQUEESHOT_SYMBOLS"))
        marquee.setSymbols(qEnvironmentVariable("VELTRANE_MARQUEESHOT_SYMBOLS").split(QLatin1Char(','), Qt::SkipEmptyParts));
    marquee.resize(kMarqueeCellWidth * std::max(1, int(marquee.symbols.size())), kMarqueeHeight);
    grabShot(&marquee); // the first grab only lays it out
    const QImage image = grabShot(&marquee);
    const bool saved = !path.isEmpty() && image.save(path);
    std::fprintf(out, "MARQUEESHOT: %s %s (%dx%d)\n", saved ? "wrote" : "FAILED", path.toUtf8().constData(),
                 image.width(), image.height());
    reportShotContent(path, {{QStringLiteral("cells"), QString::number(marquee.symbols.size())},
                             {QStringLiteral("first"), marquee.symbols.value(0, QStringLiteral("-"))}},
                      out);
    return saved ? 0 : 1;
}

} // namespace veltrane
