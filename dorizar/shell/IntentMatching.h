// Small pure helpers of the chat and voice intents: a bounded edit-distance test for
// misspelt or misheard words, the markets that belong on a board beside a symbol, and
// what a typed or spoken request asks for.
#pragma once

#include <QString>
#include <QStringList>

namespace veltrane {

// Levenshtein distance of a and b (UTF-16 code units, case-sensitive) is at most n.
// Gives up as soon as a whole row exceeds n, so long unrelated words cost little.
bool isWithinEditDistance(const QString& a, const QString& b, int n);

// The upper-cased symbol first, then the members of its group's basket that differ
// from it: energy, metals, rates, grains and currencies are chosen by root or prefix
// ("CLZ5" is energy), anything else gets the index complex.
QStringList relatedBasket(const QString& symbol);
// A request for the market's next move ("forecast ES", "where is it going"), misspelt too.
bool matchForecastIntent(const QString& text);
// A request that asks to see something ("show me", "overview", "duza").
bool matchOpenIntent(const QString& text);
// The workspace preset a request names, with its title in `title`; empty for none.
QString duzaPresetForPhrase(const QString& text, QString* title = nullptr);

} // namespace veltrane
