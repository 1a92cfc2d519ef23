// The major currencies' moves against each other over one window: a square heat matrix,
// row = base, column = quote, with changes flashing briefly, and the strength ranking under it.
#pragma once

#include "panels/framework/PolledPanel.h"
#include "panels/sectors/ChangeFlashes.h"

#include <QString>

#include <cstdint>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;

class FxMatrixWindow : public PolledPanel {
    Q_OBJECT
public:
    struct StrengthRow {
        QString currency;
        double strength = 0.0;
        int rank = 0;
    };

    explicit FxMatrixWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const std::vector<QString>& labels() const { return labels_; }
    // Row-major, NaN where a cell has no value.
    const std::vector<double>& values() const { return values_; }
    const std::vector<StrengthRow>& strengths() const { return strengths_; }
    const QString& windowLabel() const { return windowLabel_; }
    const QString& statusText() const { return frame_.status; }
    // The largest absolute cell value, at least 0.001.
    double fullScale() const;
    // When the cell's flash ends; 0 when it never flashed.
    std::int64_t flashEndMs(int cellIndex) const { return flashes_.endMs(cellIndex); }
    int flashDirection(int cellIndex) const { return flashes_.direction(cellIndex); }
    QTimer* flashTimer() const { return flashTimer_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    void onFlashTick();

    QTimer* flashTimer_ = nullptr;

    std::vector<QString> labels_;
    std::vector<double> values_;
    std::vector<StrengthRow> strengths_;
    QString windowLabel_;

    ChangeFlashes<int> flashes_;
};

} // namespace veltrane
