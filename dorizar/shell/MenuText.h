#pragma once

// Menu texts as shown outside their menu: command titles, categories and the slugs that
// tell two entries for one panel apart.

#include <QString>

namespace veltrane {

// "Global && F&X" -> "Global & FX": a doubled ampersand is a literal one, any other marks
// a mnemonic.
QString plainMenuText(const QString& menuText);

// "Time & Sales" -> "timesales": lower case, only a-z and 0-9 kept (other letters vanish).
QString menuSlug(const QString& text);

// The lower-cased plain words of a menu text, before any parenthesis
// ("Hurst / DFA (persistence)" -> "hurst / dfa").
QString menuLabelKey(const QString& text);

} // namespace veltrane
