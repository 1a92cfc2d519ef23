/*
 * Turns a symbol into its contract terms and paints them as two tiles, four rows and a footer.
 * setSymbol() stores the cleaned-up symbol and marks the panel dirty; paintContent() then asks
 * contractSpecFor() again on each paint, so no spec is kept between paints. The `tabled` flag
 * decides whether tick and point figures are shown or replaced by a dash or a short notice.
 */
#include "panels/duzatools/ContractTermsWindow.h"

#include "charts/SessionTemplates.h"
#include "marketdata/ListedFutures.h"
#include "marketdata/Symbols.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>

namespace veltrane {
namespace {

constexpr char kSpecNoValue[] = "—";
constexpr double kFallbackTickSize = 0.01;
constexpr double kFallbackPointValue = 1.0;
constexpr int kSpecTileStrip = 52;
constexpr int kSpecRowHeight = 18;

// The Eurex roots that settle in euros; FSMI settles in Swiss francs.
bool settlesInEuro(const QString& symbol)
{
    // The prefix test also covers symbols with something after the root, such as "FSMIZ5".
    return isEurexSymbol(symbol) && !symbol.startsWith(QLatin1String("FSMI"));
}

QString moneyText(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

ContractSpec contractSpecFor(const QString& symbol)
{
    ContractSpec spec;
    spec.symbol = symbol.trimmed().toUpper();
    const bool futures = isFuturesSymbol(spec.symbol);
    spec.instrumentClass = futures                        ? QStringLiteral("Futures")
                           : isCryptoSymbol(spec.symbol) ? QStringLiteral("Crypto")
                                                         : QStringLiteral("Equity");
    spec.exchange = futures ? exchangeForSymbol(spec.symbol, QStringLiteral("CME")) : QString::fromUtf8(kSpecNoValue);
    // The order matters: euro contracts are taken out first, so the Eurex symbols that reach the
    // next test are the FSMI ones. What is not a future is given in dollars.
    spec.currency = !futures                         ? QStringLiteral("USD")
                    : settlesInEuro(spec.symbol)     ? QStringLiteral("EUR")
                    : isEurexSymbol(spec.symbol)     ? QStringLiteral("CHF")
                                                     : QStringLiteral("USD");
    spec.currencySign = spec.currency == QLatin1String("EUR") ? QStringLiteral("€") : QStringLiteral("$");
    spec.tickSize = tickSizeForSymbol(spec.symbol);
    spec.pointValue = pointValueFor(spec.symbol);
    // A future counts as untabled only when both numbers equal the fallback pair. A tick of 0.01
    // with a point value of 1000 is still tabled, and equities and crypto are tabled whatever
    // their numbers.
    spec.tabled = !(futures && spec.tickSize == kFallbackTickSize && spec.pointValue == kFallbackPointValue);
    return spec;
}

// Prints with eight decimals, which avoids exponent notation, then trims: 0.25 becomes
// "0.25000000" and then "0.25". For 10 the zeros go as far as "10.", where the point stops the
// loop and is cut next, so the zero of "10" survives. A size that rounds to nothing at eight
// decimals gives "0".
QString tickSizeText(double tickSize)
{
    QString text = QString::number(tickSize, 'f', 8);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

ContractSpecsWindow::ContractSpecsWindow(QWidget* parent) : PerfPanel(parent)
{
    setMinimumSize(300, 240);
}

void ContractSpecsWindow::setSymbol(const QString& symbol)
{
    // Cleaned before the comparison, so " es " after "ES" is no change and causes no repaint.
    const QString next = symbol.trimmed().toUpper();
    if (next == symbol_)
        return;
    symbol_ = next;
    markContentDirty();
}

void ContractSpecsWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.fillRect(rect, palette.panelBackground);
    const QString none = QString::fromUtf8(kSpecNoValue);
    const int headerBottom = dense::drawPanelHeader(painter, rect.width(), QStringLiteral("CONTRACT SPECS"),
                                                    symbol_.isEmpty() ? none : symbol_, palette.textMuted);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: with a bottom of 239
    // and a header ending at 24, the body is 216 high and covers 24 to 239.
    const QRect body(rect.left(), headerBottom, rect.width(), rect.bottom() - headerBottom + 1);
    if (symbol_.isEmpty())
        return dense::drawEmptyState(painter, body, QStringLiteral("Select a symbol (links to the active chart group)"));

    const ContractSpec spec = contractSpecFor(symbol_);
    const QRect inner = body.adjusted(8, 8, -8, -6);
    const QRect strip(inner.left(), inner.top(), inner.width(), kSpecTileStrip);
    const std::vector<QRect> tiles = dense::gridCells(strip, 1, 2, 0, 6);
    // An untabled future gets dashes here, so the fallback numbers do not appear as if they were
    // real terms.
    if (spec.tabled) {
        dense::drawKpiTile(painter, tiles.at(0), QStringLiteral("TICK VALUE"),
                           spec.currencySign + moneyText(spec.tickValue()), palette.accent);
        dense::drawKpiTile(painter, tiles.at(1), QStringLiteral("TICK SIZE"), tickSizeText(spec.tickSize),
                           palette.textPrimary);
    } else {
        dense::drawKpiTile(painter, tiles.at(0), QStringLiteral("TICK VALUE"), none, palette.textMuted);
        dense::drawKpiTile(painter, tiles.at(1), QStringLiteral("TICK SIZE"), none, palette.textMuted);
    }

    const int top = strip.bottom() + 1;
    // Offsets count from the first pixel below the tiles. They start after a gap of 8 and grow by
    // kSpecRowHeight: 8, 26, 44, 62, so the last row ends at 80. A new row or another height means
    // changing them together.
    auto row = [&](int offset, const char* label, const QString& value, const QColor& colour) {
        dense::drawLabelValueRow(painter, QRect(inner.left(), top + offset, inner.width(), kSpecRowHeight),
                                 QString::fromLatin1(label), value, colour);
    };
    row(8, "INSTRUMENT", QStringLiteral("%1  ·  %2").arg(spec.symbol, spec.instrumentClass), palette.textPrimary);
    row(26, "EXCHANGE", spec.exchange, spec.exchange == none ? palette.textMuted : palette.textPrimary);
    if (spec.tabled)
        row(44, "POINT VALUE", spec.currencySign + moneyText(spec.pointValue) + QStringLiteral(" / 1.00"),
            palette.textPrimary);
    else
        row(44, "POINT VALUE", translate(QStringLiteral("not in spec table yet")), palette.textMuted);
    row(62, "CURRENCY", spec.currency, palette.textPrimary);

    // With a tick of 0.25 worth 12.5 dollars this reads "1 tick = 0.25 = $12.50 per contract".
    const QString footer =
        spec.tabled ? translate(QStringLiteral("1 tick = %1 = %2%3 per contract"))
                          .arg(tickSizeText(spec.tickSize), spec.currencySign, moneyText(spec.tickValue()))
                    : QStringLiteral("Spec not tabled for this root yet — real data only, never guessed.");
    dense::drawLegendFooter(painter, body, footer, {}, true);
}

} // namespace veltrane
