// "CORRELATION NETWORK": how one anchor symbol moves with the rest of the backend's watch
// universe. A sheet ranks every other symbol by |rho| against the anchor, with the pair's
// 30-day correlation rolled back through four months, beta, R² and observations; a click on
// a row re-anchors. A band above shows the market coupling then and now.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;

class CorrelationNetworkWindow : public PolledPanel {
    Q_OBJECT
public:
    explicit CorrelationNetworkWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const QStringList& symbolList() const { return symbols; }
    const QString& statusText() const { return frame_.status; }
    int anchorIndex() const { return anchor; }
    const std::vector<int>& rowOrder() const { return order; }
    const std::vector<QRectF>& rowRectangles() const { return rowRects; }
    uint64_t signature() const { return layoutSig; }
    double revealProgress() const { return progress; }
    // The footer caption as last painted.
    const QString& footerCaption() const { return caption; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    void afterFailure(const QString& reason) override;
    void rankRows();
    uint64_t layoutSignature() const;
    void restartReveal();
    void stepReveal();
    double rhoOf(int i, int j) const { return rho[static_cast<size_t>(i)][static_cast<size_t>(j)]; }
    // The rolled-back series of the pair, or null when the reply holds none.
    const std::vector<double>* rollingOf(int a, int b) const;
    QString hoverCaption() const;

    QTimer* revealTimer = nullptr;

    QStringList symbols;
    QStringList displayNames;
    QStringList groups;
    // Not available (NaN) where the reply has no number.
    std::vector<std::vector<double>> rho;
    std::vector<std::vector<double>> beta;
    std::vector<std::vector<int>> observations;
    std::vector<std::vector<double>> rolling;
    std::vector<double> coupling;
    QString windowLabel;

    int anchor = -1;
    bool anchorPinned = false;
    std::vector<int> order;
    int hoverRow = -1;
    std::vector<QRectF> rowRects;
    QString caption;

    int64_t revealStartMs = 0;
    double progress = 1.0;
    double durationMs = 1300.0;
    uint64_t layoutSig = 0;
};

// The hovered row's line: its correlation with the anchor over `sessions` sessions.
QString pairOverSessionsText(const QString& symbol, const QString& anchor, const QString& rho, qint64 sessions,
                             const QString& was);

} // namespace veltrane
