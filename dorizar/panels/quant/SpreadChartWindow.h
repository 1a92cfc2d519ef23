// The "Spread Chart" panel: the spread A − k·B of two symbols' daily closes over their last
// 100 shared days, with its mean, σ bands, z-score and a hover readout.
#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <vector>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace veltrane {

class EngineHandle;

// The spread's curve; the window writes its values, mean and sigma and then updates it.
class SpreadCurveWidget : public QWidget {
public:
    explicit SpreadCurveWidget(QWidget* parent = nullptr);

    QRectF plotRect;
    std::vector<double> values;
    double mean = 0;
    double sigma = 1.0;
    int hoverIndex = -1;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// The tone between the palette's positive (t 0) and negative (t 1) that the spread's
// distance from its mean gives, t = min(|z| × 0.5, 1).
QColor spreadToneFor(double z);

class SpreadChartWindow : public QWidget {
    Q_OBJECT
public:
    SpreadChartWindow(QWidget* parent, EngineHandle* engine);

    EngineHandle* engine = nullptr;
    QTimer* refreshTimer = nullptr;
    QLineEdit* symbolAEdit = nullptr;
    QLineEdit* symbolBEdit = nullptr;
    QDoubleSpinBox* ratioSpin = nullptr;
    QLabel* spreadValue = nullptr;
    QLabel* meanValue = nullptr;
    QLabel* sigmaValue = nullptr;
    QLabel* zValue = nullptr;
    SpreadCurveWidget* curve = nullptr;

    // The symbols as the computation reads them, trimmed and upper-cased.
    QStringList barSymbols() const;

signals:
    // A symbol edit was left with new text: the bar feed should fill its series.
    void barSymbolsEdited(const QStringList& symbols);

public slots:
    void onTick();
    void onInputsChanged();

private:
    void buildUi();
};

} // namespace veltrane
