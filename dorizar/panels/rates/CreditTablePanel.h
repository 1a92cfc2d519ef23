// The frame of the credit-table panels: one backend route polled on a timer, an answer of a
// headline, category rows, a history and its date, the frame status and the chart hover.
// A member gives its route, interval, row reader and the headline field that makes it live,
// and paints its card with its own texts, formats and colours.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/rates/CreditTableCard.h"
#include "panels/rates/PanelFrame.h"
#include "panels/rates/RatesCards.h"

#include <QJsonObject>
#include <QString>

#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

struct CreditTableRoute {
    const char* path;
    int refreshIntervalMs;
};

class CreditTablePanel : public PerfPanel {
    Q_OBJECT
public:
    EngineHandle* engine() const { return engine_; }
    const PanelFrameStatus& frame() const { return frame_; }
    const std::vector<double>& spark() const { return spark_; }
    bool live() const { return live_; }
    QRect chartRect() const { return hover_.chartRect; }
    int hoverIndex() const { return hover_.hoverIndex; }

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    CreditTablePanel(const CreditTableRoute& route, EngineHandle* engine, QWidget* parent);

    // Takes the headline, rows, history and date of an answer; true when the answer says
    // live and its headline has its figure.
    virtual bool takeRows(const QJsonObject& answer) = 0;

    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

    std::vector<double> spark_;
    QString asOf_;
    bool live_ = false;
    ChartHover hover_;
    PanelFrameStatus frame_{PanelGeneration::Second};

private:
    CreditTableRoute route_;
    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
};

// A member's row type: read by `Read`, live while the headline's `Live` flag is set.
template <typename Row, Row (*Read)(const QJsonObject&), bool Row::*Live>
class CreditTablePanelOf : public CreditTablePanel {
public:
    const Row& headline() const { return headline_; }
    const std::vector<Row>& rows() const { return rows_; }

protected:
    using CreditTablePanel::CreditTablePanel;

    bool takeRows(const QJsonObject& answer) override
    {
        const bool answerLive = readCreditAnswer(answer, Read, headline_, rows_, spark_, asOf_);
        return answerLive && headline_.*Live;
    }

    Row headline_;
    std::vector<Row> rows_;
};

} // namespace veltrane
