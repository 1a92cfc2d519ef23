#include "shell/CommandPalette.h"

#include "marketdata/SymbolBus.h"
#include "shell/CommandRegistry.h"
#include "ui/Translate.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace veltrane {

CommandPalette::CommandPalette(SymbolBus* symbolBus, QWidget* parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint), symbolBus_(symbolBus)
{
    setObjectName(QStringLiteral("commandPalette"));
    setWindowTitle(translate(QStringLiteral("Command Palette")));
    setModal(true);
    setFixedWidth(kWidth);
    setMaximumHeight(kMaxHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    searchField_ = new QLineEdit(this);
    searchField_->setPlaceholderText(
        QStringLiteral("Search commands  —  > commands  # panels  @ symbols  —  Enter / Esc"));
    searchField_->setClearButtonEnabled(true);
    connect(searchField_, &QLineEdit::textChanged, this, &CommandPalette::onQueryChanged);
    layout->addWidget(searchField_);
    resultList_ = new QListWidget(this);
    resultList_->setUniformItemSizes(true);
    resultList_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(resultList_, &QListWidget::itemActivated, this, &CommandPalette::onItemActivated);
    layout->addWidget(resultList_, 1);
}

SymbolBus* CommandPalette::symbolBus() const
{
    return symbolBus_.data();
}

void CommandPalette::popup()
{
    {
        const QSignalBlocker quiet(searchField_);
        searchField_->clear();
    }
    onQueryChanged(QString());
    placeOverParent();
    show();
    searchField_->setFocus();
    if (resultList_->count() > 0)
        resultList_->setCurrentRow(0);
}

void CommandPalette::placeOverParent()
{
    QRect area;
    if (QWidget* owner = parentWidget())
        area = owner->window()->geometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isEmpty())
        return;
    move(area.x() + (area.width() - width()) / 2, area.top() + kTopOffset);
}

// The registered commands in browse order; a query keeps those whose title holds it.
void CommandPalette::onQueryChanged(const QString& query)
{
    resultList_->clear();
    QString needle = query.trimmed();
    if (needle.startsWith(QLatin1Char('>')))
        needle = needle.mid(1).trimmed();
    for (const Command& command : CommandRegistry::instance()->commands()) {
        if (!needle.isEmpty() && !command.title.contains(needle, Qt::CaseInsensitive))
            continue;
        auto* item = new QListWidgetItem(command.title, resultList_);
        item->setData(kIdRole, command.id);
    }
    if (resultList_->count() > 0)
        resultList_->setCurrentRow(0);
}

void CommandPalette::onItemActivated()
{
    const QListWidgetItem* item = resultList_->currentItem();
    if (!item)
        return;
    const QString id = item->data(kIdRole).toString();
    if (id.isEmpty())
        return;
    hide();
    CommandRegistry::instance()->execute(id);
    accept();
}

void CommandPalette::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        onItemActivated();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int step = event->key() == Qt::Key_Up ? -1 : 1;
        const int row = resultList_->currentRow() + step;
        if (row >= 0 && row < resultList_->count())
            resultList_->setCurrentRow(row);
        event->accept();
        return;
    }
    default:
        QDialog::keyPressEvent(event);
    }
}

} // namespace veltrane
