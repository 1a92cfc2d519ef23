// The major currencies ranked by a relative strength score from -100 to +100, the mean of
// each currency's cross-rate changes scaled to the largest, and the strongest pair to trade.
#pragma once

#include "panels/framework/PolledPanel.h"
#include "panels/sectors/ChangeFlashes.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;

class CurrencyStrengthWindow : public PolledPanel {
    Q_OBJECT
public:
    struct Score {
        QString currency;
        double score = 0.0;
    };

    // Scores of an fx-matrix answer, highest first (equal scores in code order).
    static std::vector<Score> scoresOf(const QJsonObject& root);

    explicit CurrencyStrengthWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const std::vector<Score>& scores() const { return scores_; }
    const QString& windowLabel() const { return windowLabel_; }
    const QString& lastFailure() const { return frame_.errorText; }
    std::int64_t dataTimeMs() const { return dataTimeMs_; }
    std::int64_t flashEndMs(const QString& currency) const { return flashes_.endMs(currency); }
    int flashDirection(const QString& currency) const { return flashes_.direction(currency); }
    QTimer* flashTimer() const { return flashTimer_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    void onFlashTick();

    QTimer* flashTimer_ = nullptr;

    QString windowLabel_;
    std::int64_t dataTimeMs_ = 0;
    std::vector<Score> scores_;

    ChangeFlashes<QString> flashes_;
};

} // namespace veltrane
