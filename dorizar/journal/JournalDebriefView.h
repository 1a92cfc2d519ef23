// The session debrief of one day on the journal's day board. Until the debrief boards
// land it holds the day, the window's filter and whether its cache must be rebuilt.
#pragma once

#include "journal/JournalRecords.h"

#include <QDate>
#include <QWidget>

namespace veltrane {

class JournalDebriefView : public QWidget {
    Q_OBJECT
public:
    explicit JournalDebriefView(QWidget* parent = nullptr);

    // Emits dayChanged only when the day differs from the one shown.
    void setDay(const QDate& newDay);

    // Written by the owner, which then sets `dirty`.
    TradeFilter filter;
    // The day shown; today at construction.
    QDate day;
    bool dirty = true;

signals:
    void dayChanged(const QDate& d);
};

} // namespace veltrane
