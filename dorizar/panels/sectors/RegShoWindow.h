// Today's Regulation SHO names: the threshold list (persistent delivery failures, forced
// buy-in) and the short-sale restriction list with the time Rule 201 tripped. A clicked row
// hands its symbol to the dock's link group.
#pragma once

#include "panels/framework/PolledPanel.h"
#include "panels/sectors/SymbolRowHits.h"

#include <QJsonArray>
#include <QRect>
#include <QString>

#include <vector>

namespace veltrane {

class EngineHandle;

class RegShoWindow : public PolledPanel {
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

    const std::vector<Row>& thresholdRows() const { return threshold_; }
    const std::vector<Row>& ssrRows() const { return ssr_; }
    const std::vector<RowHit>& rowHits() const { return hits_; }
    const QString& statusText() const { return frame_.status; }

    void paintContent(QPainter& painter, const QRect& rect) override;

signals:
    // The user picked a row's ticker.
    void symbolActivated(const QString& symbol);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    void afterAnswer() override;
    void paintList(QPainter& painter, int width, int top, int bottom, const QColor& colour, const QString& title,
                   const std::vector<Row>& rows, bool withTrigger);

    std::vector<Row> threshold_;
    std::vector<Row> ssr_;
    std::vector<RowHit> hits_;
};

} // namespace veltrane
