// Building the Time & Sales window and its keyboard and menu handling.
#include "profiles/TimeSalesWindow.h"

#include "marketdata/DepthBook.h"
#include "marketdata/SnapshotStore.h"
#include "ui/TabularNumericDelegate.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"
#include "ui/UiPalette.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QStackedLayout>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace veltrane {
namespace {

constexpr int kMaxMinSize = 100000;
constexpr std::array<int, 6> kMenuMinSizes{0, 5, 25, 100, 250, 500};

QString titleStyle()
{
    return QStringLiteral("QLabel { color: %1; font-weight: 600; font-size: 11px; }")
        .arg(uiPalette().textSecondary.name());
}

// The palette calls 112,119,128 (dark) "dim"; this panel's muted text uses it.
QString mutedStyle()
{
    return QStringLiteral("QLabel { color: %1; font-size: 10px; }").arg(uiPalette().textDim.name());
}

QString overlayStyle()
{
    return QStringLiteral(
               "QLabel { color: %1; font-size: 11px; letter-spacing: 1px; background: rgba(10, 10, 14, 200); }")
        .arg(uiPalette().textDim.name());
}

QFont tableFont(QFont font)
{
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    font.setFamilies(uiFontFamilies());
    font.setPointSize(9);
    return font;
}

} // namespace

TimeSalesWindow::TimeSalesWindow(QWidget* parent) : QWidget(parent), headerTimer_(this)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);
    buildHeader(outer);
    buildTable(outer);
    setFocusPolicy(Qt::StrongFocus);

    connect(&SnapshotStore::instance(), &SnapshotStore::timeSalesIngested, this,
            &TimeSalesWindow::onTimeSalesIngested);
    headerTimer_.setInterval(kHeaderRefreshMs);
    connect(&headerTimer_, &QTimer::timeout, this, [this] {
        prunePrintTimes(depthClockMs());
        refreshHeader();
    });
    headerTimer_.start();
    rebuildWorkspace();
}

void TimeSalesWindow::buildHeader(QVBoxLayout* outer)
{
    auto* row = new QHBoxLayout();
    title_ = new QLabel(translate(QStringLiteral("Time & Sales")), this);
    title_->setStyleSheet(titleStyle());
    row->addWidget(title_);
    row->addStretch();

    auto* minLabel = new QLabel(translate(QStringLiteral("min")), this);
    minLabel->setStyleSheet(mutedStyle());
    row->addWidget(minLabel);

    minSpin_ = new QSpinBox(this);
    minSpin_->setRange(0, kMaxMinSize);
    minSpin_->setValue(0);
    minSpin_->setSingleStep(1);
    minSpin_->setFixedWidth(64);
    minSpin_->setToolTip(translate(QStringLiteral("Only show prints of at least this size (contracts). 0 = show every print.")));
    connect(minSpin_, &QSpinBox::valueChanged, this, &TimeSalesWindow::setMinSize);
    row->addWidget(minSpin_);
    row->addSpacing(6);

    stats_ = new QLabel(QStringLiteral("0 live"), this);
    stats_->setTextFormat(Qt::RichText);
    stats_->setStyleSheet(mutedStyle());
    row->addWidget(stats_);
    outer->addLayout(row);
}

void TimeSalesWindow::buildTable(QVBoxLayout* outer)
{
    model_ = new TimeSalesModel(TimeSalesModel::kDefaultMaxRows, this);
    filter_ = new MinSizeFilterProxy(this);
    filter_->setSourceModel(model_);

    auto* container = new QWidget(this);
    auto* stack = new QStackedLayout(container);
    stack->setStackingMode(QStackedLayout::StackAll);

    table_ = new QTableView(container);
    table_->setModel(filter_);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(18);
    table_->setAlternatingRowColors(true);
    table_->setShowGrid(false);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setColumnHidden(TimeSalesModel::SymbolColumn, true);
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setResizeContentsPrecision(20);
    header->setStretchLastSection(true);
    table_->setFont(tableFont(table_->font()));
    // The cells already hold their text; the delegates only line the digits up.
    table_->setItemDelegateForColumn(TimeSalesModel::PriceColumn, new TabularNumericDelegate(table_, 2));
    table_->setItemDelegateForColumn(TimeSalesModel::SizeColumn, new TabularNumericDelegate(table_, 0));

    overlay_ = new QLabel(translate(QStringLiteral("AWAITING TAPE DATA")), container);
    overlay_->setAlignment(Qt::AlignCenter);
    overlay_->setStyleSheet(overlayStyle());
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);

    stack->addWidget(table_);
    stack->addWidget(overlay_);
    // Every widget of the stack shows at once; the current one is raised over the table.
    stack->setCurrentWidget(overlay_);
    overlay_->hide();
    outer->addWidget(container, 1);
}

void TimeSalesWindow::setMinSize(int minSize)
{
    // The spin box's own range: a larger value would come back from it cut to the top.
    const int bounded = std::clamp(minSize, 0, kMaxMinSize);
    if (bounded == minSize_)
        return;
    minSize_ = bounded;
    if (minSpin_->value() != bounded)
        minSpin_->setValue(bounded);
    filter_->setMinSize(bounded);
    refreshHeader();
}

int TimeSalesWindow::visibleRowCount() const
{
    return filter_->rowCount();
}

void TimeSalesWindow::clearTape()
{
    model_->clear();
    refreshHeader();
}

void TimeSalesWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        setMinSize(minSize_ + kMinSizeStep);
        break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        setMinSize(minSize_ - kMinSizeStep);
        break;
    case Qt::Key_C:
        clearTape();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TimeSalesWindow::fillContextMenu(QMenu& menu)
{
    QMenu* sizes = menu.addMenu(translate(QStringLiteral("Min size")));
    for (const int size : kMenuMinSizes) {
        const QString text = size == 0 ? translate(QStringLiteral("Show all")) : QStringLiteral(">= %1").arg(size);
        QAction* action = sizes->addAction(text);
        action->setCheckable(true);
        action->setChecked(size == minSize_);
        connect(action, &QAction::triggered, this, [this, size] { setMinSize(size); });
    }
    menu.addSeparator();
    connect(menu.addAction(translate(QStringLiteral("Clear tape"))), &QAction::triggered, this,
            &TimeSalesWindow::clearTape);
}

void TimeSalesWindow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    fillContextMenu(menu);
    menu.exec(event->globalPos());
    event->accept();
}

} // namespace veltrane
