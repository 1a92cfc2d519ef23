#include "ui/InterfaceTexts.h"

#include "ui/PaintedTexts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

namespace veltrane {

namespace {

// Only a true bool marks: a model may answer a role it does not know with another value.
bool marksData(const QVariant& value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

bool isDataIndex(const QModelIndex& index)
{
    if (!index.isValid())
        return false;
    if (marksData(index.data(kShownAsDataRole)))
        return true;
    const QAbstractItemModel* model = index.model();
    return marksData(model->headerData(index.column(), Qt::Horizontal, kShownAsDataRole)) ||
        marksData(model->headerData(index.row(), Qt::Vertical, kShownAsDataRole));
}

// Keeps the texts each widget paints unless they are data: a render sends each widget of the
// tree its paint event in turn, so the texts drawn after one belong to that widget.
class InterfaceTextEngine : public TextKeepingEngine {
public:
    void paintingWidget(QWidget* widget)
    {
        data_ = isShownAsData(*widget);
        view_ = nullptr;
        if (auto* view = qobject_cast<QAbstractItemView*>(widget->parentWidget()); view && view->viewport() == widget)
            view_ = view;
    }

    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        if (data_ || PaintingData::active())
            return;
        if (view_) {
            // A cell's text is found by the middle of its ink, in the viewport's coordinates.
            const QPointF middle(at.x() + item.width() / 2, at.y() - item.ascent() / 2);
            if (isDataIndex(view_->indexAt(painter()->transform().map(middle).toPoint())))
                return;
        }
        TextKeepingEngine::drawTextItem(at, item);
    }

private:
    bool data_ = false;
    QAbstractItemView* view_ = nullptr;
};

class PaintWatch : public QObject {
public:
    explicit PaintWatch(InterfaceTextEngine& engine) : engine_(engine) { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            engine_.paintingWidget(static_cast<QWidget*>(watched));
        return false;
    }

private:
    InterfaceTextEngine& engine_;
};

class InterfaceTextDevice : public FixedDpiPaintDevice {
public:
    explicit InterfaceTextDevice(QSize size) : FixedDpiPaintDevice(size) {}

    QPaintEngine* paintEngine() const override { return &engine_; }
    InterfaceTextEngine& engine() const { return engine_; }

private:
    mutable InterfaceTextEngine engine_;
};

// A tab widget, a stacked view, a tab bar of its own or a choice marked as switching modes:
// what a trader switches between. A tab widget's own bar and stack are read through it.
struct Switcher {
    QWidget* widget = nullptr;

    int count() const
    {
        if (auto* tabs = qobject_cast<QTabWidget*>(widget))
            return tabs->count();
        if (auto* bar = qobject_cast<QTabBar*>(widget))
            return bar->count();
        if (auto* choice = qobject_cast<QComboBox*>(widget))
            return choice->count();
        return static_cast<QStackedWidget*>(widget)->count();
    }
    int current() const
    {
        if (auto* tabs = qobject_cast<QTabWidget*>(widget))
            return tabs->currentIndex();
        if (auto* bar = qobject_cast<QTabBar*>(widget))
            return bar->currentIndex();
        if (auto* choice = qobject_cast<QComboBox*>(widget))
            return choice->currentIndex();
        return static_cast<QStackedWidget*>(widget)->currentIndex();
    }
    // A tab a trader cannot click is no view of theirs.
    bool opens(int index) const
    {
        if (auto* tabs = qobject_cast<QTabWidget*>(widget))
            return tabs->isTabEnabled(index) && tabs->isTabVisible(index);
        if (auto* bar = qobject_cast<QTabBar*>(widget))
            return bar->isTabEnabled(index) && bar->isTabVisible(index);
        return true;
    }
    void show(int index) const
    {
        if (auto* tabs = qobject_cast<QTabWidget*>(widget))
            tabs->setCurrentIndex(index);
        else if (auto* bar = qobject_cast<QTabBar*>(widget))
            bar->setCurrentIndex(index);
        else if (auto* choice = qobject_cast<QComboBox*>(widget))
            choice->setCurrentIndex(index);
        else
            static_cast<QStackedWidget*>(widget)->setCurrentIndex(index);
    }
};

bool isSwitcher(QWidget* widget)
{
    if (qobject_cast<QTabWidget*>(widget))
        return true;
    if (qobject_cast<QComboBox*>(widget))
        return widget->property(kSwitchesViewsProperty).toBool();
    if (qobject_cast<QTabBar*>(widget) || qobject_cast<QStackedWidget*>(widget))
        return !qobject_cast<QTabWidget*>(widget->parentWidget());
    return false;
}

QList<QWidget*> shownSwitchers(QWidget& root)
{
    QList<QWidget*> found;
    for (QWidget* child : root.findChildren<QWidget*>()) {
        if (isSwitcher(child) && child->isVisible() && !isShownAsData(*child))
            found.append(child);
    }
    return found;
}

// A page shown for the first time is laid out before it is read, as the next event pass would.
void layOut(QWidget& switcher)
{
    QList<QStackedWidget*> stacks = switcher.findChildren<QStackedWidget*>(Qt::FindDirectChildrenOnly);
    if (auto* stack = qobject_cast<QStackedWidget*>(&switcher))
        stacks.append(stack);
    for (QStackedWidget* stack : stacks) {
        stack->layout()->invalidate();
        stack->layout()->activate();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

class ViewReader {
public:
    explicit ViewReader(QWidget& root) : root_(root) {}

    void readEveryView()
    {
        read();
        sweep(shownSwitchers(root_));
    }

    QStringList texts;

private:
    void read()
    {
        for (const QString& painted : interfaceTextsOfView(root_)) {
            const QString text = painted.simplified();
            if (!text.isEmpty() && !seen_.contains(text)) {
                seen_.insert(text);
                texts.append(text);
            }
        }
    }

    // Each switcher is swept once: every other view shown and read, then the one it showed
    // again. One a view brings into sight is swept within it.
    void sweep(const QList<QWidget*>& switchers)
    {
        for (QWidget* widget : switchers) {
            const QPointer<QWidget> alive(widget);
            if (swept_.contains(widget) || !widget->isVisible())
                continue;
            swept_.insert(widget);
            const Switcher switcher{widget};
            const int kept = switcher.current();
            for (int index = 0; alive && index < switcher.count(); ++index) {
                if (index == kept || !switcher.opens(index))
                    continue;
                switcher.show(index);
                layOut(*widget);
                read();
                QList<QWidget*> inSight;
                for (QWidget* other : shownSwitchers(root_)) {
                    if (!swept_.contains(other))
                        inSight.append(other);
                }
                sweep(inSight);
            }
            if (alive && kept >= 0) {
                switcher.show(kept);
                layOut(*widget);
            }
        }
    }

    QWidget& root_;
    QSet<QString> seen_;
    QSet<QWidget*> swept_;
};

} // namespace

void markSwitchesViews(QWidget& choice)
{
    choice.setProperty(kSwitchesViewsProperty, true);
}

void markShownAsData(QWidget& widget)
{
    widget.setProperty(kShownAsDataProperty, true);
}

bool isShownAsData(const QWidget& widget)
{
    for (const QWidget* at = &widget; at; at = at->parentWidget()) {
        if (at->property(kShownAsDataProperty).toBool())
            return true;
    }
    return false;
}

QStringList interfaceTextsOfView(QWidget& widget)
{
    InterfaceTextDevice device(widget.size());
    {
        const PaintWatch watch(device.engine());
        widget.render(&device);
    }
    return device.engine().texts;
}

QStringList interfaceTexts(QWidget& widget)
{
    if (widget.width() <= 0 || widget.height() <= 0)
        return {};
    ViewReader reader(widget);
    reader.readEveryView();
    return reader.texts;
}

} // namespace veltrane
