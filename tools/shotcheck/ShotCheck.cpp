// shotcheck [--test census|sampled|top] [--background R,G,B] [--floor F] [--white F]
//           [--report FILE --needs CONDITION...] PICTURE
// Prints "shotcheck: PASS|FAIL <picture> <figures>" and exits 0 when the picture passes,
// 1 when it is blank, white or unreadable or its content falls short, 2 on a bad argument.
//   --needs  "<key>>=<number>" or "<key>=<word>", repeatable: a fact the mode's own
//            "shotcontent: <picture's file name> ..." line in FILE (its output) must hold
//   census   every pixel against the background: blank below the ink floor (default 0.02),
//            white above the white share (default 0.85)
//   sampled  the panel shot's sampled ink against the pixel at (2, 2), blank below the floor
//   top      the most common five-bit colour: blank above 0.92 (or --floor)

#include "selftest/ShotImageCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QStringList>

#include <cmath>
#include <cstdio>

using namespace veltrane;

namespace {

int usage(const char* why)
{
    std::fprintf(stderr, "shotcheck: %s\nusage: shotcheck [--test census|sampled|top] [--background R,G,B] "
                         "[--floor F] [--white F] [--report FILE --needs CONDITION...] PICTURE\n", why);
    return 2;
}

// Empty when the picture's content meets every condition; else why not.
QString contentShortfall(const QString& reportPath, const QString& picture, const QList<ShotContentCondition>& needs)
{
    QFile file(reportPath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no report at %1").arg(reportPath);
    return judgeShotContent(QString::fromUtf8(file.readAll()), QFileInfo(picture).fileName(), needs);
}

bool readNumber(const QString& text, double* value)
{
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    if (!ok || !std::isfinite(parsed) || parsed < 0.0 || parsed > 1.0)
        return false;
    *value = parsed;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const QStringList args = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    QString test = QStringLiteral("census");
    QRgb background = kShotBackground;
    double floor = -1.0;
    double white = 0.85;
    QString picture;
    QString report;
    QList<ShotContentCondition> needs;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--test") && hasValue) {
            test = args[++i];
        } else if (arg == QLatin1String("--background") && hasValue) {
            const QStringList parts = args[++i].split(QLatin1Char(','));
            bool ok = parts.size() == 3;
            int channel[3] = {0, 0, 0};
            for (int c = 0; ok && c < 3; ++c) {
                channel[c] = parts[c].toInt(&ok);
                ok = ok && channel[c] >= 0 && channel[c] <= 255;
            }
            if (!ok)
                return usage("--background needs R,G,B from 0 to 255");
            background = qRgb(channel[0], channel[1], channel[2]);
        } else if (arg == QLatin1String("--floor") && hasValue) {
            if (!readNumber(args[++i], &floor))
                return usage("--floor needs a share from 0 to 1");
        } else if (arg == QLatin1String("--report") && hasValue) {
            report = args[++i];
        } else if (arg == QLatin1String("--needs") && hasValue) {
            const std::optional<ShotContentCondition> need = parseShotContentCondition(args[++i]);
            if (!need)
                return usage("--needs is <key>>=<number> or <key>=<word>");
            needs.append(*need);
        } else if (arg == QLatin1String("--white") && hasValue) {
            if (!readNumber(args[++i], &white))
                return usage("--white needs a share from 0 to 1");
        } else if (!arg.startsWith(QLatin1String("--")) && picture.isEmpty()) {
            picture = arg;
        } else {
            return usage("unknown argument");
        }
    }
    if (picture.isEmpty())
        return usage("no picture");
    if (!needs.isEmpty() && report.isEmpty())
        return usage("--needs needs the mode's --report");

    // Image plug-ins need an application object; no window is opened.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QImage image(picture);
    const QByteArray where = picture.toLocal8Bit();
    if (image.isNull()) {
        std::printf("shotcheck: FAIL %s unreadable\n", where.constData());
        return 1;
    }
    bool passed = false;
    if (test == QLatin1String("census")) {
        const ShotCensus census = shotCensus(image, background);
        const ShotVerdict verdict = judgeShot(true, census, floor < 0 ? 0.02 : floor, white);
        passed = verdict.passed();
        std::printf("shotcheck: %s %s whitefrac=%.4f nonbgfrac=%.4f (%dx%d)%s%s\n", passed ? "PASS" : "FAIL",
                    where.constData(), census.whiteFraction, census.inkFraction, image.width(), image.height(),
                    verdict.blank ? " BLANK" : "", verdict.white ? " WHITE" : "");
    } else if (test == QLatin1String("sampled")) {
        const double ink = sampledInkFraction(image);
        passed = ink >= (floor < 0 ? kSampledInkFloor : floor);
        std::printf("shotcheck: %s %s ink=%.4f (%dx%d)%s\n", passed ? "PASS" : "FAIL", where.constData(), ink,
                    image.width(), image.height(), passed ? "" : " BLANK");
    } else if (test == QLatin1String("top")) {
        const TopColourCensus census = topColourCensus(image);
        passed = census.topColourFraction <= (floor < 0 ? kTopColourCeiling : floor);
        std::printf("shotcheck: %s %s topcolorfrac=%.4f colors=%d (%dx%d)%s\n", passed ? "PASS" : "FAIL",
                    where.constData(), census.topColourFraction, census.distinctColours, image.width(),
                    image.height(), passed ? "" : " BLANK");
    } else {
        return usage("--test is census, sampled or top");
    }
    if (!passed || needs.isEmpty())
        return passed ? 0 : 1;
    const QString shortfall = contentShortfall(report, picture, needs);
    if (shortfall.isEmpty()) {
        std::printf("shotcheck: PASS %s content\n", where.constData());
        return 0;
    }
    std::printf("shotcheck: FAIL %s content: %s\n", where.constData(), shortfall.toUtf8().constData());
    return 1;
}
