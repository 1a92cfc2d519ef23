// A model's visible columns as delimited text, for copying and exporting tables.
#pragma once

#include "services/CsvEscape.h"

#include <QChar>
#include <QModelIndexList>
#include <QString>

#include <functional>

class QAbstractItemModel;
class QAbstractItemView;

namespace veltrane {

// Whether the column of that index is hidden.
using ColumnHiddenPredicate = std::function<bool(int column)>;

// The header row first when asked, fields joined by `separator`, rows by line breaks;
// tree children follow their parent. With a comma, a field holding a comma, a quote or
// a line break is quoted and a field a spreadsheet would run is guarded as `csvEscape`
// says. Empty when there is no visible column or no row.
QString modelToDelimitedText(const QAbstractItemModel* model, QChar separator, bool withHeader,
                             const ColumnHiddenPredicate& columnHidden);

// The hidden-column test of a table or tree view; every column counts as shown for any
// other view.
ColumnHiddenPredicate hiddenPredicate(const QAbstractItemView* view);

// modelToDelimitedText of the view's model without its hidden columns; empty without a
// view or model.
QString viewToDelimitedText(const QAbstractItemView* view, QChar separator, bool withHeader);

// The selected cells of visible columns as tab-separated lines, or the current row's
// visible cells when none is selected; empty without a model or a current index. Display
// text as the model gives it, not as a delegate formats it.
QString selectionToTsv(const QAbstractItemView* view);

// The cells sorted by row then column, one line per row, cells joined by tabs, unescaped;
// a selection with gaps gives lines of different lengths.
QString indexesToDelimitedText(const QAbstractItemModel* model, QModelIndexList indexes);

} // namespace veltrane
