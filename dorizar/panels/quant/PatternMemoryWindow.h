// "What Happened Last Time": past sessions that looked like the last minute. Until it is
// built it keeps the queries it was given.
#pragma once

#include "ui/PendingPanel.h"

#include <QList>

namespace veltrane {

class PatternMemoryWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit PatternMemoryWindow(QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("What Happened Last Time"), parent)
    {
    }

    struct Query {
        QString symbol;
        qint64 lastMinuteStartMs = 0;
        QString context;
    };
    void query(const QString& symbol, qint64 lastMinuteStartMs, const QString& context)
    {
        queries.append({symbol, lastMinuteStartMs, context});
    }
    QList<Query> queries;

signals:
    void replayRequested(const QString& symbol, qint64 fromMs, qint64 toMs, const QString& contextLine);
};

} // namespace veltrane
