#pragma once

#include <QString>

namespace veltrane {

// The text without its mnemonic marks: "&&" stays one "&", any other "&" goes.
QString menuTextWithoutMarks(const QString& text);

// The lower-cased plain words of a menu text, before any parenthesis
// ("Hurst / DFA (persistence)" -> "hurst / dfa").
QString menuLabelKey(const QString& text);

} // namespace veltrane
