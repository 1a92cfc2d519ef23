#include "selftest/ShotImageCheck.h"

#include <QColor>
#include <QFileInfo>
#include <QRegularExpression>
#include <QHash>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace veltrane {

namespace {

constexpr int kWhiteMin = 231;
constexpr int kInkDistance = 9;

bool isShotInk(QRgb pixel, QRgb background)
{
    return std::abs(qRed(pixel) - qRed(background)) >= kInkDistance
        || std::abs(qGreen(pixel) - qGreen(background)) >= kInkDistance
        || std::abs(qBlue(pixel) - qBlue(background)) >= kInkDistance;
}

} // namespace

ShotCensus shotCensus(const QImage& source, QRgb background)
{
    if (source.isNull() || source.width() == 0 || source.height() == 0)
        return {};
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    qint64 white = 0;
    qint64 ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            if (qRed(pixel) >= kWhiteMin && qGreen(pixel) >= kWhiteMin && qBlue(pixel) >= kWhiteMin)
                ++white;
            if (isShotInk(pixel, background))
                ++ink;
        }
    }
    const double total = double(image.width()) * image.height();
    return {white / total, ink / total};
}

double sampledInkFraction(const QImage& source)
{
    if (source.isNull() || source.width() < 4 || source.height() < 4)
        return 0.0;
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const QRgb background = image.pixel(2, 2);
    qint64 differing = 0;
    for (int y = 0; y < image.height(); y += 2) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2) {
            if (line[x] != background)
                ++differing;
        }
    }
    const qint64 samples = std::max<qint64>(1, qint64(image.height() / 2) * (image.width() / 2));
    return double(differing) / double(samples);
}

TopColourCensus topColourCensus(const QImage& source)
{
    if (source.isNull() || source.width() == 0 || source.height() == 0)
        return {};
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    constexpr QRgb kCut = 0x00F8F8F8; // the top five bits of each colour channel, no alpha
    QHash<QRgb, qint64> counts;
    qint64 most = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, ++counts[line[x] & kCut]);
    }
    return {double(most) / (double(image.width()) * image.height()), int(counts.size())};
}

bool oneColourCovers(const QImage& image, double share)
{
    return topColourCensus(image).topColourFraction > share;
}

ShotVerdict judgeShot(bool saved, const ShotCensus& census, double minInk, double maxWhite)
{
    return {saved, census.inkFraction < minInk, census.whiteFraction > maxWhite};
}

QSize shotSizeParameter(const char* selector, QSize fallback)
{
    const QStringList parts = qEnvironmentVariable((QByteArray(selector) + "_SIZE").constData()).split(QLatin1Char('x'));
    if (parts.size() != 2)
        return fallback;
    bool widthOk = false;
    bool heightOk = false;
    const int width = parts[0].toInt(&widthOk);
    const int height = parts[1].toInt(&heightOk);
    return widthOk && heightOk ? QSize(width, height) : fallback;
}

bool shotWantsLightTheme()
{
    return qEnvironmentVariable("VELTRANE_THEME") == QLatin1String("light");
}

QImage grabShot(QWidget* widget)
{
    if (!widget)
        return {};
    QPixmap pixmap(widget->size());
    pixmap.fill(QColor::fromRgb(kGrabFill));
    widget->render(&pixmap);
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

QString derivedShotPath(const QString& path, const QString& suffix)
{
    // No picture asked for: no second one either.
    if (path.isEmpty())
        return {};
    if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return path.left(path.size() - 4) + suffix + path.right(4);
    return path + suffix + QStringLiteral(".png");
}

int reportShot(const char* tag, const ShotVerdict& verdict, const ShotCensus& census, QSize size, const QString& path,
               std::FILE* out)
{
    if (!verdict.saved)
        std::fprintf(out, "%s: PNG save FAILED\n", tag);
    if (verdict.blank)
        std::fprintf(out, "%s: image is BLANK (nonbg<2%%)\n", tag);
    if (verdict.white)
        std::fprintf(out, "%s: image is WHITE (>85%%)\n", tag);
    const QByteArray where = verdict.saved ? path.toUtf8() : QByteArrayLiteral("SAVE-FAILED");
    std::fprintf(out, "%s: %s whitefrac=%.4f nonbgfrac=%.4f (%dx%d) -> %s\n", tag, verdict.passed() ? "PASS" : "FAIL",
                 census.whiteFraction, census.inkFraction, size.width(), size.height(), where.constData());
    std::fflush(out);
    return verdict.passed() ? 0 : 1;
}

namespace {

constexpr char kShotContentTag[] = "shotcontent: ";

// The facts of the last content line for `fileName`; nullopt when there is none.
std::optional<QHash<QString, QString>> shotContentFacts(const QString& report, const QString& fileName)
{
    std::optional<QHash<QString, QString>> facts;
    const QString prefix = QLatin1String(kShotContentTag) + fileName + QLatin1Char(' ');
    for (const QString& line : report.split(QLatin1Char('\n'))) {
        if (!line.startsWith(prefix))
            continue;
        QHash<QString, QString> found;
        for (const QString& fact : line.mid(prefix.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const qsizetype equals = fact.indexOf(QLatin1Char('='));
            if (equals > 0)
                found.insert(fact.left(equals), fact.mid(equals + 1));
        }
        facts = found;
    }
    return facts;
}

} // namespace

void reportShotContent(const QString& path, const QList<QPair<QString, QString>>& facts, std::FILE* out)
{
    QString line = QLatin1String(kShotContentTag) + QFileInfo(path).fileName();
    for (const auto& [key, value] : facts)
        line += QStringLiteral(" %1=%2").arg(key, QString(value).replace(QLatin1Char(' '), QLatin1Char('_')));
    std::fprintf(out, "%s\n", line.toUtf8().constData());
    std::fflush(out);
}

std::optional<ShotContentCondition> parseShotContentCondition(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^([a-z][a-z0-9_]*)(>=|=)([^\\s=]+)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    ShotContentCondition condition{match.captured(1), match.captured(2) == QLatin1String(">="), match.captured(3)};
    bool number = false;
    condition.value.toDouble(&number);
    if (condition.atLeast && !number)
        return std::nullopt;
    return condition;
}

QString judgeShotContent(const QString& report, const QString& fileName, const QList<ShotContentCondition>& needs)
{
    const std::optional<QHash<QString, QString>> facts = shotContentFacts(report, fileName);
    if (!facts)
        return QStringLiteral("the mode reported no content for %1").arg(fileName);
    for (const ShotContentCondition& need : needs) {
        const auto found = facts->constFind(need.key);
        if (found == facts->constEnd())
            return QStringLiteral("no %1 reported").arg(need.key);
        bool number = false;
        const double value = found->toDouble(&number);
        const bool met = need.atLeast ? number && value >= need.value.toDouble() : *found == need.value;
        if (!met)
            return QStringLiteral("%1=%2, needs %3%4%5")
                .arg(need.key, *found, need.key, need.atLeast ? QStringLiteral(">=") : QStringLiteral("="), need.value);
    }
    return {};
}

} // namespace veltrane
