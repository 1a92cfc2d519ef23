#pragma once

#include <QString>

namespace veltrane {

// The lower-cased plain words of a menu text, before any parenthesis: "&&" stays one "&",
// other ampersands go ("Hurst / DFA (persistence)" -> "hurst / dfa").
QString menuLabelKey(const QString& text);

} // namespace veltrane
