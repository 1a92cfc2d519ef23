#include "selftest/PanelDialogShots.h"

#include "panels/framework/IndexMarqueeWidget.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>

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
    marquee.resize(kMarqueeCellWidth * int(marquee.symbols.size()), kMarqueeHeight);
    grabShot(&marquee); // the first grab only lays it out
    const QImage image = grabShot(&marquee);
    const bool saved = !path.isEmpty() && image.save(path);
    std::fprintf(out, "MARQUEESHOT: %s %s (%dx%d)\n", saved ? "wrote" : "FAILED", path.toUtf8().constData(),
                 image.width(), image.height());
    std::fflush(out);
    return saved ? 0 : 1;
}

} // namespace veltrane
