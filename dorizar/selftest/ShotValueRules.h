#pragma once

// Values no market shows: a sentinel left where a figure should be, or a figure impossible
// for its kind. The panel census fails a panel for one in what it paints or in what its
// stand-in answered it, so that a panel full of placeholders cannot pass as content.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace veltrane {

// Why the text holds a value no market shows, quoting it; empty when it holds none:
//   a date (a month named with a year, yyyy-mm[-dd], m/d/yyyy or a quarter) before 1990 or
//   after `thisYear` + 1; "OVERDUE" beside a date; a percentage beyond ±1000; NaN or inf;
//   a -9999 sentinel (any run of four nines or more, negative); a negative price after a
//   price's label ("Last -12.50").
QString impossibleValueInText(const QString& text, int thisYear);

// Every value of a JSON answer no market shows, as "<where>=<value>: <why>": its strings by
// the text rules, its numbers by the name they are filed under (a price or a bar's open,
// high, low or close below 0, a percentage beyond ±1000, a time stamp before 1990 or after
// `thisYear` + 1) and any -9999 sentinel. None for a body that is not JSON.
QStringList impossibleValuesInReply(const QByteArray& body, int thisYear);

} // namespace veltrane
