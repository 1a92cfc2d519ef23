/*
 * Polls the backend for renko bricks and passes each outcome to the sink. run() stores the symbol
 * and brick that later timer ticks reuse through fetch(). stop() clears both, so even a direct
 * fetch() then sends nothing.
 */
#include "dom/DomRenkoRefresh.h"

#include "marketdata/PanelDataFetcher.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

namespace veltrane {

void DomRenkoRefresh::run(const QString& symbol, double brick)
{
    if (symbol.isEmpty() || !(brick > 0)) {
        stop();
        return;
    }
    symbol_ = symbol;
    brick_ = brick;
    if (!timer_) {
        timer_ = new QTimer(owner_);
        QObject::connect(timer_, &QTimer::timeout, timer_, [this] { fetch(); });
    }
    // Starting a running timer restarts its interval, so changed settings get a full period after
    // the immediate fetch.
    timer_->start(kRefreshMs);
    fetch();
}

void DomRenkoRefresh::stop()
{
    symbol_.clear();
    brick_ = 0;
    if (timer_)
        timer_->stop();
}

bool DomRenkoRefresh::running() const
{
    return timer_ && timer_->isActive();
}

void DomRenkoRefresh::fetch()
{
    // An unset mayFetch allows the fetch; a refusal skips this tick only, as the timer keeps
    // running.
    if (symbol_.isEmpty() || !(brick_ > 0) || (sink_.mayFetch && !sink_.mayFetch()))
        return;
    if (!fetcher_) {
        fetcher_ = new PanelDataFetcher(owner_);
        QObject::connect(fetcher_, &PanelDataFetcher::fetched, fetcher_,
                         [this](const QByteArray& body) { deliver(body); });
        QObject::connect(fetcher_, &PanelDataFetcher::failed, fetcher_, [this](const QString& /*reason*/) {
            if (sink_.failed)
                sink_.failed(fetcher_->lastStatus() == 400);
        });
    }
    fetcher_->fetch(requestPath(symbol_, brick_), kTimeoutMs);
}

QString DomRenkoRefresh::requestPath(const QString& symbol, double brick)
{
    // Both values go in through one arg() call, so an encoded %2F in the symbol is not taken for
    // the %2 placeholder.
    return QStringLiteral("/api/chart?symbol=%1&bar=renko&brick=%2&days=1")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(symbol)), QString::number(brick, 'g', 6));
}

} // namespace veltrane
