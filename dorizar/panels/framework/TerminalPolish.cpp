#include "panels/framework/TerminalPolish.h"

#include "panels/framework/ModelToDelimitedText.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QTreeView>

namespace veltrane {

namespace {

void polishItemView(QAbstractItemView* view)
{
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    if (auto* table = qobject_cast<QTableView*>(view)) {
        if (QHeaderView* rows = table->verticalHeader()) {
            rows->setMinimumSectionSize(kTableMinimumRowHeightPx);
            rows->setDefaultSectionSize(kTableRowHeightPx);
        }
        return;
    }
    if (auto* tree = qobject_cast<QTreeView*>(view)) {
        tree->setUniformRowHeights(true);
        if (tree->indentation() > kTreeIndentationKeptUpToPx)
            tree->setIndentation(kTreeIndentationPx);
    }
}

// True when the copy was handled; an empty selection lets the key reach the view.
bool copySelectionToClipboard(QAbstractItemView* view)
{
    const QString text = selectionToTsv(view);
    if (text.isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    return true;
}

// Sees every event of the application: decides on the type first and casts only for the
// three it handles.
class TerminalPolishFilter : public QObject {
public:
    explicit TerminalPolishFilter(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
            if (auto* view = qobject_cast<QAbstractItemView*>(watched))
                polishItemView(view);
            break;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
                if (auto* view = qobject_cast<QAbstractItemView*>(watched)) {
                    if (copySelectionToClipboard(view))
                        return true;
                }
            }
            break;
        case QEvent::FocusIn:
            if (auto* view = qobject_cast<QAbstractItemView*>(watched))
                lastFocusedItemViewSlot() = view;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QPointer<QAbstractItemView>& lastFocusedItemViewSlot()
{
    static QPointer<QAbstractItemView> view;
    return view;
}

QAbstractItemView* lastFocusedItemView()
{
    return lastFocusedItemViewSlot().data();
}

void installTerminalPolish(QObject* app)
{
    if (!app)
        return;
    app->installEventFilter(new TerminalPolishFilter(app));
}

} // namespace veltrane
