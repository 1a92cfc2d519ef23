#include "marketdata/InstrumentMasterFetcher.h"

#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/PanelDataFetcher.h"
#include "services/Logger.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include <cmath>
#include <limits>

namespace veltrane {

InstrumentMasterFetcher::InstrumentMasterFetcher(QObject* parent) : QObject(parent)
{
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

std::optional<double> InstrumentMasterFetcher::tickOfRecord(const QByteArray& body)
{
    const QJsonValue tick = QJsonDocument::fromJson(body).object().value(QLatin1String("tick_size"));
    if (tick.isUndefined() || tick.isNull())
        return std::nullopt;
    return tick.isDouble() ? tick.toDouble() : std::numeric_limits<double>::quiet_NaN();
}

void InstrumentMasterFetcher::request(const QString& symbol)
{
    auto* fetcher = new PanelDataFetcher(this);
    auto* giveUp = new QTimer(fetcher);
    giveUp->setSingleShot(true);
    const auto settle = [this, fetcher, giveUp, symbol](std::optional<double> tick) {
        giveUp->stop();
        fetcher->disconnect(this);
        const bool taken = tick && InstrumentCatalogue::instance().noteMasterRecord(symbol, *tick);
        if (!tick)
            InstrumentCatalogue::instance().noteRecordMissing(symbol);
        logFormat(LogLevel::Info, "InstrumentMasterFetcher: {} tick {}", symbol.toStdString(),
                  taken ? QString::number(*tick, 'g', 10).toStdString() : std::string("none: kind default"));
        fetcher->deleteLater();
        emit recordSettled(symbol);
    };
    connect(fetcher, &PanelDataFetcher::fetched, this, [settle](const QByteArray& body) { settle(tickOfRecord(body)); });
    connect(fetcher, &PanelDataFetcher::failed, this, [settle](const QString&) { settle(std::nullopt); });
    connect(giveUp, &QTimer::timeout, this, [settle] { settle(std::nullopt); });
    giveUp->start(kGiveUpMs);
    fetcher->runOnNetworkThread();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("symbol"), symbol);
    fetcher->fetch(QString::fromLatin1(kMasterRoute) + u'?' + query.toString(QUrl::FullyEncoded), kRequestTimeoutMs);
}

} // namespace veltrane
