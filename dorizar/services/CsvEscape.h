// The one guard of comma-separated text the terminal writes: quoting, and the formula
// prefix that keeps a spreadsheet from running a cell.
#pragma once

#include <QChar>
#include <QString>

namespace veltrane {

// One field for a line joined by `separator`, any separator: a field starting with a tab
// or carriage return, or a field that is not a number (percentages count as numbers)
// starting with "=", "+", "-" or "@", gets a leading single quote so a spreadsheet shows
// it instead of running it; a field holding the separator or a line break (line feed or
// carriage return), or starting with a quote, or with a comma holding one, is quoted with
// its quotes doubled.
QString csvEscape(const QString& text, QChar separator);

// A field starting with "=", "+", "-" or "@" that is not a number (percentages count as
// numbers), or starting with a tab or carriage return, which may stand before a formula.
bool csvLooksLikeFormula(const QString& field);

// The field with a leading single quote when it looks like a formula, else as it is.
QString guardCsvFormula(const QString& field);

} // namespace veltrane
