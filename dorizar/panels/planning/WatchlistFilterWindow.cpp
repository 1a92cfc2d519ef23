#include "panels/planning/WatchlistFilterWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace veltrane {

namespace {

constexpr char kWatchlistFilterTitle[] = "Filter";
constexpr char kWatchlistFilterPlaceholder[] = "price > 20 and rvol > 2";
// A predicate is a line of conditions, never a document.
constexpr int kWatchlistFilterMaxChars = 1000;

} // namespace

WatchlistFilterWindow::WatchlistFilterWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : QWidget(parent), engine_(engine), symbolBus_(symbolBus)
{
}

void WatchlistFilterWindow::buildUi()
{
    if (predicateEdit_)
        return;
    auto* layout = new QVBoxLayout(this);
    predicateEdit_ = new QLineEdit(this);
    predicateEdit_->setMaxLength(kWatchlistFilterMaxChars);
    predicateEdit_->setPlaceholderText(QString::fromLatin1(kWatchlistFilterPlaceholder));
    predicateEdit_->setClearButtonEnabled(true);
    pendingLabel_ = new QLabel(pendingText(), this);
    pendingLabel_->setAlignment(Qt::AlignCenter);
    pendingLabel_->setWordWrap(true);
    layout->addWidget(predicateEdit_);
    layout->addWidget(pendingLabel_, 1);
}

QString WatchlistFilterWindow::predicate() const
{
    return predicateEdit_ ? predicateEdit_->text().trimmed() : QString();
}

QString WatchlistFilterWindow::pendingText() const
{
    return QStringLiteral("%1 — not built yet").arg(QString::fromLatin1(kWatchlistFilterTitle));
}

} // namespace veltrane
