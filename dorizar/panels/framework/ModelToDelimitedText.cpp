/*
 * Turns table and tree contents into delimited lines from their display text, in two ways. A whole
 * model goes through a writer that walks rows and children in model order; a selection is gathered
 * as loose cells, sorted, and cut into lines where the row changes. Both leave out hidden columns
 * through the same predicate, pass fields through csvEscape, and put line breaks between lines but
 * none after the last.
 */
#include "panels/framework/ModelToDelimitedText.h"

#include "services/CsvEscape.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QHeaderView>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QTreeView>

#include <algorithm>

namespace veltrane {

namespace {

// Collects lines for one export. The model is not owned, must not be null and must stay unchanged
// until text() has been taken.
class ModelDelimitedWriter {
public:
    ModelDelimitedWriter(const QAbstractItemModel* model, QChar separator, QList<int> columns)
        : model_(model), separator_(separator), columns_(std::move(columns))
    {
    }

    void addHeader()
    {
        QStringList fields;
        for (const int column : columns_)
            fields.append(field(model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()));
        lines_.append(fields.join(separator_));
    }

    // Rows in order, each followed by its children.
    void addRows(const QModelIndex& parent)
    {
        // Only rows the model reports now are written; nothing is fetched for a model that loads
        // its rows on demand.
        const int rows = model_->rowCount(parent);
        for (int row = 0; row < rows; ++row) {
            QStringList fields;
            for (const int column : columns_)
                fields.append(field(model_->index(row, column, parent).data(Qt::DisplayRole).toString()));
            lines_.append(fields.join(separator_));
            // Children hang under column 0 by Qt's convention, so they are found there even when
            // that column is hidden. Their lines carry no mark of depth.
            const QModelIndex first = model_->index(row, 0, parent);
            if (model_->hasChildren(first))
                addRows(first);
        }
    }

    QString text() const { return lines_.join(u'\n'); }

private:
    QString field(const QString& text) const { return csvEscape(text, separator_); }

    const QAbstractItemModel* model_;
    QChar separator_;
    QList<int> columns_;
    QStringList lines_;
};

} // namespace

QString modelToDelimitedText(const QAbstractItemModel* model, QChar separator, bool withHeader,
                             const ColumnHiddenPredicate& columnHidden)
{
    if (!model)
        return {};
    // Columns are kept in the model's order, whatever order the view's header shows: of four
    // columns with the second hidden, 0, 2 and 3 remain. An empty predicate hides none.
    QList<int> columns;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (!columnHidden || !columnHidden(column))
            columns.append(column);
    }
    if (columns.isEmpty())
        return {};
    ModelDelimitedWriter writer(model, separator, columns);
    if (withHeader)
        writer.addHeader();
    writer.addRows(QModelIndex());
    return writer.text();
}

ColumnHiddenPredicate hiddenPredicate(const QAbstractItemView* view)
{
    if (auto* table = qobject_cast<const QTableView*>(view)) {
        // The predicate may outlive the view, so it holds a guarded pointer. Once the view is
        // gone, every column counts as shown.
        QPointer<const QTableView> guarded(table);
        return [guarded](int column) { return guarded && guarded->isColumnHidden(column); };
    }
    if (auto* tree = qobject_cast<const QTreeView*>(view)) {
        QPointer<const QTreeView> guarded(tree);
        return [guarded](int column) { return guarded && guarded->isColumnHidden(column); };
    }
    return [](int) { return false; };
}

QString viewToDelimitedText(const QAbstractItemView* view, QChar separator, bool withHeader)
{
    if (!view || !view->model())
        return {};
    return modelToDelimitedText(view->model(), separator, withHeader, hiddenPredicate(view));
}

QString selectionToTsv(const QAbstractItemView* view)
{
    if (!view || !view->model())
        return {};
    const QAbstractItemModel* model = view->model();
    const ColumnHiddenPredicate hidden = hiddenPredicate(view);
    QModelIndexList cells;
    if (const QItemSelectionModel* selection = view->selectionModel()) {
        // Selected cells come in no dependable order; indexesToDelimitedText sorts them.
        for (const QModelIndex& index : selection->selectedIndexes()) {
            if (!hidden(index.column()))
                cells.append(index);
        }
    }
    // This also happens when all selected cells lie in hidden columns.
    if (cells.isEmpty()) {
        const QModelIndex current = view->currentIndex();
        if (!current.isValid() || current.model() != model)
            return {};
        // Reading the row under its own parent makes this work for a nested tree row as well as a
        // top-level one.
        const QModelIndex parent = current.parent();
        const int columns = model->columnCount(parent);
        for (int column = 0; column < columns; ++column) {
            if (!hidden(column))
                cells.append(model->index(current.row(), column, parent));
        }
    }
    return indexesToDelimitedText(model, cells);
}

QString indexesToDelimitedText(const QAbstractItemModel* model, QModelIndexList indexes)
{
    if (!model || indexes.isEmpty())
        return {};
    // Sorting brings the cells of a row together, which the loop below relies on. Cells (2,0),
    // (0,1), (0,0) become row 0 with two fields, then row 2 with one; the unselected row 1 leaves
    // no blank line.
    std::stable_sort(indexes.begin(), indexes.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });
    QStringList lines;
    QStringList cells;
    int row = indexes.front().row();
    for (const QModelIndex& index : std::as_const(indexes)) {
        if (index.row() != row) {
            lines.append(cells.join(u'\t'));
            cells.clear();
            row = index.row();
        }
        cells.append(csvEscape(index.data(Qt::DisplayRole).toString(), u'\t'));
    }
    // The loop writes a row only when the next one begins, so the last row is added here.
    lines.append(cells.join(u'\t'));
    return lines.join(u'\n');
}

} // namespace veltrane
