/*
 * Paints each splash design at one fixed stage and progress, saves it as a PNG under the given
 * prefix and prints whether the save worked. A design is picked by its index in the name list, so
 * the order of that list has to match the numbering paintSplashPixmap goes by.
 */
#include "selftest/SplashShotMode.h"

#include "selftest/ShotImageCheck.h"
#include "ui/SplashPixmap.h"

#include <QPixmap>

namespace veltrane {

const QStringList& splashShotVariantNames()
{
    // Built on the first call and kept, so the returned reference stays valid for the rest of the
    // run.
    static const QStringList names{QStringLiteral("refined"), QStringLiteral("tradingfloor"), QStringLiteral("banner"),
                                   QStringLiteral("minimal"), QStringLiteral("skyline")};
    return names;
}

int runSplashShotMode(const QString& prefix, const QString& version, std::FILE* out)
{
    const QString stage = QStringLiteral("Loading workspace\u2026");
    constexpr int kProgressPercent = 62;
    const QStringList& names = splashShotVariantNames();
    for (int variant = 0; variant < names.size(); ++variant) {
        // The painter takes the fill as a fraction, 62 / 100.0 = 0.62, while the report below
        // gives the whole percent.
        const QPixmap picture = paintSplashPixmap(version, variant, stage, kProgressPercent / 100.0);
        const QString path = QStringLiteral("%1-%2.png").arg(prefix, names.at(variant));
        const bool saved = picture.save(path);
        std::fprintf(out, "splash[%s] %s: %s\n", qPrintable(names.at(variant)), saved ? "saved" : "FAILED",
                     path.toUtf8().constData());
        // What the design drew: the version line, the stage under the bar and the bar's fill.
        const bool versioned = !version.isEmpty();
        reportShotContent(path,
                          {{QStringLiteral("versioned"), versioned ? QStringLiteral("yes") : QStringLiteral("no")},
                           {QStringLiteral("version"), versioned ? version : QStringLiteral("none")},
                           {QStringLiteral("stage"), stage},
                           {QStringLiteral("progress"), QString::number(kProgressPercent)}},
                          out);
    }
    return 0;
}

} // namespace veltrane
