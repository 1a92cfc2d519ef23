// Cells a spreadsheet would run as a formula, and the guard that makes it show them.
#pragma once

#include <QString>

namespace veltrane {

// A field starting with "=", "+", "-" or "@" that is not a number (percentages count as
// numbers), or starting with a tab or carriage return, which may stand before a formula.
bool csvLooksLikeFormula(const QString& field);

// The field with a leading single quote when it looks like a formula, else as it is.
QString guardCsvFormula(const QString& field);

} // namespace veltrane
