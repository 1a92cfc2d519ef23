/*
 * Shows trades for one symbol in a table, newest first, with filters for size and side.
 * ingestTrade checks each print and puts it in the model, while the view reads through a proxy
 * that applies the filters. Filtering therefore hides rows without removing them, and loosening a
 * filter can bring them back. A symbol change from the bus empties the model.
 */
#include "panels/duzatools/ReconTapeWindow.h"

#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "panels/duzatools/TapeFilterProxy.h"
#include "panels/duzatools/TapeModel.h"
#include "ui/TabularNumericDelegate.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace veltrane {

// The tape starts on "ES" when there is no bus or the bus has no symbol yet.
ReconTapeWindow::ReconTapeWindow(EngineHandle* /*engine*/, SymbolBus* symbolBus, QWidget* parent)
    : QWidget(parent),
      symbol_(symbolBus && !symbolBus->symbol().isEmpty() ? symbolBus->symbol() : QStringLiteral("ES"))
{
    setWindowTitle(QStringLiteral("Tape"));
    setMinimumSize(360, 420);
    model_ = new TapeModel(this);
    proxy_ = new TapeFilterProxy(this);
    proxy_->setSourceModel(model_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* filters = new QHBoxLayout;
    filters->setContentsMargins(0, 0, 0, 0);
    filters->addWidget(new QLabel(QStringLiteral("Min size:"), this));
    minSize_ = new QSpinBox(this);
    minSize_->setRange(0, 999999);
    minSize_->setSingleStep(10);
    minSize_->setFixedWidth(80);
    minSize_->setValue(0);
    filters->addWidget(minSize_);
    filters->addSpacing(10);
    filters->addWidget(new QLabel(QStringLiteral("Side:"), this));
    side_ = new QComboBox(this);
    side_->addItems({QStringLiteral("All"), QStringLiteral("Buy only"), QStringLiteral("Sell only")});
    filters->addWidget(side_);
    filters->addStretch();
    layout->addLayout(filters);

    view_ = new QTableView(this);
    view_->setModel(proxy_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setAlternatingRowColors(true);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(20);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->setColumnWidth(0, 110);
    view_->setColumnWidth(1, 80);
    view_->setColumnWidth(2, 70);
    view_->setItemDelegateForColumn(1, new TabularNumericDelegate(view_, 2));
    view_->setItemDelegateForColumn(2, new TabularNumericDelegate(view_, 0));
    layout->addWidget(view_, 1);

    connect(minSize_, &QSpinBox::valueChanged, this, &ReconTapeWindow::onMinSizeChanged);
    connect(side_, &QComboBox::currentIndexChanged, this, &ReconTapeWindow::onSideFilterChanged);
    if (symbolBus)
        connect(symbolBus, &SymbolBus::symbolChanged, this, &ReconTapeWindow::setSymbol);
}

// Rows are matched to the symbol only on arrival, so old ones must be cleared here. The same text
// again keeps the tape.
void ReconTapeWindow::setSymbol(const QString& symbol)
{
    if (symbol == symbol_)
        return;
    symbol_ = symbol;
    model_->clearRows();
}

// An empty symbol_ lets prints of every instrument through.
void ReconTapeWindow::ingestTrade(const QString& symbol, double price, double size, bool isBuy)
{
    // Same instrument, not same text: an "ES" tape takes "ESZ5" prints as the ladder does.
    if (!symbol_.isEmpty() && !symbolsMatch(symbol_, symbol))
        return;
    // The finite checks are needed beside the sign checks, because NaN compares false with <= 0.0
    // and would get in.
    if (!std::isfinite(price) || !std::isfinite(size) || price <= 0.0 || size <= 0.0)
        return;
    // The row is stamped with local arrival time, as the call carries no trade time.
    model_->prependRow(TapeRow{QDateTime::currentDateTime(), symbol, price, size, isBuy});
}

void ReconTapeWindow::onMinSizeChanged(int min_size)
{
    proxy_->minSize = min_size;
    // minSize is a plain field, so assigning it does not refresh the view by itself.
    proxy_->refilter();
}

void ReconTapeWindow::onSideFilterChanged(int index)
{
    // The combo position is passed on as it is: 0 for all, 1 for buys, 2 for sells. Reordering the
    // items would change what is filtered.
    proxy_->sideFilter = index;
    proxy_->refilter();
}

} // namespace veltrane
