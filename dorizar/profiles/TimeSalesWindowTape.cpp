// The tape of the Time & Sales window: loads from the snapshot store, live intake, the
// print rate and the header statistics.
#include "profiles/TimeSalesWindow.h"

#include "engine/EngineError.h"
#include "engine/TimeSalesV2Workspace.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SnapshotStore.h"
#include "services/Logger.h"
#include "ui/Translate.h"
#include "ui/dense/DenseKit.h"

#include <QLabel>

#include <algorithm>
#include <climits>
#include <cmath>

namespace veltrane {
namespace {

QString filterMark(int minSize)
{
    if (minSize < 1)
        return {};
    return QStringLiteral("<span style='color:#f8c850'>  |  >=%1</span>").arg(minSize);
}

QString rateMark(double printsPerSecond)
{
    return QStringLiteral("<span style='color:#a8b0b8'>  |  pps %1</span>").arg(printsPerSecond, 0, 'f', 1);
}

} // namespace

void TimeSalesWindow::setSymbol(const QString& symbol)
{
    if (symbol.isEmpty() || symbol.compare(symbol_, Qt::CaseInsensitive) == 0)
        return;
    symbol_ = symbol;
    liveCount_ = 0;
    rebuildWorkspace();
}

void TimeSalesWindow::onTimeSalesIngested(const QString& symbol)
{
    if (symbol.compare(symbol_, Qt::CaseInsensitive) == 0)
        rebuildWorkspace();
}

void TimeSalesWindow::resetTapeSummary()
{
    cvd_ = 0.0;
    volume_ = 0.0;
    low_ = 0.0;
    high_ = 0.0;
    printCount_ = 0;
}

void TimeSalesWindow::rebuildWorkspace()
{
    const std::string symbolText = symbol_.toStdString();
    const QByteArray body = SnapshotStore::instance().timeSalesJson(symbol_);
    if (body.isEmpty()) {
        model_->clear();
        resetTapeSummary();
        refreshHeader();
        logFormat(LogLevel::Info, "TimeSalesWindow::rebuildWorkspace — no cached tape for {}", symbolText);
        return;
    }
    try {
        const TimeSalesV2Workspace workspace = TimeSalesV2Workspace::computeFromJson(symbol_, body);
        const TimeSalesV2Result& result = *workspace.result();
        printCount_ = static_cast<int>(std::min<uint64_t>(result.print_count, INT_MAX));
        cvd_ = result.net_delta;
        volume_ = result.total_size;
        low_ = result.price_low;
        high_ = result.price_high;
        model_->setWorkspace(result);
        logFormat(LogLevel::Info, "TimeSalesWindow::rebuildWorkspace — sym={} prints={}", symbolText, printCount_);
    } catch (const EngineError& error) {
        model_->clear();
        resetTapeSummary();
        logFormat(LogLevel::Info, "TimeSalesWindow::rebuildWorkspace — compute failed for {}: {}", symbolText,
                  error.toString().toStdString());
    }
    refreshHeader();
}

void TimeSalesWindow::ingestTrades(const QList<TradeTick>& batch)
{
    for (const TradeTick& tick : batch) {
        // Plain equality ignoring case: a dated contract of the root is another tape.
        if (!tick.readable() || tick.symbol.compare(symbol_, Qt::CaseInsensitive) != 0)
            continue;
        model_->addPrint(tick.symbol, tick.price, tick.size, tick.isBuy ? TapeAggressor::Buy : TapeAggressor::Sell);
        ++liveCount_;
        const int64_t nowMs = depthClockMs();
        notePrintTime(nowMs);
        prunePrintTimes(nowMs);
        if (!overlay_->isHidden() && model_->rowCount() > 0)
            overlay_->hide();
    }
}

void TimeSalesWindow::addPrint(double price, double size, TapeAggressor side, int64_t timeMs)
{
    model_->addPrint(symbol_, price, size, side);
    model_->flushPending();
    notePrintTime(timeMs);
    prunePrintTimes(timeMs);
    refreshHeader();
}

void TimeSalesWindow::notePrintTime(int64_t ms)
{
    printTimes_.push_back(ms);
    while (!printTimes_.empty() && printTimes_.front() < ms - kRateWindowMs)
        printTimes_.pop_front();
}

void TimeSalesWindow::prunePrintTimes(int64_t nowMs)
{
    while (!printTimes_.empty() && printTimes_.front() < nowMs - kRateWindowMs)
        printTimes_.pop_front();
    printsPerSecond_ = static_cast<double>(printTimes_.size()) / (kRateWindowMs / 1000.0);
}

QString TimeSalesWindow::statisticsText() const
{
    if (printCount_ <= 0) {
        return QStringLiteral("<span style='color:#70777f'>%1</span><span style='color:#a8b0b8'>  |  pps %2</span>%3")
            .arg(translate(QStringLiteral("%1 live")).arg(liveCount_), QString::number(printsPerSecond_, 'f', 1),
                 filterMark(minSize_));
    }
    const bool rising = cvd_ >= 0;
    return QStringLiteral("<span style='color:%1'>CVD %2%3</span>"
                          "<span style='color:#70777f'>  |  Vol %4  |  Rng %5-%6  |  n %7</span>%8%9")
        .arg(QLatin1String(rising ? "#3b82f6" : "#ef4444"), QLatin1String(rising ? "+" : "-"),
             dense::formatCount(std::abs(cvd_)), dense::formatCount(volume_), QString::number(low_, 'f', 2),
             QString::number(high_, 'f', 2), QString::number(printCount_), rateMark(printsPerSecond_),
             filterMark(minSize_));
}

void TimeSalesWindow::refreshHeader()
{
    title_->setText(translate(QStringLiteral("Time & Sales - %1")).arg(symbol_));
    overlay_->setVisible(model_->rowCount() == 0);
    stats_->setText(statisticsText());
}

} // namespace veltrane
