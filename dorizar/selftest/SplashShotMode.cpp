#include "selftest/SplashShotMode.h"

#include "ui/SplashPixmap.h"

#include <QPixmap>

namespace veltrane {

const QStringList& splashShotVariantNames()
{
    static const QStringList names{QStringLiteral("refined"), QStringLiteral("tradingfloor"), QStringLiteral("banner"),
                                   QStringLiteral("minimal"), QStringLiteral("skyline")};
    return names;
}

int runSplashShotMode(const QString& prefix, const QString& version, std::FILE* out)
{
    const QStringList& names = splashShotVariantNames();
    for (int variant = 0; variant < names.size(); ++variant) {
        const QPixmap picture =
            paintSplashPixmap(version, variant, QStringLiteral("Loading workspace\u2026"), 0.62);
        const QString path = QStringLiteral("%1-%2.png").arg(prefix, names.at(variant));
        const bool saved = picture.save(path);
        std::fprintf(out, "splash[%s] %s: %s\n", qPrintable(names.at(variant)), saved ? "saved" : "FAILED",
                     path.toUtf8().constData());
        std::fflush(out);
    }
    return 0;
}

} // namespace veltrane
