/*
 * Filters a list of symbols by typed text and sends the chosen one to the symbol bus, then closes
 * the dialog. Each text change rebuilds the list in refilter, which selects the first row; the
 * arrow keys move that selection, and Enter or a double click ends in onActivate. The symbol to
 * route travels in the item's user data, apart from the text on display.
 */
#include "panels/planning/SymbolSwitcherDialog.h"

#include "marketdata/SymbolBus.h"
#include "ui/Translate.h"

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrane {

SymbolSwitcherDialog::SymbolSwitcherDialog(SymbolBus* symbolBus, const QStringList& symbols, QWidget* parent)
    : QDialog(parent), symbolBus_(symbolBus), symbols_(symbols)
{
    setWindowTitle(translate(QStringLiteral("Go to symbol")));
    resize(420, 420);
    // A dialog window, never a popup; Qt::Popup holds Qt::Window, so clearing it by flag
    // would turn the dialog into a child widget.
    setSizeGripEnabled(false);
    // The widgets have to exist before refilter reads them. The explicit refilter gives the first,
    // unfiltered list, since no text change has fired yet.
    buildUi();
    refilter();
}

const QStringList& SymbolSwitcherDialog::defaultSymbols()
{
    static const QStringList symbols{
        QStringLiteral("SPY"),  QStringLiteral("QQQ"),  QStringLiteral("IWM"),  QStringLiteral("DIA"),
        QStringLiteral("AAPL"), QStringLiteral("MSFT"), QStringLiteral("NVDA"), QStringLiteral("GOOGL"),
        QStringLiteral("META"), QStringLiteral("AMZN"), QStringLiteral("TSLA"), QStringLiteral("AMD"),
        QStringLiteral("JPM"),  QStringLiteral("BAC"),  QStringLiteral("GS"),   QStringLiteral("XOM"),
        QStringLiteral("CVX"),  QStringLiteral("JNJ"),  QStringLiteral("PFE"),  QStringLiteral("UNH"),
        QStringLiteral("KO"),   QStringLiteral("PEP"),  QStringLiteral("GLD"),  QStringLiteral("SLV"),
        QStringLiteral("USO"),  QStringLiteral("UVXY"), QStringLiteral("VIX"),  QStringLiteral("TLT"),
        QStringLiteral("HYG"),  QStringLiteral("EEM"),  QStringLiteral("FXE"),  QStringLiteral("UUP"),
        QStringLiteral("BTC"),  QStringLiteral("ETH"),
    };
    return symbols;
}

void SymbolSwitcherDialog::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    auto* header = new QLabel(
        QStringLiteral("<b style='color:#FF6B35;font-size:13pt'>%1</b><span style='color:#888'>  ·  %2  ·  %3</span>")
            .arg(translate(QStringLiteral("Go to symbol")).toHtmlEscaped(),
                 translate(QStringLiteral("type to filter")).toHtmlEscaped(),
                 translate(QStringLiteral("Enter to route")).toHtmlEscaped()),
        this);
    header->setTextFormat(Qt::RichText);
    edit_ = new QLineEdit(this);
    edit_->setPlaceholderText(translate(QStringLiteral("symbol…")));
    edit_->setStyleSheet(QStringLiteral("QLineEdit { background:#1a1e25; color:#FF6B35; font-size:14pt; "
                                        "padding:6px 8px; border:1px solid #3a3e45; }"));
    list_ = new QListWidget(this);
    layout->addWidget(header);
    layout->addWidget(edit_);
    layout->addWidget(list_, 1);
    connect(edit_, &QLineEdit::textChanged, this, &SymbolSwitcherDialog::refilter);
    connect(edit_, &QLineEdit::returnPressed, this, &SymbolSwitcherDialog::onActivate);
    connect(list_, &QListWidget::itemActivated, this, &SymbolSwitcherDialog::onActivate);
    connect(list_, &QListWidget::itemDoubleClicked, this, &SymbolSwitcherDialog::onActivate);
    connect(list_, &QListWidget::currentRowChanged, this, &SymbolSwitcherDialog::onListSelectionChanged);
    // Window-wide shortcuts let the arrows move the list selection while the focus, and so the
    // typing, stays in the edit field.
    auto* down = new QShortcut(QKeySequence(Qt::Key_Down), this);
    down->setContext(Qt::WindowShortcut);
    connect(down, &QShortcut::activated, this, [this] { moveCurrentRow(1); });
    auto* up = new QShortcut(QKeySequence(Qt::Key_Up), this);
    up->setContext(Qt::WindowShortcut);
    connect(up, &QShortcut::activated, this, [this] { moveCurrentRow(-1); });
    edit_->setFocus();
}

void SymbolSwitcherDialog::moveCurrentRow(int step)
{
    // Besides having nothing to move, an empty list would give std::clamp an upper bound of -1
    // below its lower bound of 0, which is undefined behaviour.
    if (list_->count() == 0)
        return;
    // The selection stops at both ends rather than wrapping. With no current row (-1), either step
    // lands on row 0.
    list_->setCurrentRow(std::clamp(list_->currentRow() + step, 0, list_->count() - 1));
}

// Typing "sp" over the default symbols gives two rows: the typed one carrying SP, then SPY. The
// typed row is first and selected, so Enter at once routes SP, while Down and then Enter routes
// SPY.
void SymbolSwitcherDialog::refilter()
{
    const QString text = edit_->text().trimmed();
    list_->clear();
    if (!text.isEmpty()) {
        const QString typed = text.toUpper();
        auto* item = new QListWidgetItem(translate(QStringLiteral("→ %1 (route as typed)")).arg(typed), list_);
        // The visible text is translated and decorated, so onActivate reads the bare symbol from
        // here.
        item->setData(Qt::UserRole, typed);
        item->setForeground(QColor(0xff, 0x6b, 0x35));
    }
    for (const QString& symbol : std::as_const(symbols_)) {
        // Every string contains the empty string, so a blank filter lists all the symbols.
        if (!symbol.contains(text, Qt::CaseInsensitive))
            continue;
        auto* item = new QListWidgetItem(symbol, list_);
        item->setData(Qt::UserRole, symbol);
    }
    if (list_->count() > 0)
        list_->setCurrentRow(0);
}

// With no current row the typed text stands in, trimmed and in upper case. An empty result leaves
// the dialog open. Without a bus nothing is routed, but the dialog still accepts.
void SymbolSwitcherDialog::onActivate()
{
    const QListWidgetItem* item = list_->currentItem();
    const QString symbol = item ? item->data(Qt::UserRole).toString() : edit_->text().trimmed().toUpper();
    if (symbol.isEmpty())
        return;
    if (symbolBus_)
        symbolBus_->setSymbol(symbol);
    accept();
}

// Moving the selection neither previews nor routes.
void SymbolSwitcherDialog::onListSelectionChanged() {}

} // namespace veltrane
