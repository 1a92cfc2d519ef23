// The IV TERM view of the Deribit options panel: both front forwards with their ATM IV, and
// the selected currency's ATM IV by expiry.
#include "panels/publicfeeds/DeribitOptionsWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>

namespace veltrane {

namespace {

const QColor kTermGold(0xcf, 0x92, 0x2a);
constexpr char kTermFooter[] = "Deribit options · ATM IV in %, on each expiry's own forward";

// Takes percent, not a fraction. Both bounds are strict, so exactly 40 and exactly 70 keep the
// neutral colour. The test uses the unrounded value: 70.04 is printed as 70.0% in the table but
// gets the colour for above 70.
QColor ivColour(double ivPercent)
{
    const UiPalette& palette = uiPalette();
    if (ivPercent > 70.0)
        return palette.negative;
    if (ivPercent < 40.0)
        return palette.positive;
    return palette.textPrimary;
}

// Resets letter spacing to the natural advance, whatever spacing the painter's font had.
QFont termFont(const QPainter& painter, double points, int weight)
{
    QFont font = dense::painterFont(painter, points, weight);
    font.setLetterSpacing(QFont::PercentageSpacing, 100);
    return font;
}

// "BTC FWD $64210  IV 52%" on one line, at the given row.
void drawForwardLine(QPainter& painter, const DeribitBook& book, int y, int height, int width, const QColor& colour)
{
    // A forward of 0 means there is none, and the currency is then shown with a dash.
    const QString line = book.frontForward > 0.0
                             ? translate(QStringLiteral("%1 FWD %2"))
                                   .arg(book.currency, formatForwardDollars(book.frontForward))
                             : translate(QStringLiteral("%1 —")).arg(book.currency);
    painter.setPen(colour);
    drawText(painter, QRect(12, y, 170, height), Qt::AlignLeft | Qt::AlignVCenter, line);
    // frontAtmIv is shown only once the book has a term structure; before that its 0 would be
    // drawn as a real reading. The forward's box ends at 182 and the IV starts at 184, so the two
    // do not overlap.
    if (book.hasTerm) {
        painter.setPen(ivColour(book.frontAtmIv));
        drawText(painter, QRect(184, y, width - 194, height), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::asprintf("IV %.0f%%", book.frontAtmIv));
    }
}

} // namespace

// The two forward lines at the top show both books whatever tab is selected, while the table below
// follows selectedBook(). Rows are drawn in the order in which the term list holds them.
void DeribitOptionsWindow::paintIvTerm(QPainter& painter, const QRect& rect, int top)
{
    const UiPalette& palette = uiPalette();
    const int W = rect.width();
    const int R = rect.height();
    // ATM IV and DTE get 36 and 28 percent of this width, cut to whole pixels, and OI takes the
    // rest including what the cuts lost. At W 360 that is 240, giving 86, 67 and 83; the OI column
    // then ends at 108 + 67 + 86 + 83 = 344, which is W - 16.
    const int Am = W - 120;
    const int ivW = int(Am * 0.36);
    const int dteW = int(Am * 0.28);
    const int oiW = W - ivW - dteW - 124;
    const DeribitBook& book = selectedBook();

    painter.setFont(termFont(painter, 12, 700));
    drawForwardLine(painter, btcBook, top, 22, W, palette.textPrimary);
    painter.setFont(termFont(painter, 10, 700));
    drawForwardLine(painter, ethBook, top + 24, 16, W, palette.textMuted);

    painter.setFont(termFont(painter, 9, 400));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(12, top + 46, W - 24, 13), Qt::AlignLeft | Qt::AlignTop,
                     translate(QStringLiteral("%1 at-the-money IV term structure")).arg(book.currency));

    painter.setFont(termFont(painter, 9, 700));
    painter.setPen(kTermGold);
    // The header cells use the same x positions and widths as the row cells in the loop below, so
    // a column has to be changed in both places.
    const int headY = top + 62;
    drawText(painter, QRect(12, headY, 92, 13), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("Expiry")));
    drawText(painter, QRect(108, headY, dteW - 4, 13), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("DTE"));
    drawText(painter, QRect(108 + dteW, headY, ivW - 4, 13), Qt::AlignRight | Qt::AlignVCenter,
                     translate(QStringLiteral("ATM IV")));
    drawText(painter, QRect(108 + dteW + ivW, headY, oiW, 13), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("OI"));
    painter.setPen(palette.hairline);
    painter.drawLine(12, top + 76, W - 12, top + 76);

    painter.setFont(termFont(painter, 9, 400));
    int y = top + 79;
    // A row is 16 high, so the last permitted start, R - 31, ends at R - 15, just above the footer
    // at R - 14. With top 48 and R 280 the rows start at 127 and eight fit; later expiries are not
    // drawn.
    for (int i = 0; i < book.term.size() && y <= R - 31; ++i, y += 16) {
        const AtmTermPoint& point = book.term.at(i);
        if (i % 2 == 1)
            painter.fillRect(QRect(12, y, W - 24, 16), palette.alternateRow);
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(12, y, 92, 16), Qt::AlignLeft | Qt::AlignVCenter, point.expiry);
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(108, y, dteW - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("%1d").arg(point.daysToExpiry));
        painter.setPen(ivColour(point.atmIv));
        drawText(painter, QRect(108 + dteW, y, ivW - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QString::asprintf("%.1f%%", point.atmIv));
        // Open interest of 0 shows as a dim dash rather than as a number.
        const bool hasOi = point.openInterest > 0.0;
        painter.setPen(hasOi ? palette.textPrimary : palette.textDim);
        drawText(painter, QRect(108 + dteW + ivW, y, oiW, 16), Qt::AlignRight | Qt::AlignVCenter,
                         hasOi ? QString::asprintf("%.0f", point.openInterest) : QStringLiteral("—"));
    }

    painter.setFont(termFont(painter, 8, 400));
    painter.setPen(palette.textMuted);
    // The unread count is appended last, so on a narrow panel it is the first part that the
    // elision removes.
    QString footer = translateUtf8(kTermFooter);
    if (book.unreadExpiries > 0)
        footer += QStringLiteral(" · ") + unreadExpiriesText(book.unreadExpiries);
    drawText(painter, QRect(12, R - 14, W - 24, 13), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(footer, Qt::ElideRight, W - 24));
}

QString unreadExpiriesText(int count)
{
    return translateCount(QStringLiteral("%1 expiry unread"), QStringLiteral("%1 expiries unread"), count);
}

} // namespace veltrane
