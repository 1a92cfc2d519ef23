// Keeps the VIX current without the maker's backend: every 30 s it asks a public chart
// API for the index's last value and previous close, falls back to a public CSV quote when
// that fails, stores the pair as the two-bar series "VIX" in the engine's bars registry
// and announces it. GUI thread only.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QNetworkAccessManager;
class QNetworkRequest;
class QTimer;

namespace veltrane {

class EngineHandle;

class VixFetcher : public QObject {
    Q_OBJECT

public:
    static constexpr int kRefreshIntervalMs = 30'000;
    static constexpr int kRequestTimeoutMs = 9'000;
    // The two public services' addresses (scheme and host), settings of the user's.
    static constexpr char kChartHostKey[] = "marketdata/vix_chart_host";
    static constexpr char kQuoteHostKey[] = "marketdata/vix_quote_host";
    static constexpr char kDefaultChartHost[] = "https://query1.finance.yahoo.com";
    static constexpr char kDefaultQuoteHost[] = "https://stooq.com";
    // When set and not empty, these override the two settings (a local stand-in's address).
    static constexpr char kChartHostEnv[] = "VELTRANE_VIX_CHART_HOST";
    static constexpr char kQuoteHostEnv[] = "VELTRANE_VIX_QUOTE_HOST";

    // `engine` is not owned; without one nothing is stored, but `updated` still goes out.
    explicit VixFetcher(const EngineHandle* engine, QObject* parent = nullptr);

    // Repeating, 30 s, runs `fetch`; the creator starts it after a first `fetch`.
    QTimer* refreshTimer() const { return refreshTimer_; }
    // The last previous close the chart API gave; 0 until then.
    double prevClose() const { return prevClose_; }

    // Wall clock in whole seconds since the epoch; the system clock unless a test sets one.
    void setClock(std::function<int64_t()> nowSeconds);

    void fetchFallback();
    // Replaces the registry's "VIX" series with yesterday's close and today's last.
    void ingest(double last, double previousClose);

signals:
    void updated(double last, double prevClose);

public slots:
    void fetch();
    void onYahooFinished();
    void onStooqFinished();

private:
    QNetworkRequest requestFor(const char* hostKey, const char* hostEnv, const char* defaultHost,
                               const QString& pathAndQuery) const;
    void publish(double last, double previousClose);

    const EngineHandle* engine_ = nullptr;
    QNetworkAccessManager* network_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    double prevClose_ = 0.0;
    std::function<int64_t()> nowSeconds_;
};

} // namespace veltrane
