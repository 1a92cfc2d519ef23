// The "Correlation" panel: the backend's pairwise correlation matrix as a lower-triangle heat
// map with each coefficient against its noise band, a summary footer, and a click that makes
// the row's symbol the active one. Refetches every minute while visible.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace veltrane {

class EngineHandle;
class SymbolBus;

class CorrelationMatrixWindow : public PolledPanel {
    Q_OBJECT
public:
    CorrelationMatrixWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);
    ~CorrelationMatrixWindow() override;

    const std::vector<QString>& matrixSymbols() const { return symbols; }
    const std::vector<std::vector<double>>& coefficients() const { return rho; }
    const QString& statusText() const { return frame_.status; }
    const QString& windowText() const { return windowLabel; }
    // The footer's sentence as the last paint chose it.
    const QString& footerCaption() const { return caption; }
    int shownSymbols() const { return shownCount; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    void paintMatrix(QPainter& painter, const QRect& rect, int headerHeight);

    SymbolBus* symbolBus = nullptr;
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
    int gridLeft = 0;
    int gridTop = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    int shownCount = 0;
    QString caption;
};

// The caption when the panel is too narrow for every symbol.
QString correlationShownText(int shown, int symbols);

} // namespace veltrane
