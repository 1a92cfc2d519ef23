#include "journal/JournalSummaryStrip.h"

#include "journal/DaySummary.h"
#include "ui/UiPalette.h"
#include "ui/UiPrefs.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>

#include <cmath>
#include <vector>

namespace veltrane {

JournalSummaryStrip::JournalSummaryStrip(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(22);
}

void JournalSummaryStrip::paintEvent(QPaintEvent*)
{
    const UiPalette& palette = uiPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(rect(), palette.appBackground);

    QColor netColour;
    if (hideTradeModeLabels())
        netColour = palette.textDim;
    else if (summary.netPnl > 0.0)
        netColour = palette.positive;
    else if (summary.netPnl < 0.0)
        netColour = palette.negative;
    const double avgR = summary.rCount >= 1 ? summary.rSum / summary.rCount : std::nan("");
    const double profitFactor = summary.lossSum > 1e-9 ? summary.winSum / summary.lossSum : std::nan("");

    std::vector<dense::StatItem> cells;
    if (summary.trades >= 1) {
        const int decided = summary.winners + summary.losers;
        const QString winRate = decided < 1 ? QString()
                                            : QStringLiteral("%1%").arg(
                                                  QString::number(summary.winners * 100.0 / decided, 'f', 1));
        QString avgRText;
        QColor avgRColour;
        if (!std::isnan(avgR)) {
            avgRText = QStringLiteral("%1%2R").arg(avgR > 0.0 ? QStringLiteral("+") : QString(),
                                                  QString::number(avgR, 'f', 2));
            avgRColour = avgR >= 0.0 ? palette.positive : palette.negative;
        }
        cells = {{QStringLiteral("NET P&L"), formatSignedDollars(summary.netPnl), netColour},
                 {QStringLiteral("TRADES"), QString::number(summary.trades), QColor()},
                 {QStringLiteral("WIN %"), winRate, QColor()},
                 {QStringLiteral("AVG R"), avgRText, avgRColour},
                 {QStringLiteral("PROFIT FACTOR"),
                  std::isnan(profitFactor) ? QString() : QString::number(profitFactor, 'f', 2), QColor()}};
    }
    dense::drawPanelHeaderWithStats(painter, width(), QStringLiteral("TRADE JOURNAL"), QString(), cells, scopeLabel,
                                    palette.textMuted);
}

} // namespace veltrane
