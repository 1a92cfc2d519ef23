/*
 * Shows a company beside others in its peer group as a fixed-width table, with a median row
 * between the company and its peers. takeAnswer flattens the JSON answer into one list of rows in
 * display order, and painting walks that list from the top until the space above the footer runs
 * out. Figures are optionals throughout, so a missing one is drawn as a dash and never as zero.
 * When there are no rows, the notice chosen from the answer's state replaces the table.
 */
#include "panels/fundamentals/PeerComparisonWindow.h"

#include "ui/PaintedText.h"
#include "ui/PanelFont.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QPainter>

#include <cmath>

namespace veltrane {

namespace {

// The values are positional, so they must follow the member order of CompanyPanelSpec.
const CompanyPanelSpec kPeerSpec{"/api/panels/peer-comparison", 9000, "", "", " \u2014 ", 900'000, "", false, true,
                                 false, "limit=10"};

constexpr char kPeerCommand[] = "view.panel.peerComparison";
constexpr char kPeerFooter[] =
    "As-filed SEC annuals - peers by the filer's own SIC code - a dash is a figure the filing did not carry";
constexpr char kPeerDash[] = "-";
// Sum of the widths in kPeerColumns: 70+190+92+78+82+84+40+56 = 692. It also sets the width of the
// row bands, so change it together with the columns.
constexpr int kPeerTableWidth = 692;
constexpr int kPeerRowHeight = 18;

struct PeerNotice {
    const char* state;
    const char* text;
};

// A state not listed here leaves the notice empty, and an empty table then shows the general
// waiting text.
constexpr PeerNotice kPeerNotices[] = {
    {"no_such_symbol", "No SEC filer matches this symbol."},
    {"no_fundamentals", "No scored annual filing for this company yet."},
    {"awaiting_feed", "The fundamentals table has not been built."},
    {"stale", "The fundamentals table is stale."},
    {"no_peers", "No other filer shares this company's SIC code."},
};

struct PeerColumn {
    const char* label;
    int width;
    Qt::Alignment alignment;
};

// paintRow repeats these positions as plain numbers, counted from x = 8: Revenue starts at
// 8+70+190 = 268 and ends at 360, and its cell runs from 268 to 356, leaving 4 pixels of padding.
// A changed width here means moving that cell and those to its right.
constexpr PeerColumn kPeerColumns[] = {
    {"Symbol", 70, Qt::AlignLeft},      {"Company", 190, Qt::AlignLeft}, {"Revenue", 92, Qt::AlignRight},
    {"Gross %", 78, Qt::AlignRight},    {"Growth %", 82, Qt::AlignRight}, {"Cash conv", 84, Qt::AlignRight},
    {"F", 40, Qt::AlignRight},          {"Z", 56, Qt::AlignRight},
};

// Gives a value only for a finite JSON number. Without the type test, a null or absent key would
// read as 0 and be shown as a real figure.
std::optional<double> peerFigure(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

PeerRow readPeerRow(const QJsonObject& object, bool subject)
{
    PeerRow row;
    row.symbol = companyText(object, "symbol");
    row.name = companyText(object, "name");
    row.isSubject = subject;
    row.financial = object.value(QLatin1String("financial")).toBool(false);
    row.revenue = peerFigure(object, "revenue");
    row.gross_margin = peerFigure(object, "gross_margin");
    row.rev_growth = peerFigure(object, "rev_growth");
    row.cash_conversion = peerFigure(object, "cash_conversion");
    row.f_score = peerFigure(object, "f_score");
    row.z_double_prime = peerFigure(object, "z_double_prime");
    return row;
}

// Medians are nested one level deeper than row figures, as medians[metric]["value"], and use other
// key names: "grossMargin" here, "gross_margin" in a row.
std::optional<double> medianValue(const QJsonObject& medians, const char* metric)
{
    return peerFigure(medians.value(QLatin1String(metric)).toObject(), "value");
}

} // namespace

// The unit is picked by magnitude while the sign stays with the number: -2.5e9 gives "-2.5B" and
// 1.234e12 gives "1.23T". Below a million the number is written out whole.
QString formatPeerRevenue(double revenue)
{
    const double a = std::abs(revenue);
    if (a >= 1e12)
        return QStringLiteral("%1T").arg(QString::number(revenue / 1e12, 'f', 2));
    if (a >= 1e9)
        return QStringLiteral("%1B").arg(QString::number(revenue / 1e9, 'f', 1));
    if (a >= 1e6)
        return QStringLiteral("%1M").arg(QString::number(revenue / 1e6, 'f', 1));
    return QString::number(revenue, 'f', 0);
}

PeerComparisonWindow::PeerComparisonWindow(EngineHandle* engineHandle, SymbolBus* symbolBus, QWidget* parent)
    : CompanyPanelFrame(kPeerSpec, engineHandle, symbolBus, parent)
{
    setMinimumSize(560, 220);
}

PeerComparisonWindow::~PeerComparisonWindow() = default;

// Normalises typed text, so " abc " becomes "ABC", then takes the ordinary symbol-change path.
void PeerComparisonWindow::setSymbol(const QString& text)
{
    onSymbolChanged(text.trimmed().toUpper());
}

// Clears everything takeAnswer fills, so nothing of the old symbol stays on display.
void PeerComparisonWindow::dropBusData()
{
    rows.clear();
    peerBasis.clear();
    notice.clear();
}

// Appends the subject, then the median, then the peers in the order received; that is also the
// order on screen. It returns true even without rows, since an answer that carries only a state
// still supplies the notice to show.
bool PeerComparisonWindow::takeAnswer(const QJsonObject& answer)
{
    rows.clear();
    notice.clear();
    peerBasis = companyText(answer, "peer_basis");
    const QString state = companyText(answer, "data_state");
    for (const PeerNotice& entry : kPeerNotices)
        if (state == QLatin1String(entry.state))
            notice = translate(QString::fromLatin1(entry.text));
    const QJsonObject subject = answer.value(QLatin1String("subject")).toObject();
    if (!subject.isEmpty())
        rows.append(readPeerRow(subject, true));
    const QJsonObject medians = answer.value(QLatin1String("medians")).toObject();
    if (!medians.isEmpty()) {
        // The peer count comes from the gross margin median alone and stands for the whole row. If
        // it is absent or 0, the median row is dropped.
        const int count = companyWholeNumber(medians.value(QLatin1String("grossMargin")).toObject(), "n", 0);
        // Revenue is never set for the median, so that cell shows a dash.
        PeerRow median;
        median.isMedian = true;
        median.symbol = translate(QStringLiteral("MEDIAN"));
        median.name = peerMedianText(count);
        median.gross_margin = medianValue(medians, "grossMargin");
        median.rev_growth = medianValue(medians, "revGrowth");
        median.cash_conversion = medianValue(medians, "cashConv");
        median.f_score = medianValue(medians, "f");
        median.z_double_prime = medianValue(medians, "zpp");
        if (count > 0)
            rows.append(median);
    }
    for (const QJsonValue& peer : answer.value(QLatin1String("peers")).toArray())
        rows.append(readPeerRow(peer.toObject(), false));
    return true;
}

void PeerComparisonWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(rect, palette.panelBackground);
    const dense::ColoredText pill = busStatusPill(QDateTime::currentMSecsSinceEpoch());
    const int y0 = dense::drawPanelHeaderWithStats(painter, rect.width(), QStringLiteral("PEER COMPARISON"), symbol, {},
                                                   pill.text, pill.color, QLatin1String(kPeerCommand));
    // The notice is shown only here; once there are rows, the table is drawn without it.
    if (rows.isEmpty()) {
        drawCompanyEmptyState(painter, rect, y0,
                              notice.isEmpty() ? translate(QStringLiteral("Awaiting peer data...")) : notice);
        return;
    }
    int y = y0 + 2;
    if (!peerBasis.isEmpty()) {
        painter.setFont(panelFont(8, QFont::Normal));
        painter.setPen(palette.textDim);
        drawText(painter, QRect(10, y, rect.width() - 20, 13), Qt::AlignLeft | Qt::AlignVCenter, peerBasis);
        y += 15;
    }
    QStringList labels;
    std::vector<int> widths;
    std::vector<Qt::Alignment> alignments;
    for (const PeerColumn& column : kPeerColumns) {
        labels << QString::fromLatin1(column.label);
        widths.push_back(column.width);
        alignments.push_back(column.alignment);
    }
    y = dense::drawColumnHeaders(painter, 8, y, kPeerTableWidth, labels, widths, -1, alignments, 6, 4) + 2;
    // Keeps the bottom 18 pixels for the footer and draws whole rows only: at a height of 220 the
    // last row may start no lower than y = 184. Rows beyond that are not drawn.
    for (int i = 0; i < int(rows.size()) && y + kPeerRowHeight <= rect.height() - 18; ++i) {
        paintRow(painter, rows[i], y, i);
        y += kPeerRowHeight;
    }
    dense::drawLegendFooter(painter, rect, translate(QString::fromLatin1(kPeerFooter)), {}, true);
}

// The subject gets a translucent accent band and the median a raised one; the others get the
// shared row background, which is passed the index in the full list, subject and median included.
void PeerComparisonWindow::paintRow(QPainter& painter, const PeerRow& row, int y, int index)
{
    const UiPalette& palette = uiPalette();
    const QRect band(8, y - 1, kPeerTableWidth, kPeerRowHeight);
    if (row.isSubject) {
        QColor fill = palette.accent;
        fill.setAlpha(40);
        painter.fillRect(band, fill);
    } else if (row.isMedian) {
        painter.fillRect(band, palette.raisedBackground);
    } else {
        dense::paintRowBackground(painter, band, index, 0.0, 0);
    }
    const QFont font = panelFont(9, row.isSubject || row.isMedian ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(row.isMedian ? palette.textMuted : palette.textPrimary);
    drawText(painter, QRect(14, y, 64, kPeerRowHeight), Qt::AlignLeft | Qt::AlignVCenter, row.symbol);
    painter.setPen(row.isMedian ? palette.textDim : palette.textMuted);
    // Elided with the same font that draws it, as the bold rows run wider than the plain ones.
    drawText(painter, QRect(84, y, 180, kPeerRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(row.name, Qt::ElideRight, 178));

    // Right-aligns one figure between two x positions. A missing value gets the dim colour
    // whatever colour was passed, so callers need not handle that case.
    const auto cell = [&](int left, int right, const std::optional<double>& value, QString (*format)(double),
                          const QColor& colour) {
        const QRect box(left, y, right - left, kPeerRowHeight);
        painter.setPen(value ? colour : palette.textDim);
        drawText(painter, box, Qt::AlignRight | Qt::AlignVCenter, value ? format(*value) : QString::fromLatin1(kPeerDash));
    };
    // Appends the sign without scaling, so values must already be in percent: 41.27 gives "41.3%".
    const auto percent = [](double v) { return QStringLiteral("%1%").arg(QString::number(v, 'f', 1)); };
    const auto twoPlaces = [](double v) { return QString::number(v, 'f', 2); };
    const auto whole = [](double v) { return QString::number(v, 'f', 0); };
    cell(268, 356, row.revenue, &formatPeerRevenue, palette.textPrimary);
    cell(360, 434, row.gross_margin, percent, palette.textPrimary);
    // Zero growth takes the positive colour; only values below zero are negative.
    cell(438, 516, row.rev_growth, percent,
         row.rev_growth && *row.rev_growth < 0 ? palette.negative : palette.positive);
    cell(520, 600, row.cash_conversion, twoPlaces, palette.textPrimary);
    cell(604, 640, row.f_score, whole, palette.textPrimary);
    // Rows flagged financial show a dash here even when the answer supplied a value.
    cell(644, 696, row.financial ? std::nullopt : row.z_double_prime, twoPlaces, palette.textPrimary);
}

// Passes both the singular and the plural wording along with the count, so the choice between them
// is left to translateCount.
QString peerMedianText(int peers)
{
    return translateCount(QStringLiteral("of %1 peer"), QStringLiteral("of %1 peers"), peers);
}

} // namespace veltrane
