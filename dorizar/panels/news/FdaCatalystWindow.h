// The FDA's latest drug actions and product recalls, polled hourly whether shown or not,
// counted and listed with their kind styling. Companies show as filed; nothing is clickable.
#pragma once

#include "panels/news/FeedListPanel.h"

#include <QColor>
#include <QString>

#include <vector>

namespace veltrane {

struct FdaEventRow {
    QString kind;
    QString label;
    QString date;
    QString company;
    QString detail;
};

struct FdaKindStyle {
    QColor color;
    bool bold = false;
};
FdaKindStyle fdaKindStyle(const QString& kind);

class FdaCatalystWindow : public FeedListOf<FdaEventRow> {
    Q_OBJECT
public:
    static constexpr int kRefetchIntervalMs = 3600000;
    static constexpr int kMinimumWidth = 760;
    static constexpr int kMinimumHeight = 320;

    explicit FdaCatalystWindow(EngineHandle* engine, QWidget* parent = nullptr);

    int drugActionCount() const { return drugActions_; }
    int recallCount() const { return recalls_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

protected:
    void answerTaken() override;

private:
    int drugActions_ = 0;
    int recalls_ = 0;
};

QString fdaRecallsText(int recalls);

} // namespace veltrane
