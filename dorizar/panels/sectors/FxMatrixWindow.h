// The major currencies' moves against each other over one window: a square heat matrix,
// row = base, column = quote, with changes flashing briefly, and the strength ranking under it.
#pragma once

#include "panels/sectors/ChangeFlashes.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

class FxMatrixWindow : public QWidget {
    Q_OBJECT
public:
    struct StrengthRow {
        QString currency;
        double strength = 0.0;
        int rank = 0;
    };

    explicit FxMatrixWindow(EngineHandle* engine, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    const std::vector<QString>& labels() const { return labels_; }
    // Row-major, NaN where a cell has no value.
    const std::vector<double>& values() const { return values_; }
    const std::vector<StrengthRow>& strengths() const { return strengths_; }
    const QString& windowLabel() const { return windowLabel_; }
    const QString& statusText() const { return status_; }
    // The largest absolute cell value, at least 0.001.
    double fullScale() const;
    // When the cell's flash ends; 0 when it never flashed.
    std::int64_t flashEndMs(int cellIndex) const { return flashes_.endMs(cellIndex); }
    int flashDirection(int cellIndex) const { return flashes_.direction(cellIndex); }
    QTimer* refreshTimer() const { return refreshTimer_; }
    QTimer* flashTimer() const { return flashTimer_; }

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void onFlashTick();

    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    QTimer* ageTimer_ = nullptr;
    QTimer* flashTimer_ = nullptr;

    std::vector<QString> labels_;
    std::vector<double> values_;
    std::vector<StrengthRow> strengths_;
    QString windowLabel_;
    QString status_;
    std::int64_t lastGoodMs_ = 0;

    ChangeFlashes<int> flashes_;
};

} // namespace veltrane
