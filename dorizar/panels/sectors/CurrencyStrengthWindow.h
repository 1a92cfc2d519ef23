// The major currencies ranked by a relative strength score from -100 to +100, the mean of
// each currency's cross-rate changes scaled to the largest, and the strongest pair to trade.
#pragma once

#include "panels/sectors/ChangeFlashes.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

class CurrencyStrengthWindow : public QWidget {
    Q_OBJECT
public:
    struct Score {
        QString currency;
        double score = 0.0;
    };

    // Scores of an fx-matrix answer, highest first (equal scores in code order).
    static std::vector<Score> scoresOf(const QJsonObject& root);

    explicit CurrencyStrengthWindow(EngineHandle* engine, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    const std::vector<Score>& scores() const { return scores_; }
    const QString& windowLabel() const { return windowLabel_; }
    const QString& lastFailure() const { return lastFailure_; }
    std::int64_t dataTimeMs() const { return dataTimeMs_; }
    std::int64_t flashEndMs(const QString& currency) const { return flashes_.endMs(currency); }
    int flashDirection(const QString& currency) const { return flashes_.direction(currency); }
    QTimer* tickTimer() const { return tickTimer_; }
    QTimer* flashTimer() const { return flashTimer_; }

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onTick();
    void onFlashTick();

    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* tickTimer_ = nullptr;
    QTimer* flashTimer_ = nullptr;
    int ticks_ = 0;

    QString windowLabel_;
    QString lastFailure_;
    std::int64_t dataTimeMs_ = 0;
    std::vector<Score> scores_;

    ChangeFlashes<QString> flashes_;
};

} // namespace veltrane
