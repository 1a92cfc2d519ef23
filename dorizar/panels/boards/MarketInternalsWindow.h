// Breadth of the backend's screener universe: net advance/decline and the Arms index with
// short histories, a risk-on / risk-off reading and toasts when a reading turns during the
// regular session. Fewer than 100 priced stocks give no number at all.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QPainter;
class QTimer;

namespace veltrane {

class PanelDataFetcher;

// "--" below 0, else seconds under 90, minutes under 90, "%1h %2m" under 48 hours, "%1d %2h".
QString formatQuoteAge(std::int64_t ms);

class MarketInternalsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 880;
    static constexpr int kMinimumHeight = 320;
    static constexpr int kRefreshMs = 15000;
    static constexpr int kSampleFloor = 100;
    static constexpr int kHistoryPoints = 60;
    static constexpr std::int64_t kToastCooldownMs = 120000;

    explicit MarketInternalsWindow(QWidget* parent = nullptr);
    ~MarketInternalsWindow() override;

    void refresh();
    // Wall-clock milliseconds for flashes, quote ages and toast cool-downs; tests set their own.
    void setClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
    // The whole panel into `painter` over `rect`; paintEvent draws through it.
    void paintPanel(QPainter& painter, const QRect& rect);
    // The header's status text and colour as the next paint draws them.
    std::pair<QString, QColor> headerStatus() const;

    const QString& status() const { return status_; }
    const QString& lastError() const { return lastError_; }
    bool hasData() const { return hasData_; }
    int thinCount() const { return thinCount_; }
    bool isRegular() const { return isRegular_; }
    int advancers() const { return advancers_; }
    int decliners() const { return decliners_; }
    int priced() const { return priced_; }
    int volumeCount() const { return volumeCount_; }
    double net() const { return net_; }
    double arms() const { return arms_; }
    bool armsValid() const { return armsValid_; }
    const std::vector<double>& armsHistory() const { return armsHistory_; }
    const std::vector<double>& netHistory() const { return netHistory_; }
    std::int64_t armsFlashUntil() const { return armsFlashUntil_; }
    std::int64_t netFlashUntil() const { return netFlashUntil_; }
    QTimer* refreshTimer() const { return refreshTimer_; }
    QTimer* flashTimer() const { return flashTimer_; }

public slots:
    void onScreenerFetched(const QByteArray& body);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void onFetchFailed(const QString& reason);
    void onFlashTick();
    void checkToasts(std::int64_t nowMs);
    void appendHistories();
    std::int64_t now() const;

    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    QTimer* flashTimer_ = nullptr;
    QString status_;
    QString lastError_;
    bool hasData_ = false;
    int thinCount_ = -1;
    QString marketState_;
    bool hasState_ = false;
    bool isRegular_ = false;
    bool wasRegular_ = false;
    std::int64_t quoteAsOfMs_ = 0;
    int advancers_ = 0;
    int decliners_ = 0;
    int priced_ = 0;
    int volumeCount_ = 0;
    double net_ = 0;
    double arms_ = 0;
    bool armsValid_ = false;
    std::vector<double> armsHistory_;
    std::vector<double> netHistory_;
    std::int64_t lastHistoryStamp_ = 0;
    std::int64_t armsFlashUntil_ = 0;
    std::int64_t netFlashUntil_ = 0;
    int armsFlashDir_ = 0;
    int netFlashDir_ = 0;
    bool primed_ = false;
    bool zonePrimed_ = false;
    int armsZone_ = 0;
    int adSign_ = 0;
    std::int64_t lastArmsToastMs_ = 0;
    std::int64_t lastAdToastMs_ = 0;
    std::function<std::int64_t()> clock_;
};

} // namespace veltrane
