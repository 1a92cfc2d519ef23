#include "panels/economy/ProductSuppliedWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseChart.h"
#include "ui/dense/DenseKit.h"

#include <QFontMetrics>
#include <QJsonArray>
#include <QPainter>

#include <algorithm>

namespace veltrane {

namespace {

constexpr char kProductSuppliedPath[] = "/api/panels/product-supplied";
constexpr char kProductSuppliedWaiting[] = "Awaiting product-supplied data…";
constexpr char kProductSuppliedOffline[] = "Couldn't reach the petroleum-demand feed";
// The backend speaks thousand barrels a day; the card shows million.
constexpr double kProductSuppliedScale = 0.001;
constexpr int kProductSuppliedRow = 18;

} // namespace

ProductSuppliedWindow::ProductSuppliedWindow(EngineHandle* engine, QWidget* parent)
    : EconomyCardWindow(engine, kProductSuppliedPath, QSize(360, 290), true, parent)
{
}

bool ProductSuppliedWindow::readCard(const QJsonObject& answer)
{
    const QJsonObject total = answer.value(QLatin1String("total")).toObject();
    total_ = readCardFigure(total.value(QLatin1String("value")));
    totalWow_ = readCardFigure(total.value(QLatin1String("wow")));
    totalAvg4_ = readCardFigure(total.value(QLatin1String("avg4_chg")));
    products_.clear();
    for (const QJsonValue& element : answer.value(QLatin1String("products")).toArray()) {
        const QJsonObject product = element.toObject();
        const QString label = product.value(QLatin1String("label")).toString();
        if (label.isEmpty())
            continue;
        const CardFigure wow = readCardFigure(product.value(QLatin1String("wow")));
        products_.push_back({label, readCardFigure(product.value(QLatin1String("value"))).value, wow.value, wow.has});
    }
    spark_ = readCardSeries(answer.value(QLatin1String("total_spark")));
    return cardAnswerLive(answer) && total_.has;
}

void ProductSuppliedWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.appBackground);
    chartRect_ = QRect();
    const int h = drawCardHeader(painter, rect, QStringLiteral("PETROLEUM DEMAND"), frame_);
    if (!frame_.hasData)
        return drawCardNotice(painter, rect, h, frame_, kProductSuppliedOffline, kProductSuppliedWaiting);

    const int W = rect.width() - 20;
    const QFont headlineFont = panelFrameFont(painter, 12, 700);
    const QString headline = QString::asprintf("%.1f", total_.value * kProductSuppliedScale);
    painter.setFont(headlineFont);
    painter.setPen(palette.textPrimary);
    drawText(painter, QRect(10, h + 8, W, 32), Qt::AlignLeft | Qt::AlignVCenter, headline);
    const int a = painter.fontMetrics().horizontalAdvance(headline);
    if (totalWow_.has) {
        painter.setPen(cardSignColor(totalWow_.value));
        drawText(painter, QRect(10, h + 10, W, 22), Qt::AlignRight | Qt::AlignTop,
                         translate(QStringLiteral("%1 WoW")).arg(QString::asprintf("%+.2f", totalWow_.value * kProductSuppliedScale)));
    }
    painter.setFont(panelFrameFont(painter, 11, 400));
    painter.setPen(palette.textDim);
    drawText(painter, QRect(a + 16, h + 20, 60, 18), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("Mb/d")));
    const QString caption =
        totalAvg4_.has ? translate(QStringLiteral("implied petroleum demand · weekly  ·  4wk %1 Mb/d"))
                             .arg(QString::asprintf("%+.2f", totalAvg4_.value * kProductSuppliedScale))
                       : translate(QStringLiteral("implied petroleum demand · weekly"));
    painter.setFont(panelFrameFont(painter, 8, 400));
    drawText(painter, QRect(10, h + 40, W, 12), Qt::AlignLeft | Qt::AlignVCenter, caption);
    int y = dense::drawSectionHeader(painter, 10, h + 58, W, QStringLiteral("BY PRODUCT (Mb/d)"), 15) + 1;

    double largest = 0;
    for (const ProductSuppliedRow& row : products_)
        largest = std::max(largest, row.value);
    for (std::size_t i = 0; i < products_.size(); ++i) {
        if (y > rect.height() - 35)
            break;
        const ProductSuppliedRow& row = products_[i];
        dense::paintRowBackground(painter, QRect(10, y, W, kProductSuppliedRow), int(i), 0, 0);
        painter.setFont(panelFrameFont(painter, 8.5, 700));
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(16, y, 88, kProductSuppliedRow), Qt::AlignLeft | Qt::AlignVCenter,
                         translateOrKeep(row.label));
        const QRect bar(106, y, W - 174, kProductSuppliedRow);
        if (largest > 0)
            dense::fillBarFraction(painter, bar.adjusted(0, 3, -2, -3), row.value / largest, palette.accentPressed);
        drawText(painter, bar.adjusted(0, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter,
                         QString::asprintf("%.1f", row.value * kProductSuppliedScale));
        painter.setFont(panelFrameFont(painter, 8, 700));
        const QRect changeRect(W - 66, y, 76, kProductSuppliedRow);
        if (row.hasWow) {
            painter.setPen(cardSignColor(row.wow));
            drawText(painter, changeRect, Qt::AlignRight | Qt::AlignVCenter,
                             QString::asprintf("%+.2f", row.wow * kProductSuppliedScale));
        } else {
            painter.setPen(palette.textMuted);
            drawText(painter, changeRect, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("—"));
        }
        y += kProductSuppliedRow;
    }

    y += 6;
    if (spark_.size() >= 2 && y < rect.height() - 41) {
        const std::size_t n = spark_.size();
        const double reference = n >= 5 ? spark_[n - 5] : spark_.front();
        const int t =
            dense::drawTranslatedSectionHeader(
                painter, 10, y, W,
                translate(QStringLiteral("TOTAL DEMAND · LAST %1 WEEKS")).arg(static_cast<qulonglong>(n)), 15) +
            2;
        chartRect_ = QRect(10, t, W, rect.height() - t - 17);
        std::vector<double> shown(spark_);
        for (double& week : shown)
            week *= kProductSuppliedScale;
        dense::ProChartOpts opts;
        opts.lineColor = cardSignColor(spark_.back() - reference);
        opts.formatter = [](double v) { return QString::number(v, 'f', 1); };
        opts.hoverIndex = hoverIndex_;
        dense::proChart(painter, chartRect_, shown, opts);
    }
    dense::drawLegendFooter(
        painter, rect,
        translate(QStringLiteral("weekly implied demand · rising = blue / falling = red%1")).arg(cardAsOfSuffix(asOf_)),
        {{translate(QStringLiteral("rising")), palette.positive}, {translate(QStringLiteral("falling")), palette.negative}},
        true);
}

} // namespace veltrane
