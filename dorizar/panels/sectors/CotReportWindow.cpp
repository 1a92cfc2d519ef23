/*
 * Fills a weekly futures positioning table from a polled answer and paints it. The base panel gets
 * the fetch settings, an entry reader and a ranking function, and holds the resulting rows_;
 * takeAnswerFields takes the report date from the same answer. setSymbol reduces the linked symbol
 * to a futures root, which changes neither the request nor the ranking: painting lifts the
 * matching row to the top and highlights it. That reordering is done on pointers, so rows_ keeps
 * its order.
 */
#include "panels/sectors/CotReportWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kCotRowHeight = 20;
// The columns run from x = 10 to 565, the last one starting at 450 with a width of 115. This width
// has to change together with the column offsets in paintContent.
constexpr int kCotTableWidth = 555;
constexpr char kCotTitle[] = "COT — MANAGED MONEY";
constexpr char kCotUnavailable[] = "COT data unavailable: %1";
constexpr char kCotAwaiting[] = "Awaiting Commitments of Traders weekly report…";
constexpr char kCotCaption[] = "COT · %1 · %Rank = 5y percentile (heat = low→crowded)";
// Delivery month codes of futures contracts, January (F) to December (Z).
constexpr char kCotMonthLetters[] = "FGHJKMNQUVXZ";

// Signed, rounded to whole thousands: 12345 gives "+12K", and zero gives "+0K".
QString cotThousands(double value)
{
    return QString::asprintf("%+.0fK", value / 1000.0);
}

// A missing or non-numeric field becomes 0, so an incomplete entry is still painted, with zeros in
// its gaps. The symbol isn't read here, though painting and link matching depend on it.
void readCotEntry(const QJsonObject& object, CotEntry& entry)
{
    entry.managed_money_net = object.value(QLatin1String("managed_money_net")).toDouble(0.0);
    entry.managed_money_net_change_wow = object.value(QLatin1String("managed_money_net_change_wow")).toDouble(0.0);
    entry.managed_money_net_pct_rank = object.value(QLatin1String("managed_money_net_pct_rank")).toDouble(0.0);
    entry.open_interest = object.value(QLatin1String("open_interest")).toDouble(0.0);
    entry.producer_net = object.value(QLatin1String("producer_net")).toDouble(0.0);
}

double cotRank(const CotEntry& entry)
{
    return entry.managed_money_net_pct_rank;
}

// Times are in milliseconds: 9 s for a reply, and a new request every 5 minutes.
const RankedRowsSpec kCotSpec{.path = "/api/panels/cot-report",
                              .timeoutMs = 9000,
                              .refreshMs = 300000,
                              .fetchOnlyWhileShown = false,
                              .minimumSize = {640, 240}};

} // namespace

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const QHash<QString, QString>& CotReportWindow::microRoots()
{
    static const QHash<QString, QString> roots{{QStringLiteral("MES"), QStringLiteral("ES")},
                                               {QStringLiteral("MNQ"), QStringLiteral("NQ")},
                                               {QStringLiteral("MYM"), QStringLiteral("YM")},
                                               {QStringLiteral("M2K"), QStringLiteral("RTY")},
                                               {QStringLiteral("MGC"), QStringLiteral("GC")},
                                               {QStringLiteral("MCL"), QStringLiteral("CL")}};
    return roots;
}

// Cuts a contract suffix of one month letter and one or two year digits, then maps micros. "MESZ5"
// is cut to "MES" and gives "ES"; "ESZ25" first fails at "25", because '2' is no month letter,
// then matches "Z25" and gives "ES". Empty input comes back empty.
QString CotReportWindow::reportRoot(const QString& symbol)
{
    QString root = symbol.trimmed().toUpper();
    // n is where the suffix would start. Stopping at 1 keeps at least one character of root, and
    // starting two from the end guarantees a digit for all_of, which would be true for an empty
    // range. A bare "ES" never enters the loop.
    for (qsizetype n = root.size() - 2; n >= 1; --n) {
        const qsizetype tail = root.size() - n;
        if (tail < 2 || tail > 3)
            continue;
        const bool monthCode = QLatin1String(kCotMonthLetters).contains(root.at(n));
        const bool digits = std::all_of(root.cbegin() + n + 1, root.cend(), [](QChar c) { return c.isDigit(); });
        if (monthCode && digits) {
            root.truncate(n);
            break;
        }
    }
    // "M2K" gets here whole, since '2' is no month letter, and maps to "RTY". A root that isn't in
    // the table is returned as it is.
    return microRoots().value(root, root);
}

CotReportWindow::CotReportWindow(EngineHandle* engine, QWidget* parent)
    : RankedRowsPanelOf(kCotSpec, {"entries", &readCotEntry, &cotRank}, engine, parent)
{
}

// Roots are compared, not symbols: going from "MESZ5" to "ESH6" leaves "ES" in place and causes no
// repaint.
void CotReportWindow::setSymbol(const QString& symbol)
{
    const QString root = reportRoot(symbol);
    if (root == linkedRoot_)
        return;
    linkedRoot_ = root;
    markContentDirty();
}

// Every good reply names its own week, on its first entry with a symbol: a date kept from
// the first reply would label later weeks' rows wrongly.
void CotReportWindow::takeAnswerFields(const QJsonObject& root)
{
    // The member is assigned even when no date was found, so an undated answer clears the old date
    // and the footer shows a dash. The search ends at the first entry with a symbol, whether or
    // not that entry has a date.
    QString date;
    for (const QJsonValue& element : root.value(QLatin1String("entries")).toArray()) {
        const QJsonObject object = element.toObject();
        if (!object.value(QLatin1String("symbol")).toString().isEmpty()) {
            date = object.value(QLatin1String("report_date")).toString();
            break;
        }
    }
    reportDate_ = date;
}

void CotReportWindow::paintContent(QPainter& painter, const QRect& rect)
{
    // A negative result means there is no table to draw. Otherwise l is the y from which the
    // column headers and rows are laid out.
    const int l = paintTableFrame(painter, rect, kCotTitle, kCotUnavailable, kCotAwaiting);
    if (l < 0)
        return;
    const UiPalette& palette = uiPalette();
    const int height = rect.height();

    const int right = Qt::AlignRight | Qt::AlignVCenter;
    painter.setFont(dense::painterFont(painter, 8.5, 700));
    painter.setPen(palette.accent);
    drawText(painter, QRect(10, l + 4, 70, 19), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("Symbol")));
    drawText(painter, QRect(80, l + 4, 110, 19), right, translate(QStringLiteral("MM Net")));
    drawText(painter, QRect(190, l + 4, 90, 19), right, translate(QStringLiteral("ΔWoW")));
    drawText(painter, QRect(280, l + 4, 75, 19), right, translate(QStringLiteral("%Rank")));
    drawText(painter, QRect(355, l + 4, 95, 19), right, QStringLiteral("OI"));
    drawText(painter, QRect(450, l + 4, 115, 19), right, translate(QStringLiteral("Producer Net")));
    painter.setPen(palette.hairline);
    painter.drawLine(10, l + 23, 10 + kCotTableWidth, l + 23);

    // Net bars share one scale from zero to the largest absolute net, so longs and shorts compare
    // by length. Open interest runs from the smallest to the largest figure instead, and entries
    // without a positive one are left out: the reader's 0 for a missing field would pull the low
    // end down.
    double netScale = 0.0;
    double oiLow = 0.0;
    double oiHigh = 0.0;
    bool anyOi = false;
    for (const Entry& entry : rows_) {
        netScale = std::max(netScale, std::abs(entry.managed_money_net));
        if (entry.open_interest > 0.0) {
            oiLow = anyOi ? std::min(oiLow, entry.open_interest) : entry.open_interest;
            oiHigh = anyOi ? std::max(oiHigh, entry.open_interest) : entry.open_interest;
            anyOi = true;
        }
    }
    // With a single distinct figure, or none, both ends coincide and the bar fraction would divide
    // by zero. Widened by 1, a lone value gets (v - v) / 1 = 0.
    if (oiHigh <= oiLow)
        oiHigh = oiLow + 1.0;

    std::vector<const Entry*> order;
    order.reserve(rows_.size());
    const Entry* linked = nullptr;
    for (const Entry& entry : rows_) {
        // Only the first match is lifted; a further entry with the same symbol keeps its ranked
        // place. The test for an empty root keeps an unlinked panel from matching an entry without
        // a symbol.
        if (!linked && !linkedRoot_.isEmpty() && entry.symbol.compare(linkedRoot_, Qt::CaseInsensitive) == 0)
            linked = &entry;
        else
            order.push_back(&entry);
    }
    if (linked)
        order.insert(order.begin(), linked);

    const QFont regular = dense::painterFont(painter, 9, 400);
    const QFont bold = dense::painterFont(painter, 9, 700);
    const QFont small = dense::painterFont(painter, 8.5, 400);
    int y = l + 27;
    // The bottom 17 pixels belong to the footer, and a row that wouldn't fit whole above them is
    // dropped. Being first, the linked row is the last to go in a short panel.
    for (std::size_t k = 0; k < order.size() && y + kCotRowHeight <= height - 17; ++k, y += kCotRowHeight) {
        const Entry& e = *order[k];
        const QRect row(10, y, kCotTableWidth, kCotRowHeight);
        dense::paintRowBackground(painter, row, static_cast<int>(k), 0.0, 0);
        // Compared by address, so a second entry with the same symbol isn't highlighted.
        const bool isLinked = &e == linked;
        if (isLinked) {
            // Painted after the row background and before the text and bars, which would otherwise
            // be covered. The symbol starts at 14 instead of 10 to clear the 2-pixel strip.
            painter.fillRect(row, palette.raisedBackground);
            painter.fillRect(QRect(10, y, 2, kCotRowHeight), palette.accent);
        }
        painter.setFont(isLinked ? bold : regular);
        painter.setPen(isLinked ? palette.accent : palette.textPrimary);
        drawText(painter, QRect(isLinked ? 14 : 10, y, 70, kCotRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         e.symbol.left(8));

        const QColor net = e.managed_money_net >= 0.0 ? palette.positive : palette.negative;
        const QRect netCell(80, y, 110, kCotRowHeight);
        dense::fillBarFraction(painter, netCell.adjusted(2, 2, -2, -2),
                               netScale > 0.0 ? std::abs(e.managed_money_net) / netScale : 0.0, net);
        painter.setFont(bold);
        painter.setPen(net);
        drawText(painter, netCell.adjusted(0, 0, -3, 0), right, cotThousands(e.managed_money_net));

        painter.setFont(e.managed_money_net_change_wow != 0.0 ? bold : regular);
        painter.setPen(e.managed_money_net_change_wow >= 0.0 ? palette.positive : palette.negative);
        drawText(painter, QRect(190, y, 87, kCotRowHeight), right, cotThousands(e.managed_money_net_change_wow));

        const double rank = e.managed_money_net_pct_rank;
        const QRect rankCell(280, y, 75, kCotRowHeight);
        dense::fillHeatCell(painter, rankCell, rank / 100.0);
        // Bold marks both ends of the five-year range, the limits 20 and 80 included.
        painter.setFont(rank >= 80.0 || rank <= 20.0 ? bold : regular);
        painter.setPen(palette.textPrimary);
        drawText(painter, rankCell, Qt::AlignCenter, QString::asprintf("%.0f", rank));

        const QRect oiCell(355, y, 95, kCotRowHeight);
        // With figures from 100K to 500K, 300K fills half the cell and the lowest entry gets an
        // empty bar.
        if (e.open_interest > 0.0)
            dense::fillBarFraction(painter, oiCell.adjusted(2, 2, -2, -2),
                                   std::clamp((e.open_interest - oiLow) / (oiHigh - oiLow), 0.0, 1.0), palette.textMuted);
        painter.setFont(small);
        painter.setPen(palette.textMuted);
        drawText(painter, oiCell.adjusted(0, 0, -3, 0), right, dense::formatCount(e.open_interest));

        painter.setFont(bold);
        painter.setPen(e.producer_net >= 0.0 ? palette.positive : palette.negative);
        drawText(painter, QRect(450, y, 112, kCotRowHeight), right, cotThousands(e.producer_net));
    }

    // "%Rank" survives arg(), which replaces only a percent sign followed by a number.
    QString caption = translate(QString::fromUtf8(kCotCaption))
                          .arg(reportDate_.isEmpty() ? QString::fromUtf8("—") : reportDate_);
    if (linked)
        caption += QStringLiteral(" · ") + translate(QStringLiteral("linked %1")).arg(linked->symbol);
    dense::drawLegendFooter(painter, rect, caption,
                            {{translate(QStringLiteral("MM long")), palette.positive},
                             {translate(QStringLiteral("MM short")), palette.negative}},
                            true);
}

} // namespace veltrane
