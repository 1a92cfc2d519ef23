// The nightly scored screen, polled every five minutes while shown: each name with its
// confluence score, close, rating and the printed score components; a press on a row hands
// its ticker on.
#pragma once

#include "panels/news/FeedListPanel.h"

#include <QColor>
#include <QString>

#include <vector>

namespace veltrane {

struct IntelSignal {
    QString symbol;
    QString rating;
    QString why;
    double close = 0;
    int confluence = 0;
};

QColor intelScoreColor(int confluence);

class IntelScreenWindow : public FeedListPanel {
    Q_OBJECT
public:
    static constexpr int kRefetchIntervalMs = 300000;
    static constexpr int kMinimumWidth = 420;
    static constexpr int kMinimumHeight = 240;

    explicit IntelScreenWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);

    const std::vector<IntelSignal>& rows() const { return rows_; }
    const QString& day() const { return day_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

protected:
    void takeRows(const QJsonArray& elements) override;
    bool holdsRows() const override { return !rows_.empty(); }
    void takeAnswerFields(const QJsonObject& answer) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::vector<IntelSignal> rows_;
    QString day_;
};

} // namespace veltrane
