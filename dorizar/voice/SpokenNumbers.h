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
// A tick at or below 0 reads 0.01.
QString spokenPrice(double price, double tickSize);

} // namespace veltrane
