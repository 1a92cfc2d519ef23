/*
 * Turns a polled answer about overnight funding rates and the Fed's securities holdings into a
 * stored table and paints it. readAnswer copies the JSON into the rows, the SOMA block and the
 * tri-party rate; afterAnswer then sets the frame's status from the newest effective date.
 * Painting works from that stored state: paintContent draws the header and column heads, hands the
 * rates to paintRates, and uses the y it returns to place the SOMA block below. When height runs
 * out, rows are dropped from the end, not squeezed.
 */
#include "panels/rates/FedFundingWindow.h"

#include "panels/rates/RatesCards.h"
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

constexpr int kRowHeight = 22;

// The amount is in billions, so 1000 and up is shown in trillions: 2450 gives "2.45T", 999 gives
// "999B". The dash keeps a missing volume apart from a real zero, which reads "0B".
QString volumeText(const FundingRateRow& row)
{
    if (!row.hasVolume)
        return QStringLiteral("-");
    return row.volume >= 1000 ? QString::asprintf("%.2fT", row.volume / 1000.0) : QString::asprintf("%.0fB", row.volume);
}

// The size is tested without its sign so that large falls change unit too: -1500 gives "-1.50T"
// and -12.34 gives "-12.3B". The plus sign is printed for rises.
QString somaChangeText(double change)
{
    return std::fabs(change) >= 1000 ? QString::asprintf("%+.2fT", change / 1000.0) : QString::asprintf("%+.1fB", change);
}

} // namespace

QString fundingDateStatus(const QString& date, const QDate& today)
{
    const QDate day = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    // The undated text holds a non-ASCII dash, so it must be decoded as UTF-8; Latin-1 would turn
    // the dash into several wrong characters.
    if (!day.isValid())
        return QString::fromUtf8(kFundingUndated);
    // Three days carry a Friday date over the weekend: it is still live on Monday (age 3) and
    // dated on Tuesday (age 4). A future date gives a negative age and so fails the lower bound.
    const qint64 age = day.daysTo(today);
    if (age >= 0 && age <= 3)
        return QString::fromLatin1(kFrameLive);
    return translate(QStringLiteral("AS OF %1")).arg(date);
}

FedFundingWindow::FedFundingWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine, {kFedFundingPath, kRefreshIntervalMs, PanelGeneration::First, FailureWording::Hyphen}, parent)
{
    setMinimumSize(620, 380);
    // Qt does not clear the widget before a paint with this attribute, so the painting has to
    // cover the whole surface itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Succeeds if at least one labelled rate was read; SOMA and the tri-party rate are optional and do
// not affect the result. An answer without such rows still empties rows_, which makes paintContent
// show its notice.
bool FedFundingWindow::readAnswer(const QJsonObject& answer)
{
    std::vector<FundingRateRow> rows;
    QString latest;
    for (const QJsonValue& element : answer.value(QStringLiteral("rates")).toArray()) {
        const QJsonObject object = element.toObject();
        FundingRateRow row;
        row.label = object.value(QStringLiteral("label")).toString();
        if (row.label.isEmpty())
            continue;
        const QString effective = object.value(QStringLiteral("effective_date")).toString();
        // Dates in yyyy-MM-dd form sort as text just as they do in time, so a string comparison
        // finds the newest. Rows skipped for lack of a label do not count towards it.
        if (!effective.isEmpty() && effective > latest)
            latest = effective;
        row.rate = readNumber(object.value(QStringLiteral("rate")), &row.hasRate);
        bool hasP1 = false;
        bool hasP99 = false;
        row.p1 = readNumber(object.value(QStringLiteral("p1")), &hasP1);
        row.p99 = readNumber(object.value(QStringLiteral("p99")), &hasP99);
        // A band needs both ends; with one percentile missing the row is painted with a dash.
        row.hasBand = hasP1 && hasP99;
        row.volume = readNumber(object.value(QStringLiteral("volume_billions")), &row.hasVolume);
        rows.push_back(row);
    }
    rows_ = std::move(rows);
    latestDate_ = latest;

    const QJsonValue somaValue = answer.value(QStringLiteral("soma"));
    // Reset first, so that an answer without a SOMA object clears the earlier holdings instead of
    // leaving them on screen.
    soma_ = SomaHoldings{};
    if (somaValue.isObject()) {
        const QJsonObject soma = somaValue.toObject();
        soma_.present = true;
        soma_.totalB = readNumber(soma.value(QStringLiteral("total_b")));
        soma_.treasuryB = readNumber(soma.value(QStringLiteral("treasury_b")));
        soma_.mbsB = readNumber(soma.value(QStringLiteral("mbs_b")));
        soma_.asOf = soma.value(QStringLiteral("as_of")).toString();
        soma_.wowChangeB = readNumber(soma.value(QStringLiteral("wow_change_b")), &soma_.hasWow);
        soma_.qtrChangeB = readNumber(soma.value(QStringLiteral("qtr_change_b")), &soma_.hasQtr);
    }
    triPartyRate_ = readNumber(answer.value(QStringLiteral("repo_tri_rate")), &hasTriParty_);
    triPartyDate_ = answer.value(QStringLiteral("repo_tri_date")).toString();

    return !rows_.empty();
}

// A poll can succeed and still bring old rates, so the status follows the data's date, not the
// time of the poll. Without rows the status is left as it was.
void FedFundingWindow::afterAnswer()
{
    if (!rows_.empty())
        frame_.status = fundingDateStatus(latestDate_);
}

// Returns the y just below the last row drawn. Rows start at 56 and must end 17 px above the
// bottom edge, the same limit paintContent uses: a rect 380 high has room for 13 rows, as 56 + 13
// * 22 = 342 and a 14th would pass 363.
int FedFundingWindow::paintRates(QPainter& painter, const QRect& rect) const
{
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    const int bottom = rect.height() - 17;
    int y = 56;
    int index = 0;
    for (const FundingRateRow& row : rows_) {
        if (y + kRowHeight > bottom)
            break;
        dense::paintRowBackground(painter, QRect(10, y, w - 20, kRowHeight), index++, 0, 0);
        drawCardText(painter, QRect(14, y, 180, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter, translateOrKeep(row.label),
                     palette.textPrimary, 9, 400);
        drawCardText(painter, QRect(198, y, 72, kRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                     row.hasRate ? QString::asprintf("%.2f%%", row.rate) : QStringLiteral("-"), palette.textPrimary, 9,
                     700);
        // The strict comparison also protects the division below: equal percentiles would make the
        // divisor zero.
        if (row.hasBand && row.p99 > row.p1) {
            drawCardText(painter, QRect(280, y, 44, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::asprintf("%.2f", row.p1), palette.textDim, 7.5, 400);
            drawText(painter, QRect(w - 163, y, 40, kRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                             QString::asprintf("%.2f", row.p99));
            if (row.hasRate) {
                // Position of the rate inside its band, as 0 to 100. With a band of 4.25 to 4.45,
                // a rate of 4.33 gives t = 0.4 and shows 40 in the negative tone; 4.50 gives 1.25
                // and is held at 100. The tone goes by the unrounded t, so 0.496 shows 50 but
                // keeps the negative tone.
                const double t = (row.rate - row.p1) / (row.p99 - row.p1);
                const long position = std::lround(std::clamp(t, 0.0, 1.0) * 100.0);
                drawCardText(painter, QRect(w - 119, y, 28, kRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(position), t >= 0.5 ? palette.positive : palette.negative, 7.5, 700);
            }
        } else {
            drawCardText(painter, QRect(276, y, w - 362 - 6, kRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("-"), palette.textMuted, 9, 400);
        }
        drawCardText(painter, QRect(w - 86, y, 70, kRowHeight), Qt::AlignRight | Qt::AlignVCenter, volumeText(row),
                     palette.textMuted, 9, 400);
        y += kRowHeight;
    }

    // Set off from the reference rates by a 4 px gap, hence the step of 26 (4 + 22) at the end. It
    // takes the next row index, so the background sequence runs on.
    if (hasTriParty_ && y + kRowHeight <= bottom) {
        const int top = y + 4;
        dense::paintRowBackground(painter, QRect(10, top, w - 20, kRowHeight), index, 0, 0);
        drawCardText(painter, QRect(14, top, 180, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QStringLiteral("Tri-party GC repo")), palette.textMuted, 9, 400);
        drawCardText(painter, QRect(198, top, 72, kRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                     QString::asprintf("%.2f%%", triPartyRate_), palette.textPrimary, 9, 700);
        // The date is printed just when it differs from the newest rate date, which already
        // governs the header status.
        if (!triPartyDate_.isEmpty() && triPartyDate_ != latestDate_)
            drawCardText(painter, QRect(276, top, w - 292, kRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         translate(QStringLiteral("as of %1")).arg(triPartyDate_), palette.textDim, 9, 400);
        y += 26;
    }
    return y;
}

void FedFundingWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const bool live = !rows_.empty() && frame_.status == QLatin1String(kFrameLive);
    drawCardHeader(painter, rect, palette.appBackground, QStringLiteral("FUNDING & REPO MONITOR"),
                   cardHeaderStatus(live, frame_.lastOkMs, frame_.errorText, frame_.status));
    if (rows_.empty())
        return drawCardNotice(painter, rect, dense::kPanelHeaderHeight,
                              frame_.status.startsWith(QLatin1String(kFrameOffline)) ? frame_.status
                                                                                    : QStringLiteral("Awaiting funding data..."));

    const int w = rect.width();
    // The vertical steps are fixed: section header at 26, column heads at 41, first row at 56,
    // which paintRates assumes. The x offsets of the heads match its columns too, so move them
    // together.
    dense::drawSectionHeader(painter, 10, 26, w - 20, QStringLiteral("OVERNIGHT RATES"), 15);
    painter.setFont(cardFont(painter, 7.5, 700));
    painter.setPen(palette.accentPressed);
    drawText(painter, QRect(14, 41, 184, 15), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("Rate")));
    drawText(painter, QRect(198, 41, 72, 15), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("Latest")));
    drawText(painter, QRect(276, 41, w - 368, 15), Qt::AlignRight | Qt::AlignVCenter,
                     translate(QStringLiteral("1st - 99th band")));
    drawText(painter, QRect(w - 86, 41, 70, 15), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("Volume")));

    const int y = paintRates(painter, rect);
    const int bottom = rect.height() - 17;
    // Gap 8, heading 15 and one row of 17 make 40, and y + 39 < bottom is the same as y + 40 <=
    // bottom, so the heading is not drawn without room for a row.
    if (soma_.present && y + 39 < bottom) {
        int top = dense::drawSectionHeader(painter, 10, y + 8, w - 20, QStringLiteral("FED BALANCE SHEET - SOMA"), 15);
        struct SomaRow {
            const char* label;
            QString value;
            QColor color;
        };
        std::vector<SomaRow> somaRows = {
            {"Total holdings", formatBillionsMoney(soma_.totalB), palette.textPrimary},
            {"Treasuries", formatBillionsMoney(soma_.treasuryB), palette.textPrimary},
            {"Agency MBS", formatBillionsMoney(soma_.mbsB), palette.textPrimary},
        };
        // A change that was not reported gets no row, since a zero would read as "unchanged".
        if (soma_.hasWow)
            somaRows.push_back({"Wk chg (QT pace)", somaChangeText(soma_.wowChangeB), signColor(soma_.wowChangeB)});
        if (soma_.hasQtr)
            somaRows.push_back({"Qtr chg (~13wk)", somaChangeText(soma_.qtrChangeB), signColor(soma_.qtrChangeB)});
        // Both the index and the y advance here; on a short panel the change rows, being last, are
        // the first to go.
        for (std::size_t i = 0; i < somaRows.size() && top + 17 <= bottom; ++i, top += 17) {
            const QRect row(10, top, w - 20, 17);
            dense::paintRowBackground(painter, row, static_cast<int>(i), 0, 0);
            dense::drawLabelValueRow(painter, row, QString::fromLatin1(somaRows[i].label), somaRows[i].value,
                                     somaRows[i].color);
        }
    }
    dense::drawLegendFooter(
        painter, rect,
        translate(QStringLiteral("1st-99th = funding-stress band  *  SOMA as-of %1"))
            .arg(soma_.asOf.isEmpty() ? QStringLiteral("-") : soma_.asOf),
        {{translate(QStringLiteral("rich/runoff+")), palette.positive},
         {translate(QStringLiteral("soft/runoff-")), palette.negative}},
        true);
}

} // namespace veltrane
