/*
 * Shows the call-out log in a table with a running count, and lays a notice over the table while
 * the log is empty. CalloutLog::appended drives it: onAppended() resets the model, then
 * refreshCount() updates the label, the notice and the reported panel state. A click goes the
 * other way, from view row to log entry to the jumpRequested signal. The window keeps no lines of
 * its own, so rows and texts are looked up in the log at each call.
 */
#include "voice/CalloutLogWindow.h"

#include "ui/PanelDataState.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "voice/CalloutLog.h"
#include "voice/CalloutLogModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStackedLayout>
#include <QTableView>
#include <QVBoxLayout>

namespace veltrane {

CalloutLogWindow::CalloutLogWindow(QWidget* parent) : QWidget(parent)
{
    const UiPalette& palette = uiPalette();
    const QString faint = palette.textDim.name();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(translate(QStringLiteral("Tavrin Call-outs")), this);
    title->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: 600; font-size: 11px; }")
                             .arg(palette.textSecondary.name()));
    header->addWidget(title);
    header->addStretch();
    countLabel_ = new QLabel(this);
    countLabel_->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 10px; }").arg(faint));
    header->addWidget(countLabel_);
    outer->addLayout(header);

    auto* body = new QWidget(this);
    auto* stack = new QStackedLayout(body);
    // StackAll keeps both pages visible, where the default mode would show just the current one.
    // Showing or hiding the notice is then left to refreshCount().
    stack->setStackingMode(QStackedLayout::StackAll);
    outer->addWidget(body, 1);

    model_ = new CalloutLogModel(this);
    view_ = new QTableView(body);
    view_->setModel(model_);
    view_->verticalHeader()->setVisible(false);
    view_->verticalHeader()->setDefaultSectionSize(18);
    view_->setAlternatingRowColors(true);
    view_->setShowGrid(false);
    view_->setWordWrap(false);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Column widths are measured from a limited number of rows, which keeps the cost of a refit
    // small although the model is reset at each new line.
    view_->horizontalHeader()->setResizeContentsPrecision(20);
    view_->horizontalHeader()->setStretchLastSection(true);
    QFont font = view_->font();
    font.setStyleHint(QFont::Monospace);
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Verdana"), QStringLiteral("Segoe UI"),
                      QStringLiteral("Arial")});
    font.setPointSize(9);
    view_->setFont(font);
    view_->setToolTip(translate(QStringLiteral("Click a call to point the charts at that moment.")));
    stack->addWidget(view_);

    emptyNotice_ = new QLabel(translate(QStringLiteral("NOTHING CALLED YET THIS SESSION")), body);
    emptyNotice_->setAlignment(Qt::AlignCenter);
    emptyNotice_->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 11px; letter-spacing: 1px; background: rgba(10, 10, 14, 200); }")
            .arg(faint));
    // Lets clicks and wheel events pass through the notice to whatever lies below it.
    emptyNotice_->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(emptyNotice_);
    // The notice lies over the empty table.
    emptyNotice_->raise();

    connect(view_, &QTableView::clicked, this, &CalloutLogWindow::onRowClicked);
    // The log lives as long as the process and outlasts the window; with this as the receiver, Qt
    // drops the connection when the window is destroyed.
    connect(&CalloutLog::instance(), &CalloutLog::appended, this, &CalloutLogWindow::onAppended);
    // The log may already hold lines from before the window was opened, so the count and the
    // notice are set once without waiting for a signal.
    refreshCount();
}

int CalloutLogWindow::rowCount() const
{
    return model_->rowCount();
}

QString CalloutLogWindow::textAt(int row) const
{
    const int at = CalloutLogModel::entryIndexForRow(row);
    return at < 0 ? QString() : CalloutLog::instance().entry(at).text;
}

void CalloutLogWindow::refreshCount()
{
    const int n = model_->rowCount();
    countLabel_->setText(translateCount(QStringLiteral("%1 call"), QStringLiteral("%1 calls"), n));
    emptyNotice_->setVisible(n == 0);
    // Nothing called yet is the log's empty state, not its data.
    reportPanelDataState(this, n > 0 ? PanelDataState::Live : PanelDataState::Empty);
}

void CalloutLogWindow::onAppended()
{
    // A full reset, not a row insert: at 500 entries an append also drops the oldest, so the count
    // stays at 500 while every row moves to another entry.
    model_->reload();
    refreshCount();
}

void CalloutLogWindow::onRowClicked(const QModelIndex& index)
{
    const int at = CalloutLogModel::entryIndexForRow(index.row());
    if (at < 0)
        return;
    const CalloutLog::Entry& entry = CalloutLog::instance().entry(at);
    // The symbol may be empty, since the log accepts lines without one; receivers have to cope
    // with that.
    emit jumpRequested(entry.symbol, entry.atMs);
}

} // namespace veltrane
