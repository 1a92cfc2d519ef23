// The GAMMA view of the Deribit options panel: the front forward and net gamma, the major
// strike chips, two count lines and the ladder of the strikes with the largest |net γ|.
#include "panels/publicfeeds/DeribitOptionsWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrane {

namespace {

const QColor kLadderGold(0xcf, 0x92, 0x2a);
constexpr char kLadderTooShort[] = "Panel too short for the ladder — make it taller";
constexpr char kLadderCaveat[] = "I read this weaker than the index ladder.";

// The texts returned here still hold %1, which paintGammaLadder() fills with the currency. Ready
// and Awaiting share the text after the switch, so a Ready ladder without rows would read as
// awaiting.
QString ladderStatusText(LadderStatus status)
{
    switch (status) {
    case LadderStatus::NoOptionRows: return QStringLiteral("No %1 option rows in the venue's reply");
    case LadderStatus::NoMarkIv: return QStringLiteral("No %1 row carries a mark IV\n(nothing to price a gamma leg with)");
    case LadderStatus::NoLiveExpiry:
        return QStringLiteral("No live %1 expiry in this book\n(all settled, or the dates would not read)");
    case LadderStatus::NoOpenInterest:
        return QStringLiteral("No %1 strike within ±30% of the front forward carries open interest\n"
                              "(nothing to hedge, so nothing to draw)");
    case LadderStatus::Ready:
    case LadderStatus::Awaiting: break;
    }
    return QStringLiteral("Awaiting %1 book…");
}

// Letter spacing goes back to 100 percent, the font's natural advance, so spacing left on the
// painter's font does not carry into the ladder's text.
QFont baseFont(const QPainter& painter, double points, int weight)
{
    QFont font = dense::painterFont(painter, points, weight);
    font.setLetterSpacing(QFont::PercentageSpacing, 100);
    return font;
}

// A level of 0 stands for "no such strike" and shows as a dash; levels above 0 are rounded to a
// whole number.
QString levelText(double level)
{
    return level > 0.0 ? QString::asprintf("%.0f", level) : QStringLiteral("—");
}

} // namespace

// The number of decimals is chosen before rounding, so 999.999 still takes the two-decimal form
// and reads $1000.00.
QString formatForwardDollars(double value)
{
    return QStringLiteral("$") + QString::asprintf(value >= 1000.0 ? "%.0f" : "%.2f", value);
}

// The sign comes from the unrounded value and the digits from its size, so -0.001 reads "−0.00"
// while 0 gets a plus. Precision falls as the size grows: 0.05 gives "+0.05", 0.5 gives "+0.5" and
// 35.4 gives "+35". From 1000 up dense::formatCount() shortens the number.
QString formatSignedCompact(double value)
{
    const QString sign = value < 0.0 ? QStringLiteral("\u2212") : QStringLiteral("+");
    const double size = std::abs(value);
    if (size >= 1000.0)
        return sign + dense::formatCount(size);
    return sign + QString::asprintf(size >= 10.0 ? "%.0f" : size >= 0.1 ? "%.1f" : "%.2f", size);
}

// Paints downwards from `top`: title line, chip line, two count lines, then the strike table, with
// the footer pinned to the bottom. Only the width and height of `rect` are read, so coordinates
// are relative to the painter's origin. Without rows the status text takes the place of everything
// above the footer.
void DeribitOptionsWindow::paintGammaLadder(QPainter& painter, const QRect& rect, int top)
{
    const UiPalette& palette = uiPalette();
    const int W = rect.width();
    const int inner = W - 24;
    // H is the top of the footer. Its two lines are 13 high and start at H and H + 14, so they end
    // 27 below H and fit in the 28 held back here.
    const int H = rect.height() - 28;
    const DeribitBook& book = selectedBook();
    const GammaLadder& L = book.ladder;
    const int rowCount = int(L.rows.size());
    bool truncated = false;

    if (rowCount > 0) {
        painter.setFont(baseFont(painter, 12, 700));
        const QString title = translate(QStringLiteral("%1 FWD %2")).arg(book.currency, formatForwardDollars(L.forward));
        // The title takes its measured width plus 8, capped at W - 94 so that the net γ text
        // beside it keeps 68 pixels. That text ends at W - 12 whatever tw is, because its left
        // edge and its width move by the same amount in opposite directions.
        const int tw = std::min(std::max(W - 94, 60), painter.fontMetrics().horizontalAdvance(title) + 8);
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(12, top + 2, tw, 21), Qt::AlignLeft | Qt::AlignVCenter, title);
        painter.setFont(baseFont(painter, 9, 700));
        painter.setPen(L.netTotal >= 0.0 ? palette.positive : palette.negative);
        drawText(painter, QRect(tw + 14, top + 2, inner - tw - 2, 21), Qt::AlignRight | Qt::AlignVCenter,
                         translate(QStringLiteral("net γ %1")).arg(formatSignedCompact(L.netTotal)));

        int y = top + 23;
        struct Chip {
            QString longLabel;
            QString shortLabel;
            double level;
            QColor colour;
        };
        const Chip chips[] = {
            {translate(QStringLiteral("+γ MAJ")), QStringLiteral("+γ"), L.posMajorStrike, palette.positive},
            {translate(QStringLiteral("−γ MAJ")), QStringLiteral("−γ"), L.negMajorStrike, palette.negative},
            {translate(QStringLiteral("ZERO γ")), QStringLiteral("0γ"), L.zeroGamma, palette.accent},
        };
        const QFontMetrics metrics = painter.fontMetrics();
        int longWidth = 0;
        int shortWidth = 0;
        // Both label sets are measured in the bold 9 point font set above for the net γ text. The
        // chips are drawn in that same font, so a font change between measuring and drawing would
        // put the values out of place.
        for (const Chip& chip : chips) {
            const int value = metrics.horizontalAdvance(levelText(chip.level));
            longWidth += metrics.horizontalAdvance(chip.longLabel) + value + 5 * 2;
            shortWidth += metrics.horizontalAdvance(chip.shortLabel) + value + 5 * 2;
        }
        // Long labels stay only while the gap computed below is still at least 6. With longWidth
        // 300 and inner 317 the gap is (317 - 300 - 5) / 2 = 6; at inner 316 the short labels are
        // used.
        const bool useShort = longWidth + 17 > inner;
        // Three chips have two gaps between them, hence the division by 2. The floor of 6 keeps
        // neighbours apart when even the short labels are tight.
        const int gap = std::max((inner - (useShort ? shortWidth : longWidth) - 5) / 2, 6);
        int x = 12;
        for (const Chip& chip : chips) {
            const QString& label = useShort ? chip.shortLabel : chip.longLabel;
            const QString value = levelText(chip.level);
            const int labelWidth = metrics.horizontalAdvance(label);
            const int valueWidth = metrics.horizontalAdvance(value);
            painter.setPen(kLadderGold);
            drawText(painter, QRect(x, y, labelWidth + 5, 14), Qt::AlignLeft | Qt::AlignVCenter, label);
            // The same test as in levelText(): a missing level shows its dash in the dim colour.
            painter.setPen(chip.level > 0.0 ? chip.colour : palette.textDim);
            drawText(painter, QRect(x + labelWidth + 5, y, valueWidth, 14), Qt::AlignLeft | Qt::AlignVCenter, value);
            x += labelWidth + 5 + valueWidth + gap;
        }

        // Rows start at y + 61, are 15 high and must end by H. With top 48 and a panel 280 high, y
        // is 71 and H is 252, so (252 - 71 - 61) / 15 gives 8 rows. The clamp turns a negative
        // result into 0 and keeps the count within the rows that exist, which the resize below
        // relies on.
        const int visible = std::clamp((H - y - 61) / 15, 0, rowCount);
        // Stays false when no row fits, since the notice about the height is then the explanation
        // and the footer needs no word on which strikes were picked.
        truncated = visible > 0 && visible < rowCount;
        painter.setFont(baseFont(painter, 9, 400));
        // A net total of exactly 0 counts as long, in line with the colour of the net γ text
        // above.
        QStringList counts{L.netTotal >= 0.0 ? translate(QStringLiteral("long γ")) : translate(QStringLiteral("short γ")),
                           deribitStrikesText(visible, rowCount),
                           translate(QStringLiteral("%1 exp")).arg(L.expiryCount),
                           QStringLiteral("%1 OI").arg(dense::formatCount(L.oiTotal))};
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(12, y + 16, inner, 12), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(counts.join(QStringLiteral(" · ")), Qt::ElideRight, inner));
        QStringList legs;
        if (!L.frontExpiry.isEmpty())
            legs << translate(QStringLiteral("front %1")).arg(L.frontExpiry);
        legs << deribitLegsText(L.legCount);
        if (L.noOiCount > 0)
            legs << translate(QStringLiteral("%1 no-OI")).arg(L.noOiCount);
        if (L.clampedCount > 0)
            legs << translate(QStringLiteral("%1 IV-clamped to 5-200%")).arg(L.clampedCount);
        painter.setPen(palette.textDim);
        drawText(painter, QRect(12, y + 30, inner, 12), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(legs.join(QStringLiteral(" · ")), Qt::ElideRight, inner));

        if (visible == 0) {
            // The notice is 13 high and starts at y + 44; it is left out when it would run into
            // the footer.
            if (H - y - 44 >= 13) {
                drawText(painter, QRect(12, y + 44, inner, 13), Qt::AlignLeft | Qt::AlignVCenter,
                                 translate(QString::fromUtf8(kLadderTooShort)));
            }
        } else {
            // The columns are fixed except for the bar, which takes what is left. At W 360, inner
            // is 336, barW 152, netX 234 and oiX 296, and the OI column ends at 348, which is W -
            // 12. A change to one width has to be matched in the 184.
            const int barW = std::max(inner - 184, 40);
            const int netX = barW + 82;
            const int oiX = netX + 62;
            painter.setFont(baseFont(painter, 9, 700));
            painter.setPen(kLadderGold);
            drawText(painter, QRect(12, y + 44, 58, 13), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("Strike")));
            drawText(painter, QRect(78, y + 44, barW, 13), Qt::AlignCenter, QStringLiteral("−γ  ·  +γ"));
            drawText(painter, QRect(netX, y + 44, 58, 13), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("Net γ")));
            drawText(painter, QRect(oiX, y + 44, 52, 13), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("OI"));
            painter.setPen(palette.hairline);
            painter.drawLine(12, y + 58, W - 12, y + 58);

            // Pointers avoid copying the rows and stay valid because the book is not changed while
            // it is painted.
            std::vector<const StrikeGamma*> shown;
            shown.reserve(L.rows.size());
            for (const StrikeGamma& row : L.rows)
                shown.push_back(&row);
            // Two sorts with a cut between them: first by |net γ| to choose the strikes, then by
            // strike, highest first, to lay them out. With nets of 5 at 100, -9 at 110 and 1 at
            // 120 and room for two, the cut keeps 110 and 100, drawn in that order. Sorting by
            // strike before the cut would keep the highest strikes instead of the heaviest.
            std::stable_sort(shown.begin(), shown.end(), [](const StrikeGamma* a, const StrikeGamma* b) {
                return std::abs(a->netGamma) > std::abs(b->netGamma);
            });
            shown.resize(size_t(visible));
            std::stable_sort(shown.begin(), shown.end(),
                             [](const StrikeGamma* a, const StrikeGamma* b) { return a->strike > b->strike; });
            // Looks for the strike nearest the forward among the rows being drawn, not in the
            // whole ladder. The strict comparison keeps the first of two equal distances, which is
            // the higher strike: with a forward of 100, 105 wins over 95.
            const StrikeGamma* atm = nullptr;
            for (const StrikeGamma* row : shown) {
                if (!atm || std::abs(row->strike - L.forward) < std::abs(atm->strike - L.forward))
                    atm = row;
            }
            painter.setFont(baseFont(painter, 9, 400));
            int rowY = y + 61;
            for (int i = 0; i < visible; ++i, rowY += 15) {
                const StrikeGamma& row = *shown[size_t(i)];
                dense::paintRowBackground(painter, QRect(12, rowY, inner, 15), i, 0.0, 0);
                const QString strike = QString::asprintf("%.0f", row.strike);
                // The marked row is recognised by address, so `row` must stay a reference into the
                // ladder's list; a copy would not match.
                painter.setPen(&row == atm ? palette.accent : palette.textPrimary);
                drawText(painter, QRect(12, rowY, 58, 15), Qt::AlignLeft | Qt::AlignVCenter,
                                 &row == atm ? QStringLiteral("▸%1").arg(strike) : strike);
                // Bars are scaled by the ladder's own maximum, not by the largest drawn row: a net
                // of -30 against a maximum of 60 gives -0.5. With every net at 0 there is no
                // scale, and the check avoids dividing by zero.
                if (L.maxAbsNet > 0.0)
                    dense::fillSignedBar(painter, QRect(78, rowY, barW, 15), row.netGamma / L.maxAbsNet);
                painter.setPen(row.netGamma >= 0.0 ? palette.positive : palette.negative);
                drawText(painter, QRect(netX, rowY, 58, 15), Qt::AlignRight | Qt::AlignVCenter,
                                 formatSignedCompact(row.netGamma));
                painter.setPen(palette.textMuted);
                drawText(painter, QRect(oiX, rowY, 52, 15), Qt::AlignRight | Qt::AlignVCenter,
                                 dense::formatCount(row.openInterest));
            }
        }
    } else {
        // The height floor of 14 leaves room for a line of text when the panel is very low.
        painter.setFont(baseFont(painter, 9, 400));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(12, top, inner, std::max(H - top, 14)), Qt::AlignCenter | Qt::TextWordWrap,
                         ladderStatusText(L.status).arg(book.currency));
    }

    // The footer is drawn with or without rows; only the remark on top strikes depends on what was
    // drawn above.
    painter.setFont(baseFont(painter, 9, 400));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(12, H, inner, 13), Qt::AlignLeft | Qt::AlignVCenter, translate(QString::fromUtf8(kLadderCaveat)));
    QStringList caveats{translate(QStringLiteral("one venue's OI")), translate(QStringLiteral("no-OI strikes absent"))};
    if (truncated)
        caveats << translate(QStringLiteral("top strikes by |γ|"));
    caveats << translate(QStringLiteral("relative units"));
    painter.setPen(palette.textDim);
    drawText(painter, QRect(12, H + 14, inner, 13), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(caveats.join(QStringLiteral(" · ")), Qt::ElideRight, inner));
}

// The total, not the visible number, picks singular or plural, so one row out of twelve reads
// "showing 1 of 12 strikes". When no row fits, the same form reads "showing 0 of 12 strikes".
QString deribitStrikesText(int visible, int strikes)
{
    if (visible >= strikes)
        return translateCount(QStringLiteral("%1 strike"), QStringLiteral("%1 strikes"), strikes);
    return translateCountFilled(QStringLiteral("showing %1 of %2 strike"), QStringLiteral("showing %1 of %2 strikes"),
                                strikes, {QString::number(visible), QString::number(strikes)});
}

QString deribitLegsText(int legs)
{
    return translateCount(QStringLiteral("%1 leg"), QStringLiteral("%1 legs"), legs);
}

} // namespace veltrane
