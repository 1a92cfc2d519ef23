// Breadth of the backend's screener universe: net advance/decline and the Arms index with
// short histories, a risk-on / risk-off reading and toasts when a reading turns during the
// regular session. Fewer than 100 priced stocks give no number at all.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QPainter;
class QTimer;

namespace veltrane {

// "--" below 0, else seconds under 90, minutes under 90, "%1h %2m" under 48 hours, "%1d %2h".
QString formatQuoteAge(std::int64_t ms);

class MarketInternalsWindow : public PolledPanel {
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

    // Wall-clock milliseconds for flashes, quote ages and toast cool-downs; tests set their own.
    void setClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
    void paintContent(QPainter& painter, const QRect& rect) override;
    // The header's status text and colour as the next paint draws them.
    std::pair<QString, QColor> headerStatus() const;

    const QString& status() const { return frame_.status; }
    const QString& lastError() const { return frame_.errorText; }
    bool hasData() const { return frame_.hasData; }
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
    QTimer* flashTimer() const { return flashTimer_; }

private:
    bool readAnswer(const QJsonObject& answer) override;
    void afterAnswer() override;
    void afterFailure(const QString& reason) override;
    void onFlashTick();
    void checkToasts(std::int64_t nowMs);
    void appendHistories();
    std::int64_t now() const;

    QTimer* flashTimer_ = nullptr;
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

// The notice while fewer symbols are priced than the breadth floor.
QString thinBreadthNotice(int priced, int floor);

} // namespace veltrane
