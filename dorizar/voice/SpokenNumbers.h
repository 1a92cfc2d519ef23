// Numbers as a trading duza says them: prices in handles ("seventy-two forty-eight point
// two five"), counts in words. Plain functions; GUI thread (they read the UI language).
#pragma once

#include <QString>

namespace veltrane {

// Words for 0..99; values outside are clamped.
QString numberWords(int n);
// Each decimal digit as its word, joined by spaces; other characters are dropped.
QString digitsSpelled(const QString& digits);
bool isNonEnglishUi();
// The decimals x needs, 0..8.
int decimalsOf(double x, bool requireAtLeastOne);
QString spokenCount(int n);
// A tick at or below 0 reads 0.01. Quarters and cents in handles ("seventy-two forty-eight",
// "two fourteen eighty"); a whole-point five-figure price, or any of six, by its magnitude.
QString spokenPrice(double price, double tickSize);
// spokenPrice as the symbol's market quotes it: a coin's five figures by their magnitude too.
QString spokenPriceFor(const QString& symbol, double price, double tickSize);
// "plus four ticks", "minus one tick", "even"; the count is capped at 999.
QString spokenTicks(double ticks);
// The duza name of an instrument ("the S and P" for ES and its contracts); any other
// symbol comes back exactly as given.
QString spokenSymbolName(const QString& symbol);
// The tick of the symbol's root (ES and ESZ5 0.25, CL 0.01 ...); 0.01 for anything else.
double futuresTickSize(const QString& symbol);

// The trade call-out frames. A tick at or below 0 is the symbol's futuresTickSize.
QString fillCalloutLine(const QString& symbolWords, const QString& quantityWords, const QString& priceWords,
                        int variant);
QString fillCalloutText(const QString& symbol, int quantity, double price, double tickSize, int variant);
QString stopOutLine(const QString& ticksWords);
QString stopCalloutText(const QString& symbol, int quantity, double price, double tickSize, bool stoppedOut,
                        double ticks);
QString targetCalloutText(const QString& symbol, int quantity, double price, double tickSize, bool flat,
                          double ticks);
QString flatCalloutText(const QString& symbol, double ticks);

} // namespace veltrane
