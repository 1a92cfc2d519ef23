#include "marketdata/SymbolSearchDialog.h"

#include "marketdata/SymbolBus.h"
#include "marketdata/SymbolCatalog.h"
#include "ui/Translate.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace veltrane {

namespace {

constexpr const char* kTitle = "Symbol Search";
constexpr const char* kPlaceholder = "Type a symbol (ES, AAPL, SPY...) — Enter to pick, ESC to close";
constexpr const char* kMatchCount = "%1 of %2 match";
constexpr const char* kFont = "font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;";

SymbolSearchDialog::ExecHook& execHook()
{
    static SymbolSearchDialog::ExecHook hook;
    return hook;
}

// The bare symbol of a row: its data when it carries one, else its visible text.
QString rowSymbol(const QListWidgetItem& item)
{
    const QVariant data = item.data(Qt::UserRole);
    return data.isValid() ? data.toString() : item.text();
}

} // namespace

SymbolSearchDialog::SymbolSearchDialog(SymbolBus* symbolBus, QWidget* parent) : QDialog(parent), bus(symbolBus)
{
    setWindowTitle(translate(QString::fromUtf8(kTitle)));
    setModal(true);
    resize(360, 420);

    edit = new QLineEdit(this);
    edit->setPlaceholderText(translate(QString::fromUtf8(kPlaceholder)));
    edit->setClearButtonEnabled(true);
    edit->setStyleSheet(QStringLiteral("QLineEdit { %1 font-size: 12pt; padding: 6px; }").arg(QLatin1String(kFont)));

    list = new QListWidget(this);
    list->setStyleSheet(QStringLiteral("QListWidget { %1 font-size: 11pt; selection-background-color: #14141a; "
                                       "selection-color: #ff6b35; }")
                            .arg(QLatin1String(kFont)));

    footer = new QLabel(this);
    footer->setStyleSheet(QStringLiteral("color: #888; font-size: 9pt;"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(edit, 0);
    layout->addWidget(list, 1);
    layout->addWidget(footer, 0);

    connect(edit, &QLineEdit::textChanged, this, &SymbolSearchDialog::onFilterTextChanged);
    connect(edit, &QLineEdit::returnPressed, this, &SymbolSearchDialog::onPickCurrent);
    connect(list, &QListWidget::itemActivated, this, [this](QListWidgetItem*) { onPickCurrent(); });

    edit->setFocus(Qt::OtherFocusReason);
    onFilterTextChanged(QString());
}

SymbolSearchDialog::~SymbolSearchDialog() = default;

void SymbolSearchDialog::setExecHookForTests(ExecHook hook)
{
    execHook() = std::move(hook);
}

int SymbolSearchDialog::exec()
{
    if (const ExecHook& hook = execHook())
        return hook(*this);
    return QDialog::exec();
}

void SymbolSearchDialog::onFilterTextChanged(const QString& text)
{
    const QStringList matches = searchSymbolCatalog(text);
    list->clear();
    for (const QString& symbol : matches) {
        auto* row = new QListWidgetItem(QStringLiteral("  ") + symbol, list);
        row->setData(Qt::UserRole, symbol);
    }
    if (list->count() > 0)
        list->setCurrentRow(0);
    footer->setText(translate(QString::fromUtf8(kMatchCount)).arg(matches.size()).arg(symbolCatalog().size()));
}

void SymbolSearchDialog::onPickCurrent()
{
    const QListWidgetItem* item = list->currentItem();
    if (!item)
        return;
    const QString symbol = rowSymbol(*item);
    pickedSymbol = symbol.trimmed().toUpper();
    if (!pickOnly && bus)
        bus->setSymbol(symbol);
    emit picked(pickedSymbol);
    accept();
}

void SymbolSearchDialog::keyPressEvent(QKeyEvent* event)
{
    const int step = event->key() == Qt::Key_Up ? -1 : event->key() == Qt::Key_Down ? 1 : 0;
    if (step == 0) {
        QDialog::keyPressEvent(event);
        return;
    }
    if (list->count() > 0)
        list->setCurrentRow(std::clamp(list->currentRow() + step, 0, list->count() - 1));
    event->accept();
}

} // namespace veltrane
