/*
 * Keeps a sorted list of upcoming earnings reports and paints it as a filterable table. readAnswer
 * parses and sorts the feed's entries into rows_, paintContent picks the ones that pass the chosen
 * filter into visibleRows_, and a press is turned back into a row with the geometry that painting
 * stored. A separate tick timer renews the countdown to the next report and asks for a repaint.
 * The filter box is a real child widget at the top, so everything painted starts below its height.
 */
#include "panels/news/EarningsCalendarWindow.h"

#include "marketdata/SymbolBus.h"
#include "panels/news/FeedTable.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr char kEarningsPath[] = "/api/panels/earnings-calendar";
// 200 billion dollars, the same limit that the filter's "Mega-cap only" entry names; the two must
// change together.
constexpr double kMegaCapUsd = 2e11;
constexpr char kFilterBarStyle[] =
    "QLabel{color:#a0a5aa;font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;font-size:8pt;}"
    "QComboBox{background:#0a0a0c;color:#a0a5aa;border:1px solid #1a1a1e;border-radius:0;font-family:'Tahoma',"
    "'Verdana','Segoe UI','Arial',sans-serif;font-size:8pt;padding:1px 4px;}"
    "QComboBox:hover{border:1px solid #ff6b35;}"
    "QComboBox QAbstractItemView{background:#0a0a0c;color:#d0d0d0;selection-background-color:#1a1a1e;}";

// A missing or non-numeric value becomes 0, which the table later treats as no estimate.
double finiteOrZero(const QJsonValue& value)
{
    const double number = value.toDouble(0);
    return std::isfinite(number) ? number : 0;
}

// Both ends count, so today and the day seven days ahead pass; reported rows and rows with an
// unknown day do not.
bool inNextSevenDays(const EarningsRow& row)
{
    return row.daysKnown && row.daysToReport >= 0 && row.daysToReport <= 7;
}

} // namespace

// Turns one feed entry into a row, with today passed in so that the day count does not depend on
// the clock. A row returned with an empty symbol means the entry is unusable, and readAnswer drops
// it.
EarningsRow parseEarningsEntry(const QJsonObject& entry, const QDate& today)
{
    EarningsRow row;
    row.symbol = entry.value(QLatin1String("symbol")).toString();
    if (row.symbol.isEmpty())
        return row;
    const QDate day = QDate::fromString(entry.value(QLatin1String("report_date")).toString(), QStringLiteral("yyyy-MM-dd"));
    // The start of the day in local time, so the instant carries the date but no hour of the
    // report.
    if (day.isValid())
        row.reportInstantMs = day.startOfDay().toMSecsSinceEpoch();
    const QJsonValue days = entry.value(QLatin1String("days_to_report"));
    // The feed's own count is preferred. The limit of a million keeps the conversion to int in
    // range, and a count beyond it is treated as absent.
    if (days.isDouble() && std::isfinite(days.toDouble()) && std::abs(days.toDouble()) < 1e6) {
        // toInt takes whole numbers and otherwise returns its fallback, so 3 stays 3 and 2.7 is
        // cut to 2.
        row.daysToReport = days.toInt(int(days.toDouble()));
    } else if (day.isValid()) {
        // Without the count the report day says how far off it is; a guessed 0 would read "TODAY".
        row.daysToReport = int(today.daysTo(day));
    } else {
        // With neither a count nor a readable date the row is kept but marked, which sends it to
        // the end of the list and out of the seven-day filter.
        row.daysKnown = false;
    }
    const QString timing = entry.value(QLatin1String("time_of_day")).toString();
    // Two spellings are accepted for each timing and must match exactly; any other text sets
    // neither flag and shows a dash.
    row.beforeOpen = timing == QLatin1String("BMO") || timing == QLatin1String("BEFOREOPEN");
    row.afterClose = timing == QLatin1String("AMC") || timing == QLatin1String("AFTERCLOSE");
    row.timingLabel = row.beforeOpen  ? QStringLiteral("BMO")
                      : row.afterClose ? QStringLiteral("AMC")
                                       : QStringLiteral("—");
    row.epsEstimate = finiteOrZero(entry.value(QLatin1String("eps_estimate")));
    row.revenueEstimate = finiteOrZero(entry.value(QLatin1String("revenue_estimate")));
    row.marketCap = finiteOrZero(entry.value(QLatin1String("market_cap_usd")));
    row.megaCap = row.marketCap >= kMegaCapUsd;
    return row;
}

// The numbers are positions in the filter box, so they must follow the order in which
// buildFilterBar adds its entries. Index 0, and -1 when nothing is selected, let every row
// through.
bool earningsRowPasses(const EarningsRow& row, int filterIndex)
{
    switch (filterIndex) {
    case 1: return row.megaCap;
    case 2: return inNextSevenDays(row);
    case 3: return row.beforeOpen;
    case 4: return row.afterClose;
    default: return true;
    }
}

// Takes the first row whose day starts after now, so it relies on the rows being sorted soonest
// first. A report dated today is passed over, as its day has already begun.
QString earningsNextText(const std::vector<EarningsRow>& rows, std::int64_t nowMs)
{
    for (const EarningsRow& row : rows) {
        if (row.reportInstantMs > nowMs) {
            const std::int64_t delta = row.reportInstantMs - nowMs;
            // Whole days, then the hours left over: 183600000 ms gives 2 days and 3 hours. All
            // three values go in with one arg call, so a percent sign in a symbol is not taken for
            // a placeholder.
            return QStringLiteral("%1 · %2d %3h").arg(row.symbol, QString::number(delta / 86400000),
                                                      QString::number((delta / 3600000) % 24));
        }
    }
    return {};
}

// The day count decides first, so a past or present report gets a word and only later ones get a
// date.
QString earningsDateText(const EarningsRow& row)
{
    if (row.daysKnown && row.daysToReport < 0)
        return translate(QStringLiteral("reported"));
    if (row.daysKnown && row.daysToReport == 0)
        return translate(QStringLiteral("TODAY"));
    // A day that did not parse is unknown, not the first day of the epoch.
    if (row.reportInstantMs == 0)
        return QStringLiteral("—");
    return localizedDateTime(QDateTime::fromMSecsSinceEpoch(row.reportInstantMs), QStringLiteral("ddd MMM d"));
}

EarningsCalendarWindow::EarningsCalendarWindow(SymbolBus* symbolBus, QWidget* parent)
    : PolledPanel(nullptr,
                  {QString::fromLatin1(kEarningsPath), kRefetchIntervalMs, PanelGeneration::First,
                   FailureWording::EmDash,
                   Hidden::Waits, kFeedTransferTimeoutMs},
                  parent),
      symbolBus_(symbolBus)
{
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    buildFilterBar();

    // Runs apart from the feed's polling, so the countdown moves on between answers. The timer is
    // a child of the panel and is destroyed with it.
    tickTimer_ = new QTimer(this);
    connect(tickTimer_, &QTimer::timeout, this, &EarningsCalendarWindow::onTick);
    tickTimer_->start(kTickIntervalMs);
}

EarningsCalendarWindow::~EarningsCalendarWindow() = default;

void EarningsCalendarWindow::buildFilterBar()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(this);
    // paintContent shifts its header down by this same constant, so the bar covers no painted
    // content.
    bar->setFixedHeight(kFilterBarHeight);
    bar->setStyleSheet(QString::fromUtf8(kFilterBarStyle));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(6);
    row->addWidget(new QLabel(QStringLiteral("FILTER"), bar));
    filterBox_ = new QComboBox(bar);
    // The order of these entries is what earningsRowPasses switches on; a new entry needs a
    // matching case there.
    for (const char* item : {"All", "Mega-cap only (≥$200B)", "Next 7 days", "Pre-market (BMO)", "After-hours (AMC)"})
        filterBox_->addItem(translate(QString::fromUtf8(item)));
    row->addWidget(filterBox_);
    row->addStretch();
    layout->addWidget(bar);
    auto* body = new QWidget(this);
    body->setAttribute(Qt::WA_TransparentForMouseEvents);  // presses on the table reach the panel
    layout->addWidget(body, 1);
    // Connected after the entries are added, since adding the first one already changes the
    // current index.
    connect(filterBox_, &QComboBox::currentIndexChanged, this, &EarningsCalendarWindow::onFilterChanged);
}

void EarningsCalendarWindow::onTick()
{
    nextText_ = rows_.empty() ? QString() : earningsNextText(rows_, QDateTime::currentMSecsSinceEpoch());
    markContentDirty();
}

void EarningsCalendarWindow::onFilterChanged()
{
    // Nothing is filtered here: the next paint rebuilds visibleRows_ from the box's current index.
    markContentDirty();
}

bool EarningsCalendarWindow::readAnswer(const QJsonObject& answer)
{
    // Read once, so all entries of an answer are measured from the same day even if midnight
    // passes meanwhile.
    const QDate today = QDate::currentDate();
    std::vector<EarningsRow> rows;
    for (const QJsonValue& element : answer.value(QLatin1String("entries")).toArray()) {
        EarningsRow row = parseEarningsEntry(element.toObject(), today);
        if (!row.symbol.isEmpty())
            rows.push_back(std::move(row));
    }
    // Rows whose day is unknown go last.
    std::sort(rows.begin(), rows.end(), [](const EarningsRow& a, const EarningsRow& b) {
        // Comparing the flag first keeps the day count of an unknown row from being weighed
        // against a real one. Rows with equal counts come out in no fixed order, as std::sort is
        // not stable.
        if (a.daysKnown != b.daysKnown)
            return a.daysKnown;
        return a.daysToReport < b.daysToReport;
    });
    rows_ = std::move(rows);
    return !rows_.empty();
}

void EarningsCalendarWindow::mousePressEvent(QMouseEvent* event)
{
    // The row height is set by the first painted table; until then there are no rows to hit and
    // the division below would be by zero.
    if (event->button() != Qt::LeftButton || rowHeight_ <= 0)
        return;
    const int y = int(event->position().y());
    // Needed before the division, which rounds towards zero and would turn a press just above the
    // table into row 0.
    if (y < firstRowTop_)
        return;
    const int index = (y - firstRowTop_) / rowHeight_;
    if (index < drawnRows_ && index < int(visibleRows_.size()) && symbolBus_)
        symbolBus_->setSymbol(rows_[size_t(visibleRows_[size_t(index)])].symbol);
}

void EarningsCalendarWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    const int h = rect.height();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(rect, palette.appBackground);

    QColor statusColor = palette.textMuted;
    // The live status must match exactly, while the other two are matched by their first word, so
    // text after that word does not change the colour.
    if (frame_.status == QLatin1String(kFrameLive))
        statusColor = palette.statusOk;
    else if (frame_.status.startsWith(QLatin1String("OFFLINE")))
        statusColor = palette.negative;
    else if (frame_.status.startsWith(QLatin1String("STALE")))
        statusColor = palette.accent;

    std::vector<dense::HeaderStat> stats;
    if (!rows_.empty()) {
        // Counts over all loaded rows, so the figure stays the same whichever filter is chosen.
        const int thisWeek = int(std::count_if(rows_.begin(), rows_.end(), inNextSevenDays));
        stats.push_back({translate(QStringLiteral("THIS WK")), dense::formatCount(thisWeek),
                         thisWeek >= 1 ? palette.magenta : QColor()});
        stats.push_back({QStringLiteral("NEXT"), nextText_, palette.magenta});
    }
    // The header helper draws from the top, so the painter is moved below the filter bar for this
    // call. Its result does not include that shift, which is why the bar's height is added to
    // headerBottom.
    painter.save();
    painter.translate(0, kFilterBarHeight);
    const int headerBottom = kFilterBarHeight + dense::drawPanelHeaderWithStats(painter, w, QStringLiteral("Earnings Calendar"),
                                                                                {}, stats, frame_.status, statusColor);
    painter.restore();

    if (rows_.empty()) {
        const QString text = frame_.status.startsWith(QLatin1String("OFFLINE"))
                                 ? QStringLiteral("Couldn't reach the earnings feed")
                                 : QStringLiteral("Awaiting earnings data…");
        dense::drawEmptyState(painter, QRect(0, headerBottom, w, h - headerBottom), text);
        return;
    }

    const int tableWidth = w - 20;
    const int filter = filterBox_->currentIndex();
    // Holds indices into rows_ and not copies, in the same sorted order. A filter that nothing
    // passes gives a table with heads and no rows, not the waiting message.
    visibleRows_.clear();
    for (int i = 0; i < int(rows_.size()); ++i) {
        if (earningsRowPasses(rows_[size_t(i)], filter))
            visibleRows_.push_back(i);
    }
    const int sectionBottom =
        dense::drawSectionHeader(painter, 10, headerBottom + 8, tableWidth, QStringLiteral("UPCOMING EARNINGS"), 15);

    struct Column {
        const char* label;
        int x;
        int width;
        Qt::Alignment align;
    };
    // The last column takes the remaining width: a panel of 500 has a table width of 480, so the
    // column is 138 wide and ends at 484, inside the row's right edge at 490.
    const Column columns[] = {
        {"DATE", 14, 84, Qt::AlignLeft},   {"SYM", 106, 56, Qt::AlignLeft},  {"WHEN", 166, 44, Qt::AlignHCenter},
        {"EPS", 210, 58, Qt::AlignRight},  {"REV", 274, 66, Qt::AlignRight}, {"MKT CAP", 346, tableWidth - 342, Qt::AlignRight},
    };
    painter.setFont(uiFont(7, false));
    painter.setPen(palette.textDim);
    for (const Column& column : columns)
        drawText(painter, QRect(column.x, sectionBottom + 2, column.width, 12), column.align | Qt::AlignVCenter,
                         translate(QLatin1String(column.label)));

    // The first row's top, the row height and the number of drawn rows are members because
    // mousePressEvent uses them to find the pressed row.
    firstRowTop_ = sectionBottom + 15;
    rowHeight_ = kRowHeight;
    drawnRows_ = 0;
    const auto cell = [&](int column, int top) {
        return QRect(columns[column].x, top, columns[column].width, kRowHeight);
    };
    const auto align = [&](int column) { return columns[column].align | Qt::AlignVCenter; };
    for (const int index : visibleRows_) {
        const int top = firstRowTop_ + kRowHeight * drawnRows_;
        // No row starts within the bottom 35 pixels, which are left to the footer and the gap
        // above it.
        if (top > h - 35)
            break;
        const EarningsRow& row = rows_[size_t(index)];
        dense::paintRowBackground(painter, QRect(10, top, tableWidth, kRowHeight), drawnRows_, 0, 0);

        painter.setFont(uiFont(8, row.daysKnown && row.daysToReport == 0));
        painter.setPen(row.daysKnown && row.daysToReport < 0 ? palette.textDim : palette.magenta);
        drawText(painter, cell(0, top), align(0), earningsDateText(row));

        painter.setFont(uiFont(8, row.megaCap));
        painter.setPen(row.megaCap ? palette.accent : palette.textPrimary);
        drawText(painter, cell(1, top), align(1), row.symbol);

        const bool timed = row.beforeOpen || row.afterClose;
        painter.setFont(uiFont(7, timed));
        painter.setPen(timed ? palette.magenta : palette.textDim);
        drawText(painter, cell(2, top), align(2), row.timingLabel);

        painter.setFont(uiFont(8, false));
        // Only zero means no estimate here, so an expected loss such as -0.25 is shown; revenue
        // and market cap need a value above zero.
        painter.setPen(row.epsEstimate != 0 ? palette.textPrimary : palette.textDim);
        drawText(painter, cell(3, top), align(3),
                         row.epsEstimate != 0 ? QString::number(row.epsEstimate, 'f', 2) : QStringLiteral("—"));

        painter.setPen(palette.textMuted);
        drawText(painter, cell(4, top), align(4),
                         row.revenueEstimate > 0 ? dense::formatMoney(row.revenueEstimate) : QStringLiteral("—"));

        painter.setFont(uiFont(8, row.megaCap));
        painter.setPen(row.megaCap ? palette.accent : palette.textSecondary);
        drawText(painter, cell(5, top), align(5), row.marketCap > 0 ? dense::formatMoney(row.marketCap) : QStringLiteral("—"));
        // Raised after the row is painted, so it serves as the next row's position and stripe, and
        // at the end as the count of rows on screen.
        ++drawnRows_;
    }

    dense::drawLegendFooter(painter, rect,
                            QStringLiteral("BMO before open · AMC after close · orange = mega-cap · click row → set workspace"),
                            {{QStringLiteral("date/timing"), palette.magenta}, {QStringLiteral("mega-cap"), palette.accent}});
}

} // namespace veltrane
