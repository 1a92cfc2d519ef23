/*
 * Shows the model's rows in a table, with a notice laid over it when there are none, and turns
 * button clicks into scale requests. Data arrives when the snapshot store reports new positions:
 * the cached JSON is computed into a workspace, the model takes over its rows, and the footer is
 * then refreshed from the model's total. Rows that change by other routes reach the notice through
 * the model's own signals, but the footer moves only when updateSummary is called. The buttons all
 * end in requestScale, which reads the table's selection and emits a signal without touching a
 * row.
 */
#include "zorevav/PositionsWindow.h"

#include "engine/EngineError.h"
#include "engine/PositionsV2Workspace.h"
#include "marketdata/SnapshotStore.h"
#include "services/Logger.h"
#include "settings/DisplayZone.h"
#include "ui/ApplicationStyle.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "zorevav/ColoredPnlDelegate.h"
#include "zorevav/ContentFitHeader.h"
#include "zorevav/EdgeHint.h"
#include "zorevav/FrozenColumn.h"

#include <veltrane/boundary.h>

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStackedLayout>
#include <QTableView>
#include <QVBoxLayout>

namespace veltrane {

namespace {

const char* const kPositionsEmptyText = "NO OPEN POSITIONS";
// The alpha of 200 out of 255 lets the table show faintly through the notice.
const char* const kPositionsEmptyStyle =
    "QLabel { color: #a0a5aa; font-size: 11px; letter-spacing: 1px; background: rgba(10, 10, 14, 200); }";
// Names no colour on purpose of the footer's logic: updateSummary colours this label through its
// palette, and a colour set in a style sheet would take precedence over that.
const char* const kPositionsPnlStyle =
    "font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif; font-size: 11pt; font-weight: 700;";
const char* const kPositionsTickStyle = "color: #a0a5aa; font-size: 9pt;";
const char* const kPositionsSelectedStyle = "color:#a0a5aa; font-size:10pt;";

} // namespace

PositionsWindow::PositionsWindow(EngineHandle* engine, QWidget* parent)
    : QWidget(parent), engine_(engine), model_(engine)
{
    setWindowTitle(QStringLiteral("Positions"));
    setMinimumSize(620, 280);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(makeCapsLabel(QStringLiteral("Open Positions")));

    auto* container = new QWidget(this);
    stack_ = new QStackedLayout(container);
    // StackAll keeps both pages visible at once, which lets the notice lie over the table instead
    // of replacing it.
    stack_->setStackingMode(QStackedLayout::StackAll);
    // Must run before the next line, because it creates table_. The table has no parent until the
    // stacked layout puts it into the container.
    buildTable();
    stack_->addWidget(table_);
    emptyStateLabel_ = new QLabel(QString::fromLatin1(kPositionsEmptyText), container);
    emptyStateLabel_->setAlignment(Qt::AlignCenter);
    emptyStateLabel_->setStyleSheet(QString::fromLatin1(kPositionsEmptyStyle));
    // The notice covers the whole table, so without this it would swallow the clicks and wheel
    // events meant for the table and its header.
    emptyStateLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack_->addWidget(emptyStateLabel_);
    stack_->setCurrentWidget(emptyStateLabel_); // over the table in stack-all mode
    table_->setVisible(true);
    // Only a starting state: the onPositionsIngested call that ends the constructor decides
    // whether the notice shows.
    emptyStateLabel_->setVisible(false);
    layout->addWidget(container, 1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(6);
    auto* selected = new QLabel(QStringLiteral("Selected:"), this);
    selected->setStyleSheet(QString::fromLatin1(kPositionsSelectedStyle));
    actions->addWidget(selected);
    const UiPalette& palette = uiPalette();
    const QColor closeBackground = isLightTheme() ? palette.hairline : QColor(26, 30, 37);
    // One entry per button, with the slot kept as a member pointer, so another action needs only a
    // row here and a slot of the same signature.
    const struct {
        const char* text;
        const char* tooltip;
        QColor background;
        QColor textColour;
        void (PositionsWindow::*action)();
    } buttons[] = {
        {"Close 25%", "Close 25% of the selected position", closeBackground, palette.accent,
         &PositionsWindow::onClose25},
        {"Close 50%", "Close 50% of the selected position", closeBackground, palette.accent,
         &PositionsWindow::onClose50},
        {"Close 100%", "Close the selected position entirely", QColor(42, 26, 26), palette.negative,
         &PositionsWindow::onClose100},
        {"Reverse", "Flatten and re-open with opposite side", QColor(42, 26, 37), QColor(224, 71, 158),
         &PositionsWindow::onReverse},
    };
    for (const auto& b : buttons) {
        QPushButton* button = makeActionButton(QString::fromLatin1(b.text), QString::fromLatin1(b.tooltip),
                                               b.background, b.textColour);
        connect(button, &QPushButton::clicked, this, b.action);
        actions->addWidget(button);
    }
    actions->addStretch();
    layout->addLayout(actions);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(12);
    pnlLabel_ = new QLabel(QStringLiteral("Portfolio PnL: —"), this);
    pnlLabel_->setStyleSheet(QString::fromLatin1(kPositionsPnlStyle));
    footer->addWidget(pnlLabel_);
    footer->addStretch();
    tickLabel_ = new QLabel(QStringLiteral("—"), this);
    tickLabel_->setStyleSheet(QString::fromLatin1(kPositionsTickStyle));
    footer->addWidget(tickLabel_);
    layout->addLayout(footer);

    connect(&SnapshotStore::instance(), &SnapshotStore::positionsIngested, this,
            &PositionsWindow::onPositionsIngested);
    // Paper fills open and close rows without a snapshot: the notice follows the rows.
    connect(&model_, &QAbstractItemModel::rowsInserted, this, &PositionsWindow::refreshEmptyState);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, &PositionsWindow::refreshEmptyState);
    // A reset emits neither rowsInserted nor rowsRemoved, so it needs its own connection to keep
    // the notice right.
    connect(&model_, &QAbstractItemModel::modelReset, this, &PositionsWindow::refreshEmptyState);
    // Loads whatever snapshot is already cached, since no signal will repeat it for a window
    // opened late. It has to come last: it uses the table's model, the notice and both footer
    // labels, and replaces the placeholder texts given to those labels above.
    onPositionsIngested();
}

void PositionsWindow::buildTable()
{
    table_ = new QTableView;
    table_->setObjectName(QStringLiteral("positionsTable"));
    // The view does not take ownership; the model remains a member of the window.
    table_->setModel(&model_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // requestScale depends on these two settings: selectedRows reports only rows selected in full,
    // and single selection leaves at most one of them.
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setAlternatingRowColors(true);
    table_->setShowGrid(false);
    table_->verticalHeader()->hide();

    // Every column as wide as its widest cell: a stretched one cut six-figure prices and P&L
    // at the panel's narrowest; the table scrolls sideways past the frozen symbol instead.
    QHeaderView* header = new ContentFitHeader(table_);
    header->setMinimumSectionSize(64);

    // A view does not own its column delegates, so the window is made their parent and deletes
    // them.
    for (const int column : {PositionsModel::QtyColumn, PositionsModel::PnlColumn, PositionsModel::PnlPercentColumn})
        table_->setItemDelegateForColumn(column, new ColoredPnlDelegate(this));
    auto* unsigned_ = new ColoredPnlDelegate(this);
    // Last holds a price, whose sign says nothing about gain or loss, so this delegate has
    // colouring by sign turned off.
    unsigned_->setColorBySign(false);
    table_->setItemDelegateForColumn(PositionsModel::LastColumn, unsigned_);
    installFrozenColumn(table_);
}

QPushButton* PositionsWindow::makeActionButton(const QString& text, const QString& tooltip, const QColor& background,
                                               const QColor& textColour)
{
    auto* button = new QPushButton(text, this);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(flatButtonStyleSheet(background, textColour));
    return button;
}

void PositionsWindow::onPositionsIngested()
{
    // The rows come first because the footer sums them; in the other order it would show the total
    // of the previous snapshot.
    rebuildWorkspace();
    updateSummary();
}

// Brings the snapshot's own rows in line with the cache. An empty body and a failed computation
// end alike: those rows are removed, so outdated positions do not linger, while paper rows and
// pushed broker rows stay. The footer is left alone, so a direct caller has to follow up with
// updateSummary.
void PositionsWindow::rebuildWorkspace()
{
    const QByteArray body = SnapshotStore::instance().positionsJson();
    // Paper rows are the shell's: only the snapshot's own rows follow the snapshot.
    if (body.isEmpty()) {
        model_.replaceSnapshotRows({});
        refreshEmptyState();
        logFormat(LogLevel::Info, "PositionsWindow::rebuildWorkspace — no cached positions snapshot");
        return;
    }
    try {
        // The workspace is released when it leaves this scope.
        const PositionsV2Workspace workspace = PositionsV2Workspace::computeFromJson(body);
        model_.setFromWorkspace(workspace);
        // The result may be null, in which case the log line reports zeros.
        const PositionsV2Result* result = workspace.result();
        logFormat(LogLevel::Info, "PositionsWindow::rebuildWorkspace — rows={} net_liq={:.2f}",
                  result ? result->row_count : 0, result ? result->net_liq : 0.0);
    } catch (const EngineError& error) {
        model_.replaceSnapshotRows({});
        logFormat(LogLevel::Info, "PositionsWindow::rebuildWorkspace — compute failed: {}",
                  error.toString().toStdString());
    }
    // Called directly as well as through the model's signals, because a reload that leaves an
    // empty model empty need not emit any of them.
    refreshEmptyState();
}

void PositionsWindow::refreshEmptyState()
{
    emptyStateLabel_->setVisible(model_.rowCount() == 0);
}

void PositionsWindow::updateSummary()
{
    const double total = model_.totalOpenPnl();
    // The pattern is translated with its placeholder still in it, so a single translation serves
    // every amount.
    pnlLabel_->setText(translate(QStringLiteral("Portfolio PnL: %1")).arg(signedMoneyText(total)));
    const UiPalette& ui = uiPalette();
    const QColor colour = total > 0 ? ui.positive : (total < 0 ? ui.negative : ui.textMuted);
    // pnlColour_ starts without a value, and an empty optional differs from every colour, so the
    // first call always sets the palette. Later calls do so only when the total changes between
    // gain, loss and zero, or when the theme's colour itself differs.
    if (pnlColour_ != colour.rgba()) {
        pnlColour_ = colour.rgba();
        QPalette palette = pnlLabel_->palette();
        palette.setColor(QPalette::WindowText, colour);
        pnlLabel_->setPalette(palette);
    }

    // Before the first mark there is no time to show. The constructor's own refresh takes this
    // path.
    if (tickCount == 0) {
        tickLabel_->setText(translate(QStringLiteral("Last tick: --   |   Ticks: 0")));
        return;
    }
    // The clock is read as UTC, and toDisplayTime then converts it to the zone the user sees.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(qint64(veltrane_wall_clock_ms()), Qt::UTC);
    tickLabel_->setText(translate(QStringLiteral("Last tick: %1   |   Ticks: %2"))
                            .arg(toDisplayTime(now).toString(QStringLiteral("HH:mm:ss.zzz")),
                                 QString::number(tickCount)));
}

// Shared end of the four button slots. Without a selected row it returns silently, so the buttons
// can stay enabled all the time. A model reset clears the selection, after which a click does
// nothing until a row is picked again.
void PositionsWindow::requestScale(int pct, bool reverse)
{
    const QModelIndexList rows = table_->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return;
    const QString symbol = model_.data(model_.index(rows.first().row(), 0), Qt::DisplayRole).toString();
    if (!symbol.isEmpty())
        emit scaleRequested(symbol, pct, reverse);
}

void PositionsWindow::onClose25()
{
    requestScale(25, false);
}

void PositionsWindow::onClose50()
{
    requestScale(50, false);
}

void PositionsWindow::onClose100()
{
    requestScale(100, false);
}

void PositionsWindow::onReverse()
{
    // A reversal is sent as a full close plus the flag, so a receiver must check the flag to tell
    // it from Close 100%.
    requestScale(100, true);
}

} // namespace veltrane
