// Nominal against real (TIPS) yields by tenor, with the breakeven inflation rate, its change
// and a bar placing each tenor's two yields; a tenor whose breakeven moved flashes.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QHash>

#include <functional>
#include <vector>

class QJsonValue;
class QTimer;

namespace veltrane {

class EngineHandle;

inline constexpr char kTipsBreakevenPath[] = "/api/panels/tips-breakeven";

struct TipsTenorRow {
    QString tenor;
    double nominal = 0;
    double real = 0;
    double breakeven = 0;
    int changeBps = 0;
};

// A change in basis points as the nearest whole number, held to the int range; 0 when not a number.
int readChangeBps(const QJsonValue& value);

class TipsBreakevenWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 900000;
    static constexpr int kFlashIntervalMs = 33;
    static constexpr int kFlashMs = 400;

    explicit TipsBreakevenWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const std::vector<TipsTenorRow>& rows() const { return rows_; }
    qint64 flashDeadline(const QString& tenor) const { return flashDeadlines_.value(tenor, 0); }
    int flashDirection(const QString& tenor) const { return flashDirections_.value(tenor, 0); }
    bool flashTimerActive() const;
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }

    void paintPanel(QPainter& painter, const QRect& rect) const;
    void paintContent(QPainter& painter, const QRect& rect) override { paintPanel(painter, rect); }

private:
    bool readAnswer(const QJsonObject& answer) override;
    void onFlashTick();

    QTimer* flashTimer_ = nullptr;
    std::vector<TipsTenorRow> rows_;
    double heroBreakeven_ = 0;
    double heroReal_ = 0;
    bool hasHero_ = false;
    QString date_;
    QHash<QString, double> previousBreakevens_;
    QHash<QString, qint64> flashDeadlines_;
    QHash<QString, int> flashDirections_;
    std::function<qint64()> clock_;
};

} // namespace veltrane
