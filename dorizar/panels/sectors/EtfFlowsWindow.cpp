/*
 * Shows fund flows as a painted table: the spec, the row reader and the rank function go to the
 * base class through the constructor, and paintContent draws whatever rows_ then holds. A row's
 * 5-day flow steers the layout: its magnitude is the rank, its sign picks the section, and its
 * share of the largest magnitude sets the bar length. paintContent keeps nothing between calls, so
 * positions are worked out anew from the size it is given. Flows and assets stay in millions of
 * dollars until they are formatted.
 */
#include "panels/sectors/EtfFlowsWindow.h"

#include "ui/InterfaceTexts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrane {

namespace {

constexpr char kEtfFlowsTitle[] = "ETF FLOWS — NET CREATIONS";
constexpr char kEtfFlowsUnavailable[] = "ETF flows unavailable: %1";
constexpr char kEtfFlowsAwaiting[] = "Awaiting ETF-flow data…";
constexpr char kEtfFlowsCaption[] = "net ETF creations/redemptions · bar = 5-day flow magnitude";
constexpr int kEtfFlowsBand = 15;
constexpr int kEtfFlowsColumnLine = 15;
constexpr int kEtfFlowsRow = 20;
constexpr int kEtfFlowsFooter = 17;
constexpr int kEtfFlowsGap = 4;
// The six number columns after the name column.
constexpr std::array<int, 6> kEtfFlowsWidths = {82, 82, 82, 76, 64, 60};

// An absent key, a null or a number sent as text comes back as 0, so a missing flow cannot be told
// from a flow of nothing.
double etfNumber(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toDouble(0.0);
}

// Leaves row.symbol as the caller has it; the painted name joins that symbol with the displayName
// read here.
void readEtfFlowRow(const QJsonObject& object, EtfFlowRow& row)
{
    row.displayName = object.value(QLatin1String("display_name")).toString();
    row.flow1d = etfNumber(object, "flow_1d_musd");
    row.flow5d = etfNumber(object, "flow_5d_musd");
    row.flow30d = etfNumber(object, "flow_30d_musd");
    row.aum = etfNumber(object, "aum_musd");
    row.lastPrice = etfNumber(object, "last_price");
    row.changePct = etfNumber(object, "change_pct");
}

// The sign is dropped so that heavy redemptions count as much as heavy creations: -800 ranks as
// 800, ahead of +300.
double etfFlowRank(const EtfFlowRow& row)
{
    return std::abs(row.flow5d);
}

const RankedRowsSpec kEtfFlowsSpec{.path = "/api/panels/etf-flows",
                                   .timeoutMs = 9000,
                                   .refreshMs = 60000,
                                   .fetchOnlyWhileShown = true,
                                   .minimumSize = {780, 360}};

} // namespace

QString EtfFlowsWindow::flowText(double millions)
{
    // The limit is tested before rounding, so -999.6 prints as "-1000M" while -1000 prints as
    // "-1.00B".
    if (std::abs(millions) < 1000.0)
        return QString::asprintf("%+.0fM", millions);
    return QString::asprintf("%+.2fB", millions / 1000.0);
}

EtfFlowsWindow::EtfFlowsWindow(EngineHandle* engine, QWidget* parent)
    : RankedRowsPanelOf(kEtfFlowsSpec, {"rows", &readEtfFlowRow, &etfFlowRank}, engine, parent)
{
}

void EtfFlowsWindow::paintContent(QPainter& painter, const QRect& rect)
{
    // A negative result means there is no table to draw; otherwise it is the height at which the
    // header ends, and the rows start below it.
    const int hb = paintTableFrame(painter, rect, kEtfFlowsTitle, kEtfFlowsUnavailable, kEtfFlowsAwaiting);
    if (hb < 0)
        return;
    const UiPalette& palette = uiPalette();
    const int width = rect.width();
    const int height = rect.height();

    // 466 is the sum of kEtfFlowsWidths, 446, plus a 10-pixel margin on both sides. A changed
    // column width must be carried over here, or the last column no longer ends at the right
    // margin. At the minimum width of 780 the name column gets 314.
    const int nameWidth = width - 466;
    std::array<int, 7> columnLeft{};
    columnLeft[0] = 10;
    columnLeft[1] = 10 + nameWidth;
    for (std::size_t c = 1; c < kEtfFlowsWidths.size(); ++c)
        columnLeft[c + 1] = columnLeft[c] + kEtfFlowsWidths[c - 1];
    // Number column i starts at columnLeft[i + 1], because slot 0 is the name. The 3 pixels taken
    // off keep right-aligned text clear of the next column.
    auto numberBox = [&](std::size_t column, int y, int h) {
        return QRect(columnLeft[column + 1], y, kEtfFlowsWidths[column] - 3, h);
    };
    // Starting at 1.0 keeps the bar division away from zero when the flows are all 0. It also
    // keeps tiny flows small: a largest flow of 0.4 fills 40% of its cell.
    double scale = 1.0;
    for (const FlowRow& row : rows_)
        scale = std::max(scale, std::abs(row.flow5d));

    const int right = Qt::AlignRight | Qt::AlignVCenter;
    const QFont columnFont = dense::painterFont(painter, 7.5, 700);
    const QFont rowFont = dense::painterFont(painter, 8.5, 400);
    // The muted band covers flows that flowText rounds to zero, so 0.4 prints as "+0M" without a
    // gain colour.
    auto flowColour = [&](double v) { return v > 0.5 ? palette.positive : v < -0.5 ? palette.negative : palette.textMuted; };
    int y = hb + 4;
    int k = 0;
    for (const bool inflows : {true, false}) {
        std::vector<const FlowRow*> section;
        for (const FlowRow& row : rows_) {
            // A 5-day flow of exactly 0 fails this test for inflows and is therefore listed in the
            // second section.
            if ((row.flow5d > 0.0) == inflows)
                section.push_back(&row);
        }
        // Inflows are laid out first and take the height they need; the outflow section is left
        // out if its band and one row no longer fit above the footer.
        if (section.empty() || y + kEtfFlowsBand + kEtfFlowsRow > height - kEtfFlowsFooter)
            continue;
        dense::drawSectionHeader(painter, 10, y, width - 20, inflows ? QStringLiteral("INFLOWS") : QStringLiteral("OUTFLOWS"),
                                 kEtfFlowsBand);
        y += kEtfFlowsBand;
        painter.setFont(columnFont);
        painter.setPen(palette.accentPressed);
        drawText(painter, QRect(10, y, nameWidth, kEtfFlowsColumnLine), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("ETF"));
        const QString labels[] = {QStringLiteral("1D"),  QStringLiteral("5D"),   QStringLiteral("30D"),
                                  QStringLiteral("AUM"), QStringLiteral("Last"), QStringLiteral("Δ%")};
        for (std::size_t c = 0; c < kEtfFlowsWidths.size(); ++c)
            drawText(painter, numberBox(c, y, kEtfFlowsColumnLine), right, labels[c]);
        y += kEtfFlowsColumnLine;
        painter.setFont(rowFont);
        for (const FlowRow* row : section) {
            if (y + kEtfFlowsRow > height - kEtfFlowsFooter)
                break;
            // k is not reset between the sections, so the row index handed to the background runs
            // on from inflows to outflows.
            dense::paintRowBackground(painter, QRect(10, y, width - 20, kEtfFlowsRow), k++, 0.0, 0);
            painter.setPen(palette.textPrimary);
            const QString name = QStringLiteral("%1  %2").arg(row->symbol, row->displayName);
            // A fund's name as its issuer gives it.
            drawDataText(painter, QRect(10, y, nameWidth - 4, kEtfFlowsRow), Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(name, Qt::ElideRight, nameWidth - 6));
            painter.setPen(flowColour(row->flow1d));
            drawText(painter, numberBox(0, y, kEtfFlowsRow), right, flowText(row->flow1d));
            const QColor fiveDay = row->flow5d >= 0.0 ? palette.positive : palette.negative;
            // The bar goes down before the figure, which is printed over it in the same column.
            // With a largest flow of 1000, a flow of -250 fills a quarter.
            dense::fillBarFraction(painter, QRect(columnLeft[2], y, kEtfFlowsWidths[1], kEtfFlowsRow).adjusted(2, 2, -2, -2),
                                   std::abs(row->flow5d) / scale, fiveDay);
            painter.setPen(fiveDay);
            drawText(painter, numberBox(1, y, kEtfFlowsRow), right, flowText(row->flow5d));
            painter.setPen(flowColour(row->flow30d));
            drawText(painter, numberBox(2, y, kEtfFlowsRow), right, flowText(row->flow30d));
            painter.setPen(palette.textMuted);
            // The assets are in millions and the formatter is given dollars: 2500 becomes 2.5e9.
            drawText(painter, numberBox(3, y, kEtfFlowsRow), right, dense::formatMoney(row->aum * 1e6));
            painter.setPen(palette.textPrimary);
            drawText(painter, numberBox(4, y, kEtfFlowsRow), right, QString::asprintf("%.2f", row->lastPrice));
            painter.setPen(row->changePct >= 0.0 ? palette.positive : palette.negative);
            drawText(painter, numberBox(5, y, kEtfFlowsRow), right, QString::asprintf("%+.2f%%", row->changePct));
            y += kEtfFlowsRow;
        }
        y += kEtfFlowsGap;
    }

    dense::drawLegendFooter(painter, rect, QString::fromUtf8(kEtfFlowsCaption),
                            {{QStringLiteral("inflow"), palette.positive}, {QStringLiteral("outflow"), palette.negative}});
}

} // namespace veltrane
