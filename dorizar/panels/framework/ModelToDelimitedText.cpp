#include "panels/framework/ModelToDelimitedText.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QTreeView>

namespace veltrane {

namespace {

bool looksLikeFormula(const QString& field)
{
    if (field.isEmpty())
        return false;
    const QChar first = field.front();
    if (first != u'=' && first != u'+' && first != u'-' && first != u'@')
        return false;
    bool numeric = false;
    field.toDouble(&numeric);
    return !numeric;
}

QString csvField(QString field)
{
    if (looksLikeFormula(field))
        field.prepend(u'\'');
    if (field.contains(u',') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r')) {
        field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return u'"' + field + u'"';
    }
    return field;
}

class DelimitedWriter {
public:
    DelimitedWriter(const QAbstractItemModel* model, QChar separator, QList<int> columns)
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
        const int rows = model_->rowCount(parent);
        for (int row = 0; row < rows; ++row) {
            QStringList fields;
            for (const int column : columns_)
                fields.append(field(model_->index(row, column, parent).data(Qt::DisplayRole).toString()));
            lines_.append(fields.join(separator_));
            ++dataRows_;
            const QModelIndex first = model_->index(row, 0, parent);
            if (model_->hasChildren(first))
                addRows(first);
        }
    }

    QString text() const { return dataRows_ == 0 ? QString() : lines_.join(u'\n'); }

private:
    QString field(const QString& text) const { return separator_ == u',' ? csvField(text) : text; }

    const QAbstractItemModel* model_;
    QChar separator_;
    QList<int> columns_;
    QStringList lines_;
    int dataRows_ = 0;
};

} // namespace

QString modelToDelimitedText(const QAbstractItemModel* model, QChar separator, bool withHeader,
                             const ColumnHiddenPredicate& columnHidden)
{
    if (!model)
        return {};
    QList<int> columns;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (!columnHidden || !columnHidden(column))
            columns.append(column);
    }
    if (columns.isEmpty())
        return {};
    DelimitedWriter writer(model, separator, columns);
    if (withHeader)
        writer.addHeader();
    writer.addRows(QModelIndex());
    return writer.text();
}

ColumnHiddenPredicate hiddenPredicate(const QAbstractItemView* view)
{
    if (auto* table = qobject_cast<const QTableView*>(view)) {
        QPointer<const QTableView> guarded(table);
        return [guarded](int column) { return guarded && guarded->isColumnHidden(column); };
    }
    if (auto* tree = qobject_cast<const QTreeView*>(view)) {
        QPointer<const QTreeView> guarded(tree);
        return [guarded](int column) { return guarded && guarded->isColumnHidden(column); };
    }
    return {};
}

} // namespace veltrane
