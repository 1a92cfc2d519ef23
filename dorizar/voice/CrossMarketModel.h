// One-minute price series of the focus market and its partners, filled by a batch quote
// poll every 20 s, up to two days of seeded one-minute history and the live prints, and
// read on request for a partner leading or decoupling from the focus.
#pragma once

#include "marketdata/ChartReplyCloses.h"
#include "marketdata/TradeTick.h"
#include "voice/CrossMarketPartners.h"
#include "voice/CrossMarketRead.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace veltrane {

class PanelDataFetcher;

inline constexpr int kCrossMarketPollMs = 20000;
inline constexpr int kCrossMarketFetchTimeoutMs = 9000;
inline constexpr int kCrossMarketSeriesMinutes = 300;
inline constexpr int64_t kCrossMarketReseedMs = 600000;

class CrossMarketModel : public QObject {
    Q_OBJECT
public:
    explicit CrossMarketModel(QObject* parent = nullptr);
    ~CrossMarketModel() override;

    // Follows a new symbol's root; the same root again changes nothing.
    void setFocus(const QString& symbol);
    QString focusRoot() const { return focusRoot_; }
    QStringList partners() const { return partners_; }
    int session() const { return session_; }

    // Starts or stops the quote poll and the print intake; nothing when unchanged.
    void setActive(bool on);
    void setEnabled(bool on) { setActive(on); }
    bool isActive() const { return active_; }

    CrossMarketRead currentRead() const;
    CrossMarketSnapshot snapshot() const { return currentRead(); }

    // The shell connects the trade bus's batches here.
    void ingestTrades(const QList<veltrane::TradeTick>& batch);

    // The series kept for a symbol; null when none.
    std::shared_ptr<const MinuteSeries> series(const QString& symbol) const { return store_.value(symbol); }
    QStringList historyQueue() const { return historyQueue_; }
    QString historyInFlight() const { return historyInFlight_; }

    // Wall clock in ms since the epoch; tests set their own.
    void setClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }

public slots:
    void refreshQuotes();
    void onQuotes(const QByteArray& body);
    void onQuotesFailed(const QString& reason);
    // A reply read at once; the fetcher's replies are read on a pool thread.
    void onHistory(const QByteArray& body);
    void onHistoryFailed(const QString& reason);

private:
    void readHistoryOnPool(const QByteArray& body);
    void applyHistory(const std::optional<std::vector<ChartReplyClose>>& closes);
    bool refreshPartners();
    void seedHistory();
    void fetchNextHistory();
    void storeMinute(const QString& symbol, int64_t minute, double price, bool keepExisting);
    int64_t nowMs() const;
    int64_t currentMinute() const { return nowMs() / 1000 / 60 * 60; }

    PanelDataFetcher* quoteFetcher_ = nullptr;
    PanelDataFetcher* historyFetcher_ = nullptr;
    QTimer* pollTimer_ = nullptr;
    QStringList historyQueue_;
    QString historyInFlight_;
    int64_t lastSeedingMs_ = 0;
    QString focusRoot_;
    QStringList partners_;
    int session_ = CrossMarketCash;
    bool active_ = false;
    QHash<QString, std::shared_ptr<MinuteSeries>> store_;
    std::function<int64_t()> clock_;
};

} // namespace veltrane
