// A model's visible columns as delimited text, for copying and exporting tables.
#pragma once

#include <QChar>
#include <QString>

#include <functional>

class QAbstractItemModel;
class QAbstractItemView;

namespace veltrane {

// Whether the column of that index is hidden.
using ColumnHiddenPredicate = std::function<bool(int column)>;

// The header row first when asked, fields joined by `separator`, rows by line breaks;
// tree children follow their parent. With a comma, a field holding a comma, a quote or
// a line break is quoted, and a non-numeric field starting with "=", "+", "-" or "@" gets
// a leading single quote so a spreadsheet shows it instead of running it. Empty when
// there is no visible column or no row.
QString modelToDelimitedText(const QAbstractItemModel* model, QChar separator, bool withHeader,
                             const ColumnHiddenPredicate& columnHidden);

// The hidden-column test of a table or tree view; every column counts as shown for any
// other view.
ColumnHiddenPredicate hiddenPredicate(const QAbstractItemView* view);

} // namespace veltrane
