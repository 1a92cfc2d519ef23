/*
 * Turns the Form 4 answer for a symbol into a table, a 30-day summary and a list of chart marks.
 * readSymbolAnswer parses the JSON into transactions_ and summary_ and tells whether there is a
 * row to show; answerTaken builds the marks from those same rows, so it has to run afterwards.
 * Painting changes none of this state: paintContent draws the header figures, then either hands
 * over to paintTable or shows a centred notice when there is no data. The base class gets the
 * request path and the texts in the constructor.
 */
#include "panels/ownership/InsiderActivityWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "panels/framework/PanelJson.h"
#include "panels/ownership/EquityPanelFeed.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr char kInsiderPath[] = "/api/panels/insider-activity";
constexpr char kInsiderTitle[] = "INSIDER ACTIVITY";
constexpr char kInsiderCommandId[] = "view.panel.insiderActivity";
constexpr char kInsiderNoData[] = "NO FORM-4 DATA";
constexpr char kInsiderNotice[] = "No recent Form-4 activity for %1";
constexpr int kInsiderRowHeight = 23;

// width and headerAlign lay out the headers and the accent band, while cellX and cellWidth place
// the row texts on their own, so the two sets have to be changed together.
struct InsiderColumn {
    const char* label;
    int width;
    Qt::Alignment headerAlign;
    int cellX;
    int cellWidth;
    Qt::Alignment cellAlign;
};

// The widths add up to 740, the table width paintTable uses, counted from x = 10. Shares thus
// starts at 10 + 195 + 92 + 82 = 379, its cellX. Right-aligned cells are 4 pixels narrower than
// their column (96 of 100). paintTable picks columns by index, so the order matters as well.
constexpr InsiderColumn kInsiderColumns[] = {
    {"Insider", 195, Qt::AlignLeft, 16, 189, Qt::AlignLeft},
    {"Role", 92, Qt::AlignHCenter, 205, 92, Qt::AlignHCenter},
    {"Type", 82, Qt::AlignHCenter, 297, 82, Qt::AlignHCenter},
    {"Shares", 100, Qt::AlignRight, 379, 96, Qt::AlignRight},
    {"% Stake", 72, Qt::AlignRight, 479, 68, Qt::AlignRight},
    {"Value", 105, Qt::AlignRight, 551, 101, Qt::AlignRight},
    {"Date", 94, Qt::AlignRight, 656, 90, Qt::AlignRight},
};
// Index into kInsiderColumns of the column that gets the accent; it has to follow when columns are
// moved.
constexpr int kInsiderDateColumn = 6;

// Starts from the painter's current font, so the family is kept and a bold weight left by an
// earlier step is reset.
QFont pointFont(const QPainter& painter, double points)
{
    QFont font = painter.font();
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

InsiderActivityWindow::InsiderActivityWindow(EngineHandle* engine, QWidget* parent)
    : EquitySymbolPanel(engine, {.path = kInsiderPath, .noData = kInsiderNoData, .notice = kInsiderNotice}, parent)
{
    setMinimumSize(740, 320);
}

QString InsiderActivityWindow::insiderTypeLabel(const QString& txType)
{
    static const std::pair<const char*, const char*> kTypes[] = {
        {"OPENMARKETBUY", "Buy"}, {"OPENMARKETSELL", "Sell"}, {"GRANT", "Grant"},
        {"OPTIONEXERCISE", "Exercise"}, {"GIFT", "Gift"},
    };
    return codeLabel(kTypes, txType, QStringLiteral("Other"));
}

// An unknown code is its own fallback here, whereas insiderTypeLabel falls back to "Other".
QString InsiderActivityWindow::insiderRoleLabel(const QString& relationship)
{
    static const std::pair<const char*, const char*> kRoles[] = {
        {"TENPCT", "10% Owner"}, {"OFFICER", "Officer"}, {"DIRECTOR", "Director"},
    };
    return codeLabel(kRoles, relationship, relationship);
}

// Adds the plus by hand, as number() writes only a minus: 12.34 gives "+12.3%", 150.4 gives
// "+150%" and 0 gives "0.0%". The decimal is chosen before rounding, so 99.96 reads "+100.0%".
QString InsiderActivityWindow::formatStakePct(double percent)
{
    const QString sign = percent > 0 ? QStringLiteral("+") : QString();
    return sign + QString::number(percent, 'f', std::abs(percent) >= 100.0 ? 0 : 1) + QLatin1Char('%');
}

bool InsiderActivityWindow::isSale(const QString& txType)
{
    // The feed's own word for a sale is OPENMARKETSELL; short codes ("S", "sell") count too.
    return txType == QLatin1String("OPENMARKETSELL") || txType.compare(QLatin1String("sell"), Qt::CaseInsensitive) == 0 ||
           txType.startsWith(QLatin1Char('S'), Qt::CaseInsensitive);
}

// Replaces both the rows and the summary on every call and returns whether at least one row was
// kept. A missing "events" or "summary" reads as empty, so it leads to no rows or default figures
// rather than to an error.
bool InsiderActivityWindow::readSymbolAnswer(const QJsonObject& root)
{
    std::vector<Transaction> rows;
    const QJsonArray events = root.value(QLatin1String("events")).toArray();
    rows.reserve(std::size_t(events.size()));
    for (const QJsonValue& element : events) {
        const QJsonObject object = element.toObject();
        Transaction row;
        row.insiderName = panelJsonText(object, "insider_name");
        if (row.insiderName.isEmpty())
            continue;
        row.relationship = panelJsonText(object, "relationship");
        row.txType = panelJsonText(object, "tx_type");
        // Kept as text, because the sort below compares strings: for ISO dates that is calendar
        // order, and an empty date goes last.
        row.txDate = panelJsonText(object, "tx_date");
        row.shares = panelJsonNumber(object, "shares");
        // The flag tells a missing figure from a real zero; paintTable shows a dash for the first
        // and a number for the second. The same goes for hasPct.
        row.hasValue = panelJsonHasNumber(object, "value_usd");
        row.valueUsd = panelJsonNumber(object, "value_usd");
        row.hasPct = panelJsonHasNumber(object, "pct_change_holding");
        row.pctChangeHolding = panelJsonNumber(object, "pct_change_holding");
        rows.push_back(std::move(row));
    }
    // Newest first; equal dates come in no fixed order.
    std::sort(rows.begin(), rows.end(), [](const Transaction& a, const Transaction& b) { return a.txDate > b.txDate; });
    transactions_ = std::move(rows);

    const QJsonObject summary = root.value(QLatin1String("summary")).toObject();
    summary_.buyCount30d = panelJsonCount(summary, "buy_count_30d");
    summary_.sellCount30d = panelJsonCount(summary, "sell_count_30d");
    summary_.uniqueBuyers30d = panelJsonCount(summary, "unique_buyers_30d");
    summary_.uniqueSellers30d = panelJsonCount(summary, "unique_sellers_30d");
    summary_.buyValue30d = panelJsonNumber(summary, "buy_value_30d");
    summary_.sellValue30d = panelJsonNumber(summary, "sell_value_30d");

    return !transactions_.empty();
}

// Marks carry the row order, newest first. Rows whose date doesn't parse stay in the table but get
// no mark, and the signal goes out even when the list ends up empty.
void InsiderActivityWindow::answerTaken()
{
    InsiderMarks marks;
    for (const Transaction& row : transactions_) {
        const QDate day = QDate::fromString(row.txDate, Qt::ISODate);
        if (day.isValid())
            marks.append({QDateTime(day, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch(), isSale(row.txType) ? 1 : 0});
    }
    emit insiderMarksReady(symbol(), marks);
}

void InsiderActivityWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.panelBackground);

    std::vector<dense::StatCell> stats;
    if (hasData()) {
        const Summary& s = summary_;
        // A sum of zero or less becomes an empty text instead of a zero amount.
        const auto money = [](double value) { return value > 0 ? dense::formatMoney(value) : QString(); };
        stats.push_back({QStringLiteral("BUYERS"), QString::number(s.uniqueBuyers30d), palette.positive});
        stats.push_back({QStringLiteral("SELLERS"), QString::number(s.uniqueSellers30d), palette.negative});
        stats.push_back({QStringLiteral("BOUGHT"), money(s.buyValue30d), palette.positive});
        stats.push_back({QStringLiteral("SOLD"), money(s.sellValue30d), palette.negative});
        // NET needs at least one side above zero. The amount is shown without its sign and the
        // colour carries the direction: 2M bought against 5M sold reads as 3M in the negative
        // colour.
        if (s.buyValue30d > 0 || s.sellValue30d > 0) {
            const double net = s.buyValue30d - s.sellValue30d;
            stats.push_back({QStringLiteral("NET"), dense::formatMoney(std::abs(net)),
                             net >= 0 ? palette.positive : palette.negative});
        }
    }
    const QColor statusColour = status() == QLatin1String(dense::kStatusLive) ? palette.statusOk : palette.textMuted;
    const int headerBottom = dense::drawPanelHeaderWithStats(painter, rect.width(), QString::fromLatin1(kInsiderTitle),
                                                             symbol(), stats, status(), statusColour,
                                                             QString::fromLatin1(kInsiderCommandId));
    if (hasData()) {
        paintTable(painter, headerBottom, rect);
        return;
    }
    painter.save();
    painter.setFont(pointFont(painter, 10.0));
    painter.setPen(palette.textMuted);
    drawText(painter, rect, Qt::AlignCenter, emptyNotice());
    painter.restore();
}

void InsiderActivityWindow::paintTable(QPainter& painter, int top, const QRect& rect) const
{
    const UiPalette& palette = uiPalette();
    QStringList labels;
    std::vector<int> widths;
    std::vector<Qt::Alignment> alignments;
    for (const InsiderColumn& column : kInsiderColumns) {
        labels.append(QString::fromLatin1(column.label));
        widths.push_back(column.width);
        alignments.push_back(column.headerAlign);
    }
    const int headersBottom =
        dense::drawColumnHeaders(painter, 10, top + 6, 740, labels, widths, kInsiderDateColumn, alignments, 6, 4);

    painter.save();
    painter.setFont(pointFont(painter, 9.5));
    const int firstTop = headersBottom + 4;
    int drawn = 0;
    for (const Transaction& row : transactions_) {
        // A row is drawn while y <= height - 43, so its 23 pixels end at height - 20 at the
        // latest, just above the footer text that starts at height - 18. Older transactions that
        // don't fit are left out.
        const int y = firstTop + drawn * kInsiderRowHeight;
        if (y > rect.height() - 43)
            break;
        if (drawn % 2 == 0)
            painter.fillRect(QRect(10, y - 2, 740, kInsiderRowHeight), palette.alternateRow);
        // Takes its place from cellX and cellWidth, not from the widths given to the header
        // helper.
        const auto cell = [&painter, y](int column, const QString& text, const QColor& colour) {
            const InsiderColumn& c = kInsiderColumns[column];
            painter.setPen(colour);
            drawText(painter, QRect(c.cellX, y, c.cellWidth, kInsiderRowHeight), int(c.cellAlign | Qt::AlignVCenter),
                             text);
        };
        cell(0, row.insiderName, palette.textPrimary);
        cell(1, insiderRoleLabel(row.relationship), palette.textMuted);
        // Colour follows the two open-market codes alone; grants, exercises and gifts stay muted.
        const QColor typeColour = row.txType == QLatin1String("OPENMARKETBUY")    ? palette.positive
                                  : row.txType == QLatin1String("OPENMARKETSELL") ? palette.negative
                                                                                  : palette.textMuted;
        cell(2, insiderTypeLabel(row.txType), typeColour);
        // The plus is added for counts above zero; zero has no sign but still takes the positive
        // colour.
        cell(3, (row.shares > 0 ? QStringLiteral("+") : QString()) + dense::formatCount(row.shares),
             row.shares >= 0 ? palette.positive : palette.negative);
        if (row.hasPct)
            cell(4, formatStakePct(row.pctChangeHolding), row.pctChangeHolding >= 0 ? palette.positive : palette.negative);
        else
            cell(4, QStringLiteral("—"), palette.textMuted);
        cell(5, row.hasValue ? dense::formatMoney(row.valueUsd) : QStringLiteral("—"), palette.textPrimary);
        cell(6, row.txDate.isEmpty() ? QStringLiteral("—") : row.txDate, palette.textMuted);
        ++drawn;
    }
    // Comes after the loop because its height depends on how many rows were drawn: 10 rows make
    // 230 pixels. It starts 2 pixels above the first row's text box, level with the row shading.
    dense::fillAccentBand(painter, 10, firstTop - 2, 740, widths, kInsiderDateColumn, kInsiderRowHeight * drawn);

    painter.setFont(pointFont(painter, 8.5));
    painter.setPen(palette.textMuted);
    // These counts come from the summary, so they need not match the rows listed above. The
    // numbers are filled in after translation, which keeps the text a fixed key.
    drawText(painter, QRect(10, rect.height() - 18, rect.width() - 20, 14), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QStringLiteral("Form 4 · %1 buy / %2 sell filings in the 30d open-market window · "
                                              "% Stake = the transaction against that insider's holding before it"))
                         .arg(QString::number(summary_.buyCount30d), QString::number(summary_.sellCount30d)));
    painter.restore();
}

} // namespace veltrane
