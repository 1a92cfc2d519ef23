/*
 * Carries a symbol from the catalogue's requester to a backend fetch, and the answer back into the
 * catalogue. `request` starts a fetch that ends by an answer, a failure or the give-up timer; the
 * first of these goes to `settle`, which writes the outcome to the catalogue and reads back
 * whether the record still counts as failed. If so, `settle` schedules `request` again. The count
 * in `failedAttempts_` both sets the wait and tells a scheduled retry whether it is still current.
 */
#include "marketdata/InstrumentMasterFetcher.h"

#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/PanelDataFetcher.h"
#include "services/Logger.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

InstrumentMasterFetcher::InstrumentMasterFetcher(QObject* parent) : QObject(parent)
{
    retryScheduler_ = [this](int delayMs, std::function<void()> action) {
        QTimer::singleShot(delayMs, this, std::move(action));
    };
    // The requester sits in a process-wide catalogue, so it holds a guarded pointer, tested again
    // when the queued call runs.
    QPointer<InstrumentMasterFetcher> self(this);
    InstrumentCatalogue::instance().setRecordRequester([self](const QString& symbol) {
        // `want` may run on any thread; the fetch starts on this object's.
        if (self)
            QMetaObject::invokeMethod(self.data(), [self, symbol] { if (self) self->request(symbol); },
                                      Qt::AutoConnection);
    });
}

InstrumentMasterFetcher::~InstrumentMasterFetcher()
{
    InstrumentCatalogue::instance().setRecordRequester({});
}

void InstrumentMasterFetcher::setRetryScheduler(RetryScheduler scheduler)
{
    retryScheduler_ = std::move(scheduler);
}

int InstrumentMasterFetcher::retryDelayMs(int attempt)
{
    // The clamp keeps the shift within 64 bits. Attempt 0 waits 5 s and attempt 5 160 s; attempt 6
    // would wait 320 s and is cut to 300 s.
    const int doublings = std::clamp(attempt, 0, 16);
    return int(std::min<qint64>(qint64(kFirstRetryMs) << doublings, kLongestRetryMs));
}

std::optional<double> InstrumentMasterFetcher::tickOfRecord(const QByteArray& body)
{
    const QJsonValue tick = QJsonDocument::fromJson(body).object().value(QLatin1String("tick_size"));
    if (tick.isUndefined() || tick.isNull())
        return std::nullopt;
    // A quoted "0.25" becomes NaN, which the catalogue refuses, so it is asked for again; an
    // absent or null tick settles as the kind's default.
    return tick.isDouble() ? tick.toDouble() : std::numeric_limits<double>::quiet_NaN();
}

void InstrumentMasterFetcher::request(const QString& symbol)
{
    auto* fetcher = new PanelDataFetcher(this);
    auto* giveUp = new QTimer(fetcher);
    giveUp->setSingleShot(true);
    // Runs once per attempt: the timer is stopped and the fetcher's signals cut before settling,
    // so a late answer can't settle it twice. The fetcher may be emitting at this moment, hence
    // `deleteLater`, which takes the timer along as its child.
    const auto end = [this, fetcher, giveUp, symbol](std::optional<double> tick, bool failed) {
        giveUp->stop();
        fetcher->disconnect(this);
        fetcher->deleteLater();
        settle(symbol, tick, failed);
    };
    connect(fetcher, &PanelDataFetcher::fetched, this,
            [end](const QByteArray& body) { end(tickOfRecord(body), false); });
    connect(fetcher, &PanelDataFetcher::failed, this, [end](const QString&) { end(std::nullopt, true); });
    connect(giveUp, &QTimer::timeout, this, [end] { end(std::nullopt, true); });
    giveUp->start(giveUpMs_);
    fetcher->runOnNetworkThread();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("symbol"), symbol);
    fetcher->fetch(QString::fromLatin1(kMasterRoute) + u'?' + query.toString(QUrl::FullyEncoded), kRequestTimeoutMs);
}

void InstrumentMasterFetcher::settle(const QString& symbol, std::optional<double> tick, bool failed)
{
    InstrumentCatalogue& catalogue = InstrumentCatalogue::instance();
    bool taken = false;
    if (failed)
        catalogue.noteRecordFailed(symbol);
    else if (tick)
        taken = catalogue.noteMasterRecord(symbol, *tick);
    else
        catalogue.noteRecordMissing(symbol);
    // Asked of the catalogue because `taken` is also false for a second record, which is no
    // failure.
    const bool again = catalogue.facts(symbol).recordFailed;
    if (!again) {
        failedAttempts_.remove(symbol);
        logFormat(LogLevel::Info, "InstrumentMasterFetcher: {} tick {}", symbol.toStdString(),
                  taken ? QString::number(*tick, 'g', 10).toStdString() : std::string("none: kind default"));
    } else {
        // The first failure reads 0, stores 1 and waits 5 s; its retry fires only while the count
        // is still 1.
        const int attempt = failedAttempts_.value(symbol, 0);
        failedAttempts_.insert(symbol, attempt + 1);
        const int delayMs = retryDelayMs(attempt);
        logFormat(LogLevel::Warn, "InstrumentMasterFetcher: {} has no record yet ({}), asked again in {} s",
                  symbol.toStdString(), failed ? "the fetch failed" : "its tick was refused", delayMs / 1000);
        QPointer<InstrumentMasterFetcher> self(this);
        retryScheduler_(delayMs, [self, symbol, attempt] {
            // A sign-in's retry went first: this one is spent.
            if (self && self->failedAttempts_.value(symbol, -1) == attempt + 1)
                self->request(symbol);
        });
    }
    emit recordSettled(symbol);
}

void InstrumentMasterFetcher::retryFailed()
{
    // A copy of the keys, since `settle` may remove entries from the hash.
    const QStringList symbols = failedAttempts_.keys();
    for (const QString& symbol : symbols) {
        // A scheduled retry of this round no longer fires.
        failedAttempts_[symbol] += 1;
        request(symbol);
    }
}

} // namespace veltrane
