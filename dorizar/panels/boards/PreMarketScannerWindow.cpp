/*
 * Polls the market-movers document, turns its rows into tagged records sorted by gap size, and
 * paints them as a table under a filter box. readAnswer replaces the stored rows, while each paint
 * rebuilds the list of indices that pass the filter and records where the table rows start.
 * mousePressEvent turns a press into a row from that recorded geometry and sends the symbol to the
 * symbol bus, so nothing can be picked before a table has been painted. A filter change asks for a
 * repaint and works on the rows already held.
 */
#include "panels/boards/PreMarketScannerWindow.h"

#include "marketdata/SymbolBus.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr char kMoversPath[] = "/api/panels/market-movers";
// Both the fixed height of the filter widget and the offset of the header painted below it; if the
// two differed, the bar would cover the header or leave a gap.
constexpr int kFilterBarHeight = 28;
// Gaps are fractions, so 0.02 is 2 %. The filter labels spell out this threshold and the RVOL one
// as plain text and have to change with them.
constexpr double kGapRule = 0.02;
constexpr double kUnusualRvol = 3;
// The columns start at x 10 and end at 522 + 90 = 612, which makes 602.
constexpr int kMoversTableWidth = 602;

constexpr char kFilterBarStyle[] =
    "QLabel{color:#a0a5aa;font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;font-size:8pt;}"
    "QComboBox{background:#0a0a0c;color:#f0f0f0;border:1px solid #1a1a1e;border-radius:0;"
    "font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;font-size:8pt;padding:1px 6px;}"
    "QComboBox:hover{border:1px solid #ff6b35;}"
    "QComboBox::drop-down{border:0;width:14px;}"
    "QComboBox QAbstractItemView{background:#0a0a0c;color:#d0d0d0;selection-background-color:#1a1a1e;"
    "border:1px solid #1a1a1e;}";

struct MoverColumn {
    int x;
    int width;
    const char* label;
};

// Each x is the previous x plus the previous width, as in 94 + 76 = 170, so changing one width
// shifts the columns after it. paintContent picks columns by their position in this array.
constexpr MoverColumn kMoverColumns[] = {
    {10, 84, "Ticker"}, {94, 76, "Last"},  {170, 110, "Gap %"}, {280, 76, "Chg %"},
    {356, 96, "Volume"}, {452, 70, "RVOL"}, {522, 90, "Tag"},
};

// A missing or non-numeric key reads as 0, and so does a value that is not finite. That keeps NaN
// out of the gaps, which the sort in readAnswer could not order consistently.
double moverNumber(const QJsonObject& item, const char* key)
{
    const double value = item.value(QLatin1String(key)).toDouble();
    return std::isfinite(value) ? value : 0.0;
}

QString moverPercent(double fraction)
{
    return QString::asprintf("%+.2f%%", fraction * 100.0);
}

QColor moverSignColour(double value)
{
    return value >= 0 ? uiPalette().positive : uiPalette().negative;
}

// Compares the untranslated tag. "52W Lo", "Gap Dn" and "Loser" match no test and fall through to
// the negative colour, as would a new tag not added here.
QColor moverTagColour(const QString& tag)
{
    const UiPalette& palette = uiPalette();
    if (tag.startsWith(QLatin1String("52W Hi")) || tag == QLatin1String("Gap Up") || tag == QLatin1String("Gainer"))
        return palette.positive;
    if (tag == QLatin1String("Unusual"))
        return palette.accent;
    return palette.negative;
}

} // namespace

// The order decides: a row at its 52-week high with a gap of -0.03 is "52W Hi", not "Gap Dn". Both
// limits are inclusive, and a change of exactly 0 counts as "Gainer".
QString moverTag(const MoverRow& row)
{
    if (row.at52wHigh)
        return QStringLiteral("52W Hi");
    if (row.at52wLow)
        return QStringLiteral("52W Lo");
    if (row.gap >= kGapRule)
        return QStringLiteral("Gap Up");
    if (row.gap <= -kGapRule)
        return QStringLiteral("Gap Dn");
    if (row.rvol >= kUnusualRvol)
        return QStringLiteral("Unusual");
    return row.change >= 0 ? QStringLiteral("Gainer") : QStringLiteral("Loser");
}

// Tests the numbers, not the tag, so a row tagged "52W Hi" with a gap of 0.03 still passes filter
// 1. The default also takes in -1, the index of a combo box without a selection.
bool moverPassesFilter(const MoverRow& row, int filterIndex)
{
    switch (filterIndex) {
    case 1:
        return row.gap >= kGapRule;
    case 2:
        return row.gap <= -kGapRule;
    case 3:
        return row.rvol >= kUnusualRvol;
    case 4:
        return row.at52wHigh;
    default:
        return true;
    }
}

PreMarketScannerWindow::PreMarketScannerWindow(SymbolBus* symbolBus, QWidget* parent)
    : PolledPanel(nullptr, {kMoversPath, kRefreshSeconds * 1000, PanelGeneration::First,
                            FailureWording::EmDash, Hidden::AsksOnceThenWaits},
                  parent)
    , symbolBus_(symbolBus)
{
    // Any JSON object is an answer here, yet the panel opens on "Loading…".
    frame_.status = QString::fromUtf8(kFrameLoading);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // Qt no longer clears the background before a paint, so paintContent has to fill its whole
    // rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    buildFilterBar();
}

PreMarketScannerWindow::~PreMarketScannerWindow() = default;

void PreMarketScannerWindow::buildFilterBar()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setFixedHeight(kFilterBarHeight);
    bar->setStyleSheet(QLatin1String(kFilterBarStyle));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(6);
    row->addWidget(new QLabel(QStringLiteral("FILTER"), bar));
    filterBox_ = new QComboBox(bar);
    filterBox_->setFixedWidth(180);
    // The position of each item is the filterIndex that moverPassesFilter switches on, so the two
    // must keep the same order.
    for (const char* item : {"All movers", "Gappers Up (≥+2%)", "Gappers Down (≤-2%)", "Unusual Volume (RVOL≥3)",
                             "52W Highs"})
        filterBox_->addItem(translate(QString::fromUtf8(item)));
    row->addWidget(filterBox_);
    row->addStretch();
    layout->addWidget(bar);
    // The painted table shows through this one; its presses reach the panel.
    auto* body = new QWidget(this);
    body->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(body, 1);
    // Connected after the items are in, because adding the first item to an empty combo box
    // already changes its current index.
    connect(filterBox_, &QComboBox::currentIndexChanged, this, &PreMarketScannerWindow::onFilterChanged);
}

void PreMarketScannerWindow::onFilterChanged()
{
    markContentDirty();
}

// Builds the new rows aside and then swaps them in whole, so nothing of the previous answer
// remains. Entries without a symbol are skipped, and the result is false when no row is left.
bool PreMarketScannerWindow::readAnswer(const QJsonObject& answer)
{
    std::vector<MoverRow> rows;
    for (const QJsonValue& value : answer.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject item = value.toObject();
        MoverRow row;
        row.symbol = item.value(QStringLiteral("symbol")).toString();
        if (row.symbol.isEmpty())
            continue;
        row.lastPrice = moverNumber(item, "last_price");
        row.change = moverNumber(item, "change_pct");
        row.gap = moverNumber(item, "gap_pct");
        row.volume = moverNumber(item, "volume");
        row.rvol = moverNumber(item, "rvol");
        row.at52wHigh = item.value(QStringLiteral("hit_52w_hi")).toBool();
        row.at52wLow = item.value(QStringLiteral("hit_52w_lo")).toBool();
        // Has to follow the fields above, since the tag is derived from the gap, RVOL, change and
        // 52-week flags.
        row.tag = moverTag(row);
        rows.push_back(std::move(row));
    }
    // Largest gap first whatever its sign: 0.03, -0.07, 0.01 becomes -0.07, 0.03, 0.01. Rows with
    // equal gaps may come out in any order.
    std::sort(rows.begin(), rows.end(),
              [](const MoverRow& a, const MoverRow& b) { return std::abs(a.gap) > std::abs(b.gap); });
    rows_ = std::move(rows);
    return !rows_.empty();
}

void PreMarketScannerWindow::afterAnswer()
{
    if (!frame_.hasData)
        frame_.status = QStringLiteral("NO MOVERS");
}

void PreMarketScannerWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.panelBackground);
    const QColor statusColour = isLive() ? palette.statusOk : palette.textMuted;

    const int filter = filterBox_ ? filterBox_->currentIndex() : 0;
    // Holds indices into rows_, not copies, and keeps their gap order.
    visibleRows_.clear();
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (moverPassesFilter(rows_[i], filter))
            visibleRows_.push_back(int(i));
    }
    // Strict comparisons keep the earlier row on a tie, which is the one with the larger gap. With
    // one visible row both pointers name it; with none both stay null and their stats are drawn
    // blank.
    const MoverRow* top = nullptr;
    const MoverRow* bottom = nullptr;
    for (const int index : visibleRows_) {
        const MoverRow& row = rows_[size_t(index)];
        if (!top || row.change > top->change)
            top = &row;
        if (!bottom || row.change < bottom->change)
            bottom = &row;
    }

    std::vector<dense::HeaderStat> stats;
    if (!rows_.empty()) {
        const auto mover = [](const MoverRow* row) {
            return row ? QStringLiteral("%1 %2").arg(row->symbol, moverPercent(row->change)) : QString();
        };
        stats.push_back({QStringLiteral("MOVERS"), QString::number(visibleRows_.size()), QColor()});
        stats.push_back({QStringLiteral("TOP"), mover(top), top ? moverSignColour(top->change) : QColor()});
        stats.push_back({QStringLiteral("BOTTOM"), mover(bottom), bottom ? moverSignColour(bottom->change) : QColor()});
    }
    // The header is drawn from y 0, so the painter is moved below the filter bar. The returned
    // bottom is in the moved coordinates, hence the bar height added back to it.
    painter.save();
    painter.translate(0, kFilterBarHeight);
    const int headerBottom = dense::drawPanelHeaderWithStats(painter, rect.width(), QStringLiteral("PRE-MARKET SCANNER"),
                                                             QString(), stats, frame_.status, statusColour) +
                             kFilterBarHeight;
    painter.restore();

    // Tests all rows, not the filtered ones: a filter that lets nothing through still gets the
    // table head. Clearing drawnRows_ keeps presses from picking rows of an earlier paint.
    if (rows_.empty()) {
        drawnRows_ = 0;
        dense::drawEmptyState(painter, QRect(0, headerBottom, rect.width(), rect.height() - headerBottom),
                              frame_.status.startsWith(QLatin1String("OFFLINE")) ? frame_.status
                                                                               : QStringLiteral("Awaiting market movers..."));
        return;
    }

    const int y = dense::drawSectionHeader(painter, 10, headerBottom + 8, rect.width() - 20, QStringLiteral("MOVERS"), 15);
    const int tableWidth = std::min(rect.width() - 20, kMoversTableWidth);
    const QFont base = painter.font();
    QFont labelFont = base;
    labelFont.setPointSizeF(7.5);
    labelFont.setBold(true);
    painter.setFont(labelFont);
    painter.setPen(palette.accent);
    for (const MoverColumn& column : kMoverColumns) {
        drawText(painter, QRect(column.x, y, column.width - 4, 16),
                         (column.x == 10 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                         translateUtf8(column.label));
    }
    painter.setPen(palette.hairline);
    painter.drawLine(10, y + 16, 10 + tableWidth, y + 16);

    // Kept for mousePressEvent, which has to divide by the same top and row height as this loop.
    firstRowTop_ = y + 17;
    rowHeight_ = kRowHeight;
    QFont cellFont = base;
    cellFont.setPointSizeF(8.5);
    QFont boldFont = cellFont;
    boldFont.setBold(true);
    drawnRows_ = 0;
    for (size_t k = 0; k < visibleRows_.size(); ++k) {
        const int rowTop = firstRowTop_ + kRowHeight * int(k);
        // Stops at the first row that would run into the 17 pixels kept for the footer. With a
        // height of 460 and a first row at 100, 19 rows fit, the last ending at 442.
        if (rowTop + kRowHeight > rect.height() - 17)
            break;
        ++drawnRows_;
        const MoverRow& row = rows_[size_t(visibleRows_[k])];
        dense::paintRowBackground(painter, QRect(10, rowTop, tableWidth, kRowHeight), int(k), 0, 0);
        const auto cell = [&](int column, const QString& text, const QColor& colour, bool bold) {
            const MoverColumn& slot = kMoverColumns[column];
            painter.setFont(bold ? boldFont : cellFont);
            painter.setPen(colour);
            drawText(painter, QRect(slot.x, rowTop, slot.width - 4, kRowHeight),
                             (column == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, text);
        };
        cell(0, row.symbol, palette.accent, true);
        cell(1, QString::number(row.lastPrice, 'f', 2), palette.textPrimary, false);
        // Drawn before the text so that the figure stays readable on top. A gap of 8 % fills the
        // bar: 0.04 gives 0.5, and -0.12 is clamped to -1. The 170 and 106 repeat the Gap %
        // column's x and its width less 4.
        dense::fillSignedBar(painter, QRect(170, rowTop + 1, 106, 16), std::clamp(row.gap / 0.08, -1.0, 1.0));
        cell(2, moverPercent(row.gap), moverSignColour(row.gap), true);
        cell(3, moverPercent(row.change), moverSignColour(row.change), false);
        cell(4, dense::formatCount(row.volume), palette.textSecondary, false);
        const bool unusual = row.rvol >= kUnusualRvol;
        cell(5, QString::asprintf("%.2fx", row.rvol), unusual ? palette.accent : palette.textSecondary, unusual);
        // Translated here and not when stored, because moverTagColour compares the English text.
        cell(6, translate(row.tag), moverTagColour(row.tag), true);
    }

    dense::drawLegendFooter(
        painter, rect, QStringLiteral("Live screener - sorted by |Gap %| - RVOL >= 3x flagged - click a row to chart the symbol"),
        {{QStringLiteral("gap up"), palette.positive},
         {QStringLiteral("gap down"), palette.negative},
         {QStringLiteral("RVOL>=3"), palette.accent}});
}

void PreMarketScannerWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || rowHeight_ <= 0)
        return;
    const int y = int(event->position().y());
    // Needed because integer division rounds toward zero: a press 5 pixels above the first row
    // would give -5 / 18 = 0 and pick that row.
    if (y < firstRowTop_)
        return;
    // With the first row at 100, a press at y 140 gives 40 / 18 = 2, the third visible row, which
    // visibleRows_ maps back to rows_. The x position is not looked at, so a press beside the
    // table picks too.
    const int index = (y - firstRowTop_) / rowHeight_;
    if (index < drawnRows_ && symbolBus_)
        symbolBus_->setSymbol(rows_[size_t(visibleRows_[size_t(index)])].symbol);
}

} // namespace veltrane
