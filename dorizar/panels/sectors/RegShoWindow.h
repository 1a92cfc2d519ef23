// Today's Regulation SHO names: the threshold list (persistent delivery failures, forced
// buy-in) and the short-sale restriction list with the time Rule 201 tripped. A clicked row
// hands its symbol to the dock's link group.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/sectors/SymbolRowHits.h"

#include <QJsonArray>
#include <QRect>
#include <QString>

#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

class RegShoWindow : public PerfPanel {
    Q_OBJECT
public:
    struct Row {
        QString symbol;
        QString name;
        QString trigger;
    };
    using RowHit = SymbolRowHit;

    // Rows in order; elements without a symbol are dropped.
    static std::vector<Row> parseRows(const QJsonArray& array);
    // "2024-05-14 09:41:07" -> "09:41"; empty without a blank.
    static QString formatTrigger(const QString& text);

    explicit RegShoWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    const std::vector<Row>& thresholdRows() const { return threshold_; }
    const std::vector<Row>& ssrRows() const { return ssr_; }
    const std::vector<RowHit>& rowHits() const { return hits_; }
    const QString& statusText() const { return status_; }
    QTimer* refreshTimer() const { return refreshTimer_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

signals:
    // The user picked a row's ticker.
    void symbolActivated(const QString& symbol);

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void repaintContent();
    void paintList(QPainter& painter, int width, int top, int bottom, const QColor& colour, const QString& title,
                   const std::vector<Row>& rows, bool withTrigger);

    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    std::vector<Row> threshold_;
    std::vector<Row> ssr_;
    std::vector<RowHit> hits_;
    QString status_;
};

} // namespace veltrane
