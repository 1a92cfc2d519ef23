// Small pure helpers of the chat and voice intents: a bounded edit-distance test for
// misspelt or misheard words, and the markets that belong on a board beside a symbol.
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

} // namespace veltrane
