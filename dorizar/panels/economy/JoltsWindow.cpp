#include "panels/economy/JoltsWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseChart.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>

namespace veltrane {

namespace {

constexpr char kJoltsPath[] = "/api/panels/jolts";
constexpr char kJoltsWaiting[] = "Awaiting JOLTS data…";
constexpr char kJoltsOffline[] = "Couldn't reach the labor-turnover feed";
constexpr int kJoltsTableTop = 97;
constexpr int kJoltsRowHeight = 18;

JoltsSeries readJoltsSeries(const QJsonValue& member)
{
    const QJsonObject object = member.toObject();
    const CardFigure value = readCardFigure(object.value(QLatin1String("value")));
    const CardFigure mom = readCardFigure(object.value(QLatin1String("mom")));
    return {value.value, mom.value, value.has, mom.has};
}

} // namespace

JoltsWindow::JoltsWindow(EngineHandle* engine, QWidget* parent)
    : EconomyCardWindow(engine, kJoltsPath, QSize(360, 300), true, parent)
{
}

bool JoltsWindow::readCard(const QJsonObject& answer)
{
    vuRatio_ = readJoltsSeries(answer.value(QLatin1String("vu_ratio")));
    openings_ = readJoltsSeries(answer.value(QLatin1String("openings")));
    hires_ = readJoltsSeries(answer.value(QLatin1String("hires")));
    quits_ = readJoltsSeries(answer.value(QLatin1String("quits")));
    layoffs_ = readJoltsSeries(answer.value(QLatin1String("layoffs")));
    vuSpark_ = readCardSeries(answer.value(QLatin1String("vu_spark")));
    return cardAnswerLive(answer) && vuRatio_.hasValue;
}

void JoltsWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.appBackground);
    chartRect_ = QRect();
    const int top = drawCardHeader(painter, rect, QStringLiteral("LABOR TURNOVER"), frame_);
    if (!frame_.hasData)
        return drawCardNotice(painter, rect, top, frame_, kJoltsOffline, kJoltsWaiting);

    const int W = rect.width() - 20;
    drawCardHeadline(painter, rect.width(), QString::asprintf("%.2f", vuRatio_.value),
                     cardSignColor(vuRatio_.value, 1.0),
                     vuRatio_.hasMom ? translate(QStringLiteral("%1 MoM")).arg(QString::asprintf("%+.2f", vuRatio_.mom)) : QString(),
                     cardSignColor(vuRatio_.mom),
                     translate(QStringLiteral("openings per unemployed worker · Beveridge V/U · monthly")));
    dense::drawSectionHeader(painter, 10, 80, W, QStringLiteral("TURNOVER · PER MONTH"), 15);

    struct TableRow {
        const char* label;
        const char* sense;  // the keyed row where the word has another sense elsewhere
        const JoltsSeries* series;
        bool fallIsGood;
    };
    const TableRow table[] = {{"OPENINGS", "OPENINGS (job openings)", &openings_, false},
                              {"HIRES", nullptr, &hires_, false},
                              {"QUITS", nullptr, &quits_, false},
                              {"LAYOFFS", nullptr, &layoffs_, true}};
    for (int i = 0; i < 4; ++i) {
        const TableRow& row = table[i];
        const int y = kJoltsTableTop + kJoltsRowHeight * i;
        dense::paintRowBackground(painter, QRect(10, y, W, kJoltsRowHeight), i, 0, 0);
        painter.setFont(panelFrameFont(painter, 7.5, 400));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(16, y, 90, kJoltsRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         row.sense ? translateKeyed(QLatin1String(row.label), QLatin1String(row.sense))
                                   : translate(QLatin1String(row.label)));
        painter.setFont(panelFrameFont(painter, 9, 700));
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(10, y, W - 86, kJoltsRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         row.series->hasValue ? QString::asprintf("%.2fM", row.series->value / 1000)
                                              : QStringLiteral("—"));
        painter.setFont(panelFrameFont(painter, 8, 700));
        if (row.series->hasMom) {
            const double mom = row.series->mom;
            const bool good = row.fallIsGood ? mom <= 0 : mom >= 0;
            painter.setPen(good ? palette.positive : palette.negative);
            drawText(painter, QRect(10, y, W - 4, kJoltsRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                             QString::asprintf("%+.0fK", mom));
        } else {
            painter.setPen(palette.textDim);
            drawText(painter, QRect(10, y, W - 4, kJoltsRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                             QStringLiteral("—"));
        }
    }

    if (vuSpark_.size() >= 2) {
        dense::ProChartOpts opts;
        opts.lineColor = cardSignColor(vuSpark_.back(), 1.0);
        opts.formatter = [](double v) { return QString::number(v, 'f', 2); };
        opts.refValue = 1.0;
        opts.hoverIndex = hoverIndex_;
        chartRect_ = drawCardChart(
            painter, rect, 175, 43,
            translate(QStringLiteral("V/U RATIO · LAST %1 MONTHS")).arg(static_cast<qulonglong>(vuSpark_.size())),
            vuSpark_, opts);
    }
    drawCardFooter(painter, rect,
                   translate(QStringLiteral("monthly · V/U > 1 tight (blue) / < 1 slack (red)%1"))
                       .arg(cardAsOfSuffix(asOf_)));
}

} // namespace veltrane
