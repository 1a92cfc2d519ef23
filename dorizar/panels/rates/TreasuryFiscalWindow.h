// The Treasury's fiscal pulse: total debt, the cash in its general account with the day's
// change, the average rate on the debt and who holds it. The headline tiles keep a history of
// the answers seen and flash when a figure moves.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <array>
#include <functional>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;

inline constexpr char kTreasuryFiscalPath[] = "/api/panels/treasury-fiscal";

class TreasuryFiscalWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 3600000;
    static constexpr int kClockIntervalMs = 1000;
    static constexpr int kFlashIntervalMs = 33;
    static constexpr int kFlashMs = 120;
    static constexpr std::size_t kHistoryLimit = 64;
    enum Headline { TotalDebt = 0, TgaBalance = 1, AverageRate = 2 };

    explicit TreasuryFiscalWindow(EngineHandle* engine, QWidget* parent = nullptr);

    bool anyHeadline() const { return hasTotalDebt_ || hasTga_ || hasAvgRate_; }
    const std::vector<double>& history(Headline which) const { return histories_[which]; }
    // Whether the tile's value shows its change colour at `nowMs`.
    bool flashing(Headline which, qint64 nowMs) const { return nowMs < flashDeadlines_[which]; }
    int flashDirection(Headline which) const { return flashDirections_[which]; }
    bool flashTimerActive() const;
    // The clock the flashes and the status age read; tests set their own.
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }

    void paintPanel(QPainter& painter, const QRect& rect) const;
    void paintContent(QPainter& painter, const QRect& rect) override { paintPanel(painter, rect); }

private:
    bool readAnswer(const QJsonObject& answer) override;
    void onFlashTick();
    void noteChange(Headline which, bool present, double value, qint64 nowMs);
    void pushHistory(Headline which, double value);
    QColor tileColor(Headline which, const QColor& rest, qint64 nowMs) const;

    double totalDebt_ = 0;
    bool hasTotalDebt_ = false;
    double heldByPublic_ = 0;
    double intragov_ = 0;
    bool hasComposition_ = false;
    QString debtRecordDate_;
    double tgaBalance_ = 0;
    bool hasTga_ = false;
    double tgaPrev_ = 0;
    bool hasTgaPrev_ = false;
    double tgaChange_ = 0;
    bool hasTgaChange_ = false;
    QString tgaDate_;
    double avgRate_ = 0;
    bool hasAvgRate_ = false;
    QString avgRateDate_;
    qint64 asOfMs_ = 0;
    std::array<std::vector<double>, 3> histories_;
    bool seeded_ = false;
    std::array<double, 3> previous_{};
    std::array<qint64, 3> flashDeadlines_{};
    std::array<int, 3> flashDirections_{};
    QTimer* flashTimer_ = nullptr;
    QTimer* clockTimer_ = nullptr;
    std::function<qint64()> clock_;
};

} // namespace veltrane
