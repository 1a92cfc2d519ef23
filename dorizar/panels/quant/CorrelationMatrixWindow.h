// The "Correlation" panel: the backend's pairwise correlation matrix as a lower-triangle heat
// map with each coefficient against its noise band, a summary footer, and a click that makes
// the row's symbol the active one. Refetches every minute while visible.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;
class SymbolBus;

class CorrelationMatrixWindow : public PerfPanel {
    Q_OBJECT
public:
    CorrelationMatrixWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);
    ~CorrelationMatrixWindow() override;

    EngineHandle* engineHandle() const { return engine; }
    const std::vector<QString>& matrixSymbols() const { return symbols; }
    const std::vector<std::vector<double>>& coefficients() const { return rho; }
    const QString& statusText() const { return status; }
    const QString& windowText() const { return windowLabel; }
    // The footer's sentence as the last paint chose it.
    const QString& footerCaption() const { return caption; }
    int shownSymbols() const { return shownCount; }

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    void paintMatrix(QPainter& painter, const QRect& rect, int headerHeight);

    EngineHandle* engine = nullptr;
    SymbolBus* symbolBus = nullptr;
    PanelDataFetcher* fetcher = nullptr;
    QTimer* refreshTimer = nullptr;
    std::vector<QString> symbols;
    std::vector<std::vector<double>> rho;
    std::vector<std::vector<int32_t>> nObs;
    double avgAbsRho = -1.0;
    QString strongestPosA;
    QString strongestPosB;
    QString strongestNegA;
    QString strongestNegB;
    double strongestPosRho = 0;
    double strongestNegRho = 0;
    QString windowLabel;
    QString status;
    int64_t lastAnswerMs = 0;
    QString lastError;
    int gridLeft = 0;
    int gridTop = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    int shownCount = 0;
    QString caption;
};

} // namespace veltrane
