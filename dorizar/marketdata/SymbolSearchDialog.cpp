#include "marketdata/SymbolSearchDialog.h"

#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/SymbolCatalog.h"
#include "ui/Translate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace veltrane {

namespace {

constexpr const char* kTitle = "Symbol Search";
constexpr const char* kPlaceholder = "Type a symbol (ES, AAPL, SPY...) — Enter to pick, ESC to close";
constexpr const char* kMatchCount = "%1 of %2 match";
constexpr const char* kRemoteMatchCount = "%1 match · futures, FX, crypto + listed companies";
constexpr const char* kSearchPath = "/api/panels/symbol-search?q=%1&limit=25";
constexpr int kSearchDebounceMs = 140;
constexpr int kSearchTimeoutMs = 8000;
constexpr qsizetype kSymbolColumnWidth = 6;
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

// "  ES      E-mini S&P 500": the symbol padded to a column, then its name when known.
QString rowText(const QString& symbol)
{
    const QString prefix = QStringLiteral("  ");
    const QString name = symbolDisplayName(symbol);
    if (name.isEmpty())
        return prefix + symbol;
    return prefix + symbol.leftJustified(kSymbolColumnWidth) + QStringLiteral("  ") + name;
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
    // No backend search at opening: the whole catalogue is the answer to nothing typed.
    refreshMatches(QString());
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
    if (!fetcher) {
        fetcher = new PanelDataFetcher(this);
        connect(fetcher, &PanelDataFetcher::fetched, this, &SymbolSearchDialog::onSearchReply);
        debounceTimer = new QTimer(this);
        debounceTimer->setSingleShot(true);
        debounceTimer->setInterval(kSearchDebounceMs);
        connect(debounceTimer, &QTimer::timeout, this, &SymbolSearchDialog::onDebounceElapsed);
    }
    pendingQuery = text;
    debounceTimer->start();
    refreshMatches(text);
}

void SymbolSearchDialog::refreshMatches(const QString& text)
{
    const QStringList matches = searchSymbolCatalog(text);
    populate(matches);
    // The catalogue count says nothing once the backend has brought listed companies.
    if (hasRegisteredSymbolNames())
        footer->setText(translate(QString::fromUtf8(kRemoteMatchCount)).arg(matches.size()));
    else
        footer->setText(translate(QString::fromUtf8(kMatchCount)).arg(matches.size()).arg(symbolCatalog().size()));
}

void SymbolSearchDialog::populate(const QStringList& symbols)
{
    list->clear();
    for (const QString& symbol : symbols) {
        auto* row = new QListWidgetItem(rowText(symbol), list);
        row->setData(Qt::UserRole, symbol);
    }
    if (list->count() > 0)
        list->setCurrentRow(0);
}

void SymbolSearchDialog::onDebounceElapsed()
{
    const QString query = pendingQuery.trimmed();
    if (query.isEmpty())
        return;
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(query));
    fetcher->fetch(QString::fromLatin1(kSearchPath).arg(encoded), kSearchTimeoutMs);
}

void SymbolSearchDialog::onSearchReply(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return;
    const QJsonObject answer = document.object();
    const QString query = answer.value(QStringLiteral("query")).toString().trimmed();
    if (query.compare(edit->text().trimmed(), Qt::CaseInsensitive) != 0)
        return;
    QList<std::pair<QString, QString>> names;
    QStringList tickers;
    for (const QJsonValue& value : answer.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject row = value.toObject();
        const QString ticker = row.value(QStringLiteral("ticker")).toString();
        if (ticker.isEmpty())
            continue;
        names.append({ticker, row.value(QStringLiteral("name")).toString()});
        tickers.append(ticker.toUpper());
    }
    registerSymbolNames(names);
    setRemoteSearchResults(query.toUpper(), tickers);
    refreshMatches(edit->text());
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
