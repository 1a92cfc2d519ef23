#include "panels/sectors/ShortVolumeWindow.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QJsonObject>
#include <QPainter>

#include <algorithm>

namespace veltrane {

namespace {

constexpr int kShortVolumeRowHeight = 18;
constexpr char kShortVolumeTitle[] = "SHORT SALE HEAT MAP";
constexpr char kShortVolumeAwaiting[] = "Awaiting daily short-volume file...";
constexpr char kShortVolumeSection[] = "SHORT % OF CONSOLIDATED VOLUME";
constexpr char kShortVolumeCaption[] =
    "consolidated short volume %1 - heat: low short%-to-high short% - bar = short share - click to chart";

void readShortVolumeRow(const QJsonObject& object, ShortVolumeRow& row)
{
    row.shortPct = object.value(QLatin1String("short_pct")).toDouble(0.0);
    row.exemptPct = object.value(QLatin1String("exempt_pct")).toDouble(0.0);
    row.shortVolume = object.value(QLatin1String("short_vol")).toDouble(0.0);
    row.totalVolume = object.value(QLatin1String("total_vol")).toDouble(0.0);
}

const SymbolFlashTableSpec kShortVolumeSpec{
    .path = "/api/panels/short-volume", .timeoutMs = 9000, .refreshMs = 300000, .flashMove = 0.05};

} // namespace

QString ShortVolumeWindow::formatFileDate(const QString& date)
{
    if (date.isEmpty())
        return QStringLiteral("-");
    if (date.size() == 8)
        return QStringLiteral("%1-%2-%3").arg(date.left(4), date.mid(4, 2), date.right(2));
    return date;
}

ShortVolumeWindow::ShortVolumeWindow(EngineHandle* engine, QWidget* parent)
    : SymbolFlashTableOf(kShortVolumeSpec, {&readShortVolumeRow, &ShortVolumeRow::shortPct}, engine, parent)
{
}

void ShortVolumeWindow::takeAnswerFields(const QJsonObject& root)
{
    fileDate_ = root.value(QLatin1String("date")).toString();
}

void ShortVolumeWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int s = paintTableFrame(painter, kShortVolumeTitle, kShortVolumeAwaiting, kShortVolumeSection);
    if (s < 0)
        return;
    const UiPalette& palette = uiPalette();
    const QRect area = rect();
    const int width = area.width();
    const int height = area.height();
    const std::int64_t now = dense::nowMs();

    const int w = width - 20;
    painter.setFont(dense::painterFont(painter, 8, 700));
    painter.setPen(palette.accentPressed);
    const int labelFlags = Qt::AlignRight | Qt::AlignVCenter;
    painter.drawText(QRect(10, s + 2, 60, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Symbol"));
    painter.drawText(QRect(74, s + 2, 60, 14), labelFlags, translate(QStringLiteral("Short%")));
    painter.drawText(QRect(138, s + 2, 66, 14), labelFlags, translate(QStringLiteral("ShortVol")));
    painter.drawText(QRect(208, s + 2, 66, 14), labelFlags, translate(QStringLiteral("TotVol")));
    painter.drawText(QRect(278, s + 2, width - 292, 14), labelFlags, translate(QStringLiteral("Exmpt%")));
    painter.setPen(palette.hairline);
    painter.drawLine(10, s + 17, width - 10, s + 17);

    double hi = 0.0;
    double lo = 100.0;
    for (const Row& row : rows_) {
        hi = std::max(hi, row.shortPct);
        lo = std::min(lo, row.shortPct);
    }
    const double span = std::max(hi - lo, 1.0);
    const QFont regular = dense::painterFont(painter, 9, 400);
    const QFont bold = dense::painterFont(painter, 9, 700);
    const int rh = kShortVolumeRowHeight;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const int y = s + 20 + rh * static_cast<int>(i);
        if (y > height - 34)
            break;
        const Row& row = rows_[i];
        const QRect box(10, y, w, rh);
        dense::paintFlashRow(painter, box, static_cast<int>(i), flashes_.endMs(row.symbol), flashes_.direction(row.symbol),
                             now);
        hits_.push_back({box, row.symbol});
        painter.setFont(bold);
        painter.setPen(palette.textPrimary);
        painter.drawText(QRect(10, y, 60, rh), Qt::AlignLeft | Qt::AlignVCenter, row.symbol);
        dense::fillHeatCell(painter, QRect(74, y, 64, rh).adjusted(1, 1, -1, -1),
                            std::clamp((row.shortPct - lo) / span, 0.0, 1.0));
        const bool heavy = row.shortPct >= 50.0;
        painter.setFont(heavy ? bold : regular);
        painter.setPen(heavy ? palette.negative : row.shortPct <= 35.0 ? palette.positive : palette.textPrimary);
        painter.drawText(QRect(74, y, 60, rh), labelFlags, QString::asprintf("%.1f%%", row.shortPct));
        painter.setFont(regular);
        dense::fillBarFraction(painter, QRect(138, y + 1, 66, 16),
                               row.totalVolume > 0.0 ? row.shortVolume / row.totalVolume : 0.0, palette.negative);
        painter.setPen(palette.textMuted);
        painter.drawText(QRect(138, y, 66, rh), labelFlags, dense::formatCount(row.shortVolume));
        painter.drawText(QRect(208, y, 66, rh), labelFlags, dense::formatCount(row.totalVolume));
        painter.setPen(row.exemptPct >= 1.0 ? palette.accent : palette.textMuted);
        painter.drawText(QRect(278, y, width - 292, rh), labelFlags, QString::asprintf("%.1f%%", row.exemptPct));
    }

    dense::drawLegendFooter(painter, area, QString::fromLatin1(kShortVolumeCaption).arg(formatFileDate(fileDate_)),
                            {{translate(QStringLiteral("rising short")), palette.negative},
                             {QStringLiteral("falling"), palette.positive}});
}

} // namespace veltrane
