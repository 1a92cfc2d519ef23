// The trailing-stop panel: computes a trail level for one symbol from its bars and,
// when the user opts in, walks the position's one protective stop towards it, one
// modify at a time and only in the protective direction. It never touches an order
// itself: it asks the shell through modifyOrderRequested and waits for the answer.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "paper/PaperOrder.h"
#include "paper/PaperPosition.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace veltrane {

class EngineHandle;
class SymbolBus;

class TrailStopWindow : public PerfPanel {
    Q_OBJECT
public:
    // The last answer the panel was given, whether or not it concerned its own request.
    struct ModifyResult {
        quint64 orderId = 0;
        bool ok = false;
        QString reason;
    };
    // "Now" in ms since the epoch; the wall clock unless replaced.
    using Clock = std::function<int64_t()>;

    explicit TrailStopWindow(EngineHandle* engine = nullptr, SymbolBus* bus = nullptr, QWidget* parent = nullptr);
    ~TrailStopWindow() override;

    void setClock(Clock clock);

    // Trimmed and upper-cased texts compared as one instrument (dated contracts of a root
    // match; crypto pairs only with the same base and quote).
    bool matchesSymbol(const QString& text) const;

    const QString& symbol() const { return symbol_; }
    bool isArmed() const { return armed_; }
    bool isLongSide() const { return isLong_; }
    bool zorevavArmed() const { return zorevavArmed_; }
    bool riskLocked() const { return riskLockout_; }
    bool killSwitchEngaged() const { return killSwitch_; }
    const QList<PaperOrder>& orders() const { return orders_; }
    const PaperPosition& position() const { return position_; }
    bool hasPosition() const { return hasPosition_; }
    bool hasBars() const { return hasBars_; }
    bool trailValid() const { return trailValid_; }
    double trailLevel() const { return trailLevel_; }
    double target() const { return target_; }
    bool hasTarget() const { return hasTarget_; }
    quint64 stopOrderId() const { return stopOrderId_; }
    const QString& gateReason() const { return gateReason_; }
    const QString& offReason() const { return offReason_; }
    const QString& refusalDetail() const { return refusalDetail_; }
    int movesSent() const { return movesSent_; }
    QString distanceText() const;
    // The painted "Moves sent" and "State" rows.
    QString movesSentText() const;
    QString stateText() const;
    const ModifyResult& lastModifyResult() const { return lastModifyResult_; }
    int modifyResults() const { return modifyResults_; }

    QLineEdit* symbolField() const { return symbolEdit_; }
    QComboBox* methodBox() const { return methodCombo_; }
    QDoubleSpinBox* kBox() const { return kSpin_; }
    QSpinBox* lookbackBox() const { return lookbackSpin_; }
    QRadioButton* longButton() const { return longRadio_; }
    QRadioButton* shortButton() const { return shortRadio_; }
    QCheckBox* trailBox() const { return trailCheck_; }

signals:
    void modifyOrderRequested(quint64 orderId, double newPrice);
    void bookRefreshRequested(const QString& symbol);
    // The symbol field took a symbol other than the one before, for the bar feed to watch.
    void symbolEdited(const QString& symbol);

public slots:
    void setWorkingOrders(const QString& symbol, const QList<PaperOrder>& orders);
    void setPosition(const QString& symbol, const PaperPosition& pos);
    void setZorevavArmed(bool armed);
    void setRiskLockout(bool on);
    void setKillSwitch(bool on);
    void noteModifyResult(quint64 orderId, bool ok, const QString& reason);
    void switchSymbol(const QString& text);

    void onTick();
    void onParamsChanged();
    void onTrailArmToggled(bool on);

public:
    void recompute();
    void reevaluate();

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    void buildUi();
    void scanWorkingBook();
    QString gateReasonAt(int64_t now) const;
    QString shownGateReason() const;
    void setTrailArmed(bool on, const QString& reason);
    void refreshIfChanged();
    void repaintNow();
    int64_t nowMs() const;
    QColor distanceColor() const;

    EngineHandle* engine_ = nullptr;
    QLineEdit* symbolEdit_ = nullptr;
    QComboBox* methodCombo_ = nullptr;
    QDoubleSpinBox* kSpin_ = nullptr;
    QSpinBox* lookbackSpin_ = nullptr;
    QRadioButton* longRadio_ = nullptr;
    QRadioButton* shortRadio_ = nullptr;
    QCheckBox* trailCheck_ = nullptr;
    QLabel* distanceLabel_ = nullptr;
    QString symbol_ = QStringLiteral("AAPL");
    int32_t method_ = 0;
    double k_ = 3.0;
    int32_t lookback_ = 14;
    bool isLong_ = true;
    std::vector<double> closes_, highs_, lows_;
    std::vector<double> trail_;
    bool hasBars_ = false;
    int64_t newestBarMs_ = 0;
    double trailLevel_ = 0.0;
    bool trailValid_ = false;
    double lastClose_ = 0.0;
    double distance_ = 0.0;
    double distancePct_ = 0.0;
    int64_t trailComputedMs_ = 0;
    int64_t barIntervalMs_ = 0;
    bool armed_ = false;
    bool zorevavArmed_ = false;
    bool riskLockout_ = false;
    bool killSwitch_ = false;
    PaperPosition position_;
    bool hasPosition_ = false;
    QList<PaperOrder> orders_;
    bool bookKnown_ = false;
    quint64 stopOrderId_ = 0;
    double stopPrice_ = 0.0;
    int32_t protectiveStops_ = 0;
    int32_t unclassifiedStops_ = 0;
    quint64 inFlightOrderId_ = 0;
    double inFlightPrice_ = 0.0;
    int64_t inFlightSentMs_ = 0;
    double target_ = 0.0;
    bool hasTarget_ = false;
    QString gateReason_;
    QString offReason_;
    QString refusalDetail_;
    quint64 stoppedOnOrderId_ = 0;
    bool lateWatch_ = false;
    double lastMovePrice_ = 0.0;
    int64_t lastMoveMs_ = 0;
    int32_t movesSent_ = 0;
    QString signature_;
    Clock clock_;
    ModifyResult lastModifyResult_;
    int modifyResults_ = 0;
};

} // namespace veltrane
