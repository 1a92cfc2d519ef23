/*
 * Polls a list of bank failures and paints it as a striped table under a title band, with a
 * caption at the bottom. readAnswer rebuilds the row list from each answer, and paintContent draws
 * whatever that list holds. The list itself, not the frame state, decides whether there is a table
 * to draw. Rows keep the order in which the answer gives them.
 */
#include "panels/rates/BankStressWindow.h"

#include "panels/rates/RatesCards.h"
#include "ui/InterfaceTexts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

namespace veltrane {

namespace {

// Inclusive limit: a cost of exactly 100 million already takes the negative colour.
constexpr double kCostlyFailure = 100000000.0;

// An unknown cost is muted to go with its dash. A known cost of zero still takes the accent
// colour.
QColor failureCostColor(const BankStressRow& row)
{
    const UiPalette& palette = uiPalette();
    if (!row.costKnown)
        return palette.textMuted;
    return row.cost >= kCostlyFailure ? palette.negative : palette.accent;
}

} // namespace

// Refreshes every 3600000 ms, which is one hour.
BankStressWindow::BankStressWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine, {kBankStressPath, kRefreshIntervalMs, PanelGeneration::First, FailureWording::EmDash}, parent)
{
    setMinimumSize(420, 240);
    // Qt skips clearing the background, so each paint must fill the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Rows are gathered in a local list and moved into rows_ at the end. An answer without a named
// bank therefore empties the table and returns false.
bool BankStressWindow::readAnswer(const QJsonObject& answer)
{
    std::vector<BankStressRow> rows;
    for (const QJsonValue& element : answer.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject object = element.toObject();
        BankStressRow row;
        row.name = object.value(QStringLiteral("name")).toString();
        if (row.name.isEmpty())
            continue;
        row.location = object.value(QStringLiteral("location")).toString();
        row.date = object.value(QStringLiteral("date")).toString();
        row.assets = readNumber(object.value(QStringLiteral("assets")));
        // The flag keeps a reported cost of zero apart from a missing one. Assets have no such
        // flag, so there zero and missing look the same when painted.
        row.cost = readNumber(object.value(QStringLiteral("cost")), &row.costKnown);
        rows.push_back(row);
    }
    rows_ = std::move(rows);
    return !rows_.empty();
}

void BankStressWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    const int h = rect.height();
    drawTitleBand(painter, rect, QStringLiteral("BANK STRESS MONITOR"), frame_.status, !rows_.empty(),
                  QStringLiteral("Awaiting data…"));
    // The title band has already been given the waiting text, so nothing more is drawn.
    if (rows_.empty())
        return;
    painter.setFont(cardFont(painter, 8, 700));
    painter.setPen(kTitleBandHeadingColor);
    drawText(painter, QRect(10, 30, 66, 14), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("Failed")));
    drawText(painter, QRect(80, 30, w - 226, 14), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QStringLiteral("Bank · Location")));
    drawText(painter, QRect(w - 142, 30, 62, 14), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("Assets")));
    drawText(painter, QRect(w - 76, 30, 62, 14), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("DIF Cost")));
    painter.setPen(palette.hairline);
    painter.drawLine(10, 45, w - 10, 45);

    // Set once for all rows, since the loop changes only the pen. The elision below measures with
    // this font too.
    painter.setFont(cardFont(painter, 9, 400));
    int y = 48;
    // Stops while there is still room for the caption. At the minimum height of 240 the limit is
    // 205, so nine rows fit: the last starts at 48 + 8 * 19 = 200 and ends at 219, above the
    // caption at 224.
    for (std::size_t i = 0; i < rows_.size() && y <= h - 35; ++i, y += 19) {
        const BankStressRow& row = rows_[i];
        // The stripe is filled before any text of the row, or it would cover it.
        if (i % 2 == 0)
            painter.fillRect(QRect(10, y, w - 20, 19), palette.alternateRow);
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(10, y, 66, 19), Qt::AlignLeft | Qt::AlignVCenter,
                         row.date.isEmpty() ? QStringLiteral("—") : row.date);
        // Leaves out the separator when there is no location, so the name doesn't end in a stray
        // dot.
        const QString bank = row.location.isEmpty() ? row.name : QStringLiteral("%1 · %2").arg(row.name, row.location);
        painter.setPen(palette.textPrimary);
        // A bank and its town as the regulator lists them.
        drawDataText(painter, QRect(80, y, w - 226, 19), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(bank, Qt::ElideRight, w - 228));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(w - 142, y, 62, 19), Qt::AlignRight | Qt::AlignVCenter,
                         row.assets > 0 ? dense::formatMoney(row.assets) : QStringLiteral("—"));
        painter.setPen(failureCostColor(row));
        drawText(painter, QRect(w - 76, y, 62, 19), Qt::AlignRight | Qt::AlignVCenter,
                         row.costKnown ? dense::formatMoney(row.cost) : QStringLiteral("—"));
    }
    drawCardText(painter, QRect(10, h - 16, w - 20, 14), Qt::AlignLeft | Qt::AlignVCenter,
                 translate(QStringLiteral("Resolution cost to the Deposit Insurance Fund")), palette.textMuted, 8, 400);
}

} // namespace veltrane
