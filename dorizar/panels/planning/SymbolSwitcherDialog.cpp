#include "panels/planning/SymbolSwitcherDialog.h"

#include "marketdata/SymbolBus.h"
#include "marketdata/SymbolCatalog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace veltrane {

SymbolSwitcherDialog::SymbolSwitcherDialog(SymbolBus* symbolBus, const QStringList& symbols, QWidget* parent)
    : QDialog(parent), symbolBus_(symbolBus), symbols_(symbols)
{
    setWindowTitle(QStringLiteral("Go to symbol"));
    buildUi();
    refilter();
}

QStringList SymbolSwitcherDialog::defaultSymbols()
{
    return searchSymbolCatalog(QString());
}

void SymbolSwitcherDialog::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    edit_ = new QLineEdit(this);
    list_ = new QListWidget(this);
    layout->addWidget(edit_);
    layout->addWidget(list_);
    connect(edit_, &QLineEdit::textChanged, this, &SymbolSwitcherDialog::refilter);
    connect(edit_, &QLineEdit::returnPressed, this, &SymbolSwitcherDialog::pick);
    connect(list_, &QListWidget::itemActivated, this, &SymbolSwitcherDialog::pick);
}

void SymbolSwitcherDialog::refilter()
{
    const QString text = edit_->text().trimmed();
    list_->clear();
    for (const QString& symbol : std::as_const(symbols_)) {
        if (symbol.contains(text, Qt::CaseInsensitive))
            list_->addItem(symbol);
    }
    if (list_->count() > 0)
        list_->setCurrentRow(0);
}

void SymbolSwitcherDialog::pick()
{
    const QListWidgetItem* item = list_->currentItem();
    if (!item)
        return;
    if (symbolBus_)
        symbolBus_->setSymbol(item->text());
    accept();
}

} // namespace veltrane
