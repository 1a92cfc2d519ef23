/*
 * Checks the terms a symbol resolves to and the window that paints them. The first test calls the
 * lookup directly, without a window. The other two give the window a symbol and force painting
 * with grab(), then judge it by counted pixels or by how often it rebuilt its picture.
 */
#include "panels/duzatools/ContractTermsWindow.h"

#include "DuzaToolsTestKit.h"

#include <QImage>

namespace veltrane {
namespace {

using ContractTermsWindowTest = test::DuzaToolsTest;

TEST_F(ContractTermsWindowTest, TermsComeFromTheSharedLookups)
{
    // The untabled roots PL and FSMI still get an exchange and currency, but their tick value
    // equals the tick size, 0.01. FDAXZ5 carries a contract suffix and must still give the Eurex
    // terms. 6E guards the text form: default number formatting would turn 0.00005 into 5e-05.
    const struct {
        const char* symbol;
        const char* instrumentClass;
        const char* exchange;
        const char* currency;
        const char* tick;
        double tickValue;
        bool tabled;
    } cases[] = {
        {"ES", "Futures", "CME", "USD", "0.25", 12.5, true},
        {"FDAXZ5", "Futures", "EUREX", "EUR", "1", 25.0, true},
        {"PL", "Futures", "CME", "USD", "0.01", 0.01, false},
        {"ZC", "Futures", "CME", "USD", "0.25", 12.5, true},
        {"ZB", "Futures", "CME", "USD", "0.03125", 31.25, true},
        {"6E", "Futures", "CME", "USD", "0.00005", 6.25, true},
        {"BTC-USD", "Crypto", "—", "USD", "0.01", 0.01, true},
        {"AAPL", "Equity", "—", "USD", "0.01", 0.01, true},
        {"FSMI", "Futures", "EUREX", "CHF", "0.01", 0.01, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        const ContractSpec spec = contractSpecFor(QString::fromLatin1(c.symbol));
        EXPECT_EQ(spec.instrumentClass, QString::fromLatin1(c.instrumentClass));
        EXPECT_EQ(spec.exchange, QString::fromUtf8(c.exchange));
        EXPECT_EQ(spec.currency, QString::fromLatin1(c.currency));
        EXPECT_EQ(tickSizeText(spec.tickSize), QString::fromLatin1(c.tick));
        EXPECT_DOUBLE_EQ(spec.tickValue(), c.tickValue);
        EXPECT_EQ(spec.tabled, c.tabled);
    }
    EXPECT_EQ(contractSpecFor(QStringLiteral("FDAX")).currencySign, QStringLiteral("€"));
    EXPECT_EQ(contractSpecFor(QStringLiteral("ES")).currencySign, QStringLiteral("$"));
}

// Accent pixels in the tick-value tile's value line, below its caption.
int accentPixels(ContractSpecsWindow& window)
{
    // RGB32 makes pixel() return opaque values, so they can equal qRgb() exactly. Blended glyph
    // edges differ from the accent and are not counted.
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 54; y < 82; ++y) {
        for (int x = 8; x < image.width() / 2; ++x)
            count += image.pixel(x, y) == qRgb(0xff, 0x6b, 0x35);
    }
    return count;
}

// The tick value is painted in the accent for a tabled root, a muted dash otherwise.
TEST_F(ContractTermsWindowTest, CardPaintsTheTickValueOnlyForATabledRoot)
{
    ContractSpecsWindow window;
    window.resize(320, 260);
    window.setSymbol(QStringLiteral(" es "));
    EXPECT_EQ(window.symbol(), QStringLiteral("ES"));
    EXPECT_GT(accentPixels(window), 10);
    window.setSymbol(QStringLiteral("PL"));
    EXPECT_EQ(accentPixels(window), 0);
}

TEST_F(ContractTermsWindowTest, SameSymbolAgainDoesNotRepaint)
{
    ContractSpecsWindow window;
    window.resize(320, 260);
    window.setSymbol(QStringLiteral("ES"));
    // Paints once first, so the count taken next already includes ES. The later " es " normalises
    // to the same symbol and must not add to it, while an empty symbol is a real change and adds
    // one.
    window.grab();
    const int painted = window.regenCount();
    window.setSymbol(QStringLiteral(" es "));
    window.grab();
    EXPECT_EQ(window.regenCount(), painted);
    window.setSymbol(QString());
    window.grab();
    EXPECT_EQ(window.regenCount(), painted + 1);
}

} // namespace
} // namespace veltrane
