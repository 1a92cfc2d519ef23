// The day's corporate actions, polled while shown; the action is coloured by its kind and
// a press on a row with a symbol hands it on.
#pragma once

#include "panels/news/FeedListPanel.h"

#include <QColor>
#include <QString>

#include <vector>

namespace veltrane {

struct CorpActionRow {
    QString time;
    QString symbol;
    QString company;
    QString action;
    QString kind;
};

QColor corpActionKindColor(const QString& kind);

class CorpActionsFeedWindow : public FeedListOf<CorpActionRow> {
    Q_OBJECT
public:
    static constexpr int kRefetchIntervalMs = 30000;
    static constexpr int kMinimumWidth = 420;
    static constexpr int kMinimumHeight = 240;

    explicit CorpActionsFeedWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);

    void paintContent(QPainter& painter, const QRect& rect) override;
};

} // namespace veltrane
