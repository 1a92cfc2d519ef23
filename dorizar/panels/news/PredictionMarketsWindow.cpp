/*
 * Reads prediction-market contracts from the backend and paints them grouped by category, each row
 * backed by a bar for its 24-hour volume. readAnswer parses, sorts and stores the contracts;
 * afterAnswer then adjusts the status word from the flag readAnswer left behind. paintContent
 * relies on the sorted order, which decides both the order of the categories and the order of rows
 * within them.
 */
#include "panels/news/PredictionMarketsWindow.h"

#include "panels/news/FeedTable.h"
#include "ui/InterfaceTexts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr char kPredictionMarketsPath[] = "/api/panels/prediction-markets";

// Missing and non-number values, numbers sent as text included, become 0. Keeping NaN out matters
// to the sort in readAnswer, whose comparison needs a consistent order.
double finiteNumber(const QJsonObject& item, const char* key)
{
    const double value = item.value(QLatin1String(key)).toDouble(0);
    return std::isfinite(value) ? value : 0;
}

} // namespace

PredictionMarketsWindow::PredictionMarketsWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine,
                  {QString::fromLatin1(kPredictionMarketsPath), kRefetchIntervalMs, PanelGeneration::First,
                   FailureWording::EmDash, Hidden::Waits, kFeedTransferTimeoutMs},
                  parent)
{
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // Tells Qt that the widget paints all of its area itself, so paintContent has to fill the
    // background before anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool PredictionMarketsWindow::readAnswer(const QJsonObject& answer)
{
    std::vector<PredictionContract> contracts;
    for (const QJsonValue& element : answer.value(QLatin1String("contracts")).toArray()) {
        const QJsonObject item = element.toObject();
        // Filled by position, so the order of these values must follow the order of the struct's
        // members.
        PredictionContract contract{item.value(QLatin1String("venue")).toString(),
                                    item.value(QLatin1String("title")).toString(),
                                    item.value(QLatin1String("category")).toString(),
                                    finiteNumber(item, "yes_mid"),
                                    finiteNumber(item, "volume_24h_usd"),
                                    finiteNumber(item, "liquidity_usd")};
        if (!contract.title.isEmpty())
            contracts.push_back(std::move(contract));
    }
    std::sort(contracts.begin(), contracts.end(), [](const PredictionContract& a, const PredictionContract& b) {
        return a.volume24hUsd > b.volume24hUsd;
    });
    contracts_ = std::move(contracts);
    // Kept apart from the contracts, because an answer may say no_data and still carry some.
    // afterAnswer reads it.
    feedSaysNoData_ = answer.value(QLatin1String("data_state")).toString() == QLatin1String("no_data");
    // Contracts held stay shown and turn stale on a failure, whatever the feed said of them.
    return !contracts_.empty();
}

void PredictionMarketsWindow::afterAnswer()
{
    // Changes the status word alone; contracts that came with the answer stay listed.
    if (feedSaysNoData_)
        frame_.status = QString::fromLatin1(kFrameNoData);
}

void PredictionMarketsWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int h = rect.height();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(rect, palette.appBackground);

    dense::ColoredText status{frame_.status, palette.textMuted};
    // With contracts on show, the header's status is worked out from the last good time, the live
    // flag and the error text. With none, the plain status word stays in the muted colour.
    if (!contracts_.empty())
        status = panelStatusPill(frame_.lastOkMs, frame_.status == QLatin1String(kFrameLive), frame_.errorText,
                                 QDateTime::currentMSecsSinceEpoch());
    const int headerBottom =
        dense::drawPanelHeader(painter, rect.width(), QStringLiteral("PREDICTION MARKETS"), status.text, status.color);
    if (contracts_.empty()) {
        dense::drawEmptyState(painter, QRect(16, headerBottom, rect.width() - 32, h - headerBottom),
                              QStringLiteral("Awaiting live prediction-market feed"));
        return;
    }

    const int w = rect.width() - 20;
    int y = headerBottom + 8;
    // Dereferencing both results is valid because the empty list has already returned above.
    const auto [lowest, highest] = std::minmax_element(
        contracts_.begin(), contracts_.end(),
        [](const PredictionContract& a, const PredictionContract& b) { return a.volume24hUsd < b.volume24hUsd; });
    const double lo = lowest->volume24hUsd;
    double range = highest->volume24hUsd - lo;
    // When all volumes are equal the spread is 0, and the bar fraction below would divide by it;
    // with 1 every bar gets 0. Otherwise volumes of 1000, 3000 and 5000 give a range of 4000 and
    // fractions 0, 0.5 and 1.
    if (!(range > 1e-9))
        range = 1;

    // Categories come in order of first appearance. As the contracts are sorted by volume, the
    // category holding the largest contract leads.
    QStringList categories;
    for (const PredictionContract& contract : contracts_) {
        if (!categories.contains(contract.category))
            categories.append(contract.category);
    }
    // The fractions are cut down to whole pixels and the last column takes what is left. For w =
    // 510 that is 229, 76, 66 and 71, leaving 68.
    const int widths[] = {int(w * 0.45), int(w * 0.15), int(w * 0.13), int(w * 0.14)};
    const int restWidth = w - widths[0] - widths[1] - widths[2] - widths[3];
    int rowIndex = 0;
    for (const QString& category : categories) {
        // Asks for more height than a single row does, so that a section header is not started at
        // the very bottom without a contract under it.
        if (y + 35 > h - 18)
            break;
        y = dense::drawSectionHeader(painter, 10, y, w, category.isEmpty() ? QStringLiteral("OTHER") : category.toUpper(),
                                     15);
        for (const PredictionContract& contract : contracts_) {
            if (contract.category != category)
                continue;
            // This leaves the inner loop alone, but y only grows, so the larger test above then
            // ends the outer loop too. With h = 400 the last row may start at y = 364.
            if (y + 18 > h - 18)
                break;
            const QRect row(10, y, w, 19);
            // Turns the fraction into percent: 0.62 prints as 62% in the positive colour, and
            // exactly 50 counts as positive too.
            const double yes = contract.yesMid * 100;
            const QColor yesColor = yes >= 50 ? palette.positive : palette.negative;
            // rowIndex runs on across categories, so the row backgrounds do not start over at each
            // section.
            dense::paintRowBackground(painter, row, rowIndex++, 0, 0);
            dense::fillBarFraction(painter, row.adjusted(2, 2, -2, -2), (contract.volume24hUsd - lo) / range, yesColor);

            int x = 14;
            painter.setFont(dense::painterFont(painter, 8.5, 400));
            painter.setPen(palette.textPrimary);
            // A contract's question and venue as the venue words them.
            drawDataText(painter, QRect(x, y, widths[0], 19), Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(contract.title, Qt::ElideRight, widths[0] - 8));
            x += widths[0];
            painter.setPen(palette.positive);
            drawDataText(painter, QRect(x, y, widths[1], 19), Qt::AlignCenter, contract.venue);
            x += widths[1];
            painter.setFont(dense::painterFont(painter, 9, 700));
            painter.setPen(yesColor);
            drawText(painter, QRect(x, y, widths[2], 19), Qt::AlignCenter, QString::asprintf("%.0f%%", yes));
            x += widths[2];
            painter.setFont(dense::painterFont(painter, 8.5, 400));
            painter.setPen(palette.textPrimary);
            drawText(painter, QRect(x, y, widths[3], 19), Qt::AlignCenter, dense::formatMoney(contract.volume24hUsd));
            x += widths[3];
            painter.setPen(palette.textMuted);
            drawText(painter, QRect(x, y, restWidth, 19), Qt::AlignCenter, dense::formatMoney(contract.liquidityUsd));
            y += 19;
        }
        y += 4;
    }
    dense::drawLegendFooter(painter, rect, QStringLiteral("yes% blue = bullish / red = bearish · sorted by 24h volume"),
                            {{QStringLiteral("bullish"), palette.positive}, {QStringLiteral("bearish"), palette.negative}});
}

} // namespace veltrane
