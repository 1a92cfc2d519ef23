/*
 * Turns backend rows of raw share counts into short interest as a percentage of float and days to
 * cover, then paints them as a fixed-width table. The base class is given two free functions, one
 * that fills a row from its JSON object and one that yields its ranking figure, and holds the
 * resulting rows_. takeAnswerFields builds the two footer texts from the answer's summary, and
 * paintContent reads those texts together with rows_ and frame_.status. Painting computes no
 * ratios, so a new derived figure belongs in the row reader.
 */
#include "panels/sectors/ShortInterestWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QJsonObject>
#include <QPainter>

namespace veltrane {

namespace {

constexpr int kShortInterestRowHeight = 26;
// Spans x 10 to 670, which is where the last column (580 + 90) ends, so a change to the columns
// has to be carried over here.
constexpr int kShortInterestTableWidth = 660;
constexpr char kShortInterestTitle[] = "SHORT INTEREST — SQUEEZE RISK";
constexpr char kShortInterestAwaiting[] = "Awaiting short-interest data…";
constexpr char kShortInterestFooter[] = "Top float-short: %1  ·  Top days-to-cover: %2";

// A key that is missing, null or not a number, including a number sent as text, reads as 0.0,
// which the ratios below treat as "not known".
double shortInterestNumber(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toDouble(0.0);
}

// Derives both ratios instead of reading them. With 20,000,000 shares short, a float of 80,000,000
// and a daily volume of 4,000,000, the row gets 25.0 percent of float and 5.0 days to cover. A
// zero or negative divisor gives 0.0, so no infinity or NaN reaches the ranking or the cells. The
// symbol is not read here.
void readShortInterestRow(const QJsonObject& object, ShortInterestRow& row)
{
    row.sharesShort = shortInterestNumber(object, "shares_short");
    const double floatShares = shortInterestNumber(object, "float_shares");
    const double volume = shortInterestNumber(object, "avg_daily_volume");
    row.lastPrice = shortInterestNumber(object, "last_price");
    row.change = shortInterestNumber(object, "change_pct");
    row.shortPctFloat = floatShares > 0.0 ? row.sharesShort / floatShares * 100.0 : 0.0;
    row.daysToCover = volume > 0.0 ? row.sharesShort / volume : 0.0;
}

double shortInterestRank(const ShortInterestRow& row)
{
    return row.shortPctFloat;
}

const RankedRowsSpec kShortInterestSpec{.path = "/api/panels/short-interest",
                                        .timeoutMs = 9000,
                                        .refreshMs = 60000,
                                        .fetchOnlyWhileShown = true,
                                        .minimumSize = {640, 280}};

} // namespace

ShortInterestWindow::ShortInterestWindow(EngineHandle* engine, QWidget* parent)
    : RankedRowsPanelOf(kShortInterestSpec, {"rows", &readShortInterestRow, &shortInterestRank}, engine, parent)
{
}

// The summary's percentage arrives as a fraction, so 0.253 becomes "25.3%", whereas the rows' own
// share of float is already in percent. Both values go through one arg() call, which substitutes
// them in a single pass, so a percent sign inside a symbol is not taken for a placeholder. Without
// a summary object the symbols are empty and the figures 0.0.
void ShortInterestWindow::takeAnswerFields(const QJsonObject& root)
{
    const QJsonObject summary = root.value(QLatin1String("summary")).toObject();
    topFloatShort_ = QStringLiteral("%1 %2%")
                         .arg(summary.value(QLatin1String("top_float_short_symbol")).toString(),
                              QString::number(shortInterestNumber(summary, "top_float_short_pct") * 100.0, 'f', 1));
    topDaysToCover_ = QStringLiteral("%1 %2d")
                          .arg(summary.value(QLatin1String("top_dtc_symbol")).toString(),
                               QString::number(shortInterestNumber(summary, "top_dtc_days"), 'f', 1));
}

// Header and table are placed from the origin and take just their extent from rect, so rect is
// expected to start at 0, 0.
void ShortInterestWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.panelBackground);
    const int width = rect.width();
    const int height = rect.height();

    painter.fillRect(QRect(0, 0, width, 32), palette.raisedBackground);
    QFont title = dense::painterFont(painter, 10, 700);
    title.setLetterSpacing(QFont::PercentageSpacing, 108);
    painter.setFont(title);
    painter.setPen(palette.accent);
    drawText(painter, QRect(10, 0, width - 20, 32), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QString::fromUtf8(kShortInterestTitle)));
    painter.setFont(dense::painterFont(painter, 9, 400));
    const QString& status = frame_.status;
    painter.setPen(status == QLatin1String(kFrameLive) ? palette.statusOk : palette.textMuted);
    drawText(painter, QRect(0, 0, width - 12, 32), Qt::AlignRight | Qt::AlignVCenter, translateDashPair(status));

    if (rows_.empty()) {
        painter.setPen(palette.textMuted);
        painter.setFont(dense::painterFont(painter, 10, 400));
        // An offline status is shown as it stands because its text goes on after the prefix; other
        // states get the waiting text.
        drawText(painter, rect, Qt::AlignCenter,
                         status.startsWith(QLatin1String(kFrameOffline)) ? status
                                                                      : translateUtf8(kShortInterestAwaiting));
        return;
    }

    painter.setFont(dense::painterFont(painter, 9, 700));
    painter.setPen(palette.textMuted);
    // The x positions and widths of these headings are repeated by the cells in the row loop, so
    // the two sets must change together.
    drawText(painter, QRect(16, 36, 110, 22), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("Symbol")));
    drawText(painter, QRect(120, 36, 130, 22), Qt::AlignCenter, translate(QStringLiteral("Short% Float")));
    drawText(painter, QRect(250, 36, 130, 22), Qt::AlignCenter, translate(QStringLiteral("Days-to-Cover")));
    drawText(painter, QRect(380, 36, 110, 22), Qt::AlignCenter, translate(QStringLiteral("Shorts")));
    drawText(painter, QRect(490, 36, 90, 22), Qt::AlignCenter, translate(QStringLiteral("Last")));
    drawText(painter, QRect(580, 36, 90, 22), Qt::AlignCenter, QStringLiteral("Δ%"));
    painter.setPen(palette.hairline);
    painter.drawLine(10, 58, 10 + kShortInterestTableWidth, 58);

    const QFont regular = dense::painterFont(painter, 10, 400);
    const QFont bold = dense::painterFont(painter, 10, 700);
    const int rh = kShortInterestRowHeight;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const int y = 64 + rh * static_cast<int>(i);
        // A row is 26 high, so one starting at height - 48 ends at height - 22, exactly where the
        // footer begins. At a height of 280 the limit is 232: the seventh row starts at 220 and is
        // drawn, the eighth would start at 246 and is not.
        if (y > height - 48)
            break;
        const Row& row = rows_[i];
        if (i % 2 == 0)
            painter.fillRect(QRect(10, y - 2, kShortInterestTableWidth, rh), palette.alternateRow);
        painter.setFont(regular);
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(16, y, 104, rh), Qt::AlignLeft | Qt::AlignVCenter, row.symbol);
        const bool squeezed = row.shortPctFloat >= 20.0;
        painter.setFont(squeezed ? bold : regular);
        // The higher threshold is tested first: 25.0 is bold and negative, 12.0 takes the accent,
        // 9.9 stays plain.
        painter.setPen(squeezed                     ? palette.negative
                       : row.shortPctFloat >= 10.0 ? palette.accent
                                                   : palette.textPrimary);
        drawText(painter, QRect(120, y, 130, rh), Qt::AlignCenter, QString::asprintf("%.1f%%", row.shortPctFloat));
        painter.setFont(regular);
        painter.setPen(row.daysToCover >= 5.0 ? palette.accent : palette.textPrimary);
        drawText(painter, QRect(250, y, 130, rh), Qt::AlignCenter, QString::asprintf("%.1f", row.daysToCover));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(380, y, 110, rh), Qt::AlignCenter, QString::asprintf("%.1fM", row.sharesShort / 1e6));
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(490, y, 90, rh), Qt::AlignCenter, QString::asprintf("%.2f", row.lastPrice));
        // The change is a fraction, so the neutral band is 0.1 percent either way: 0.0125 prints
        // "+1.25%" in the positive colour, while 0.0005 prints "+0.05%" muted.
        painter.setPen(row.change > 0.001 ? palette.positive : row.change < -0.001 ? palette.negative : palette.textMuted);
        drawText(painter, QRect(580, y, 90, rh), Qt::AlignCenter, QString::asprintf("%+.2f%%", row.change * 100.0));
    }

    painter.setFont(dense::painterFont(painter, 9, 400));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(10, height - 22, width - 20, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QString::fromUtf8(kShortInterestFooter)).arg(topFloatShort_, topDaysToCover_));
}

} // namespace veltrane
