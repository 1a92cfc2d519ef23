// The session debrief of one day on the journal's day board. Until the debrief boards
// land it holds the day, the window's scope filter and whether it must recompute.
#pragma once

#include "journal/JournalRecords.h"

#include <QDate>
#include <QWidget>

namespace veltrane {

class JournalDebriefView : public QWidget {
    Q_OBJECT
public:
    explicit JournalDebriefView(QWidget* parent = nullptr);

    QDate day() const { return shownDay; }
    // Emits dayChanged only when the day differs from the one shown.
    void setDay(const QDate& newDay);

    TradeFilter scopeFilter;
    bool needsRecompute = true;

signals:
    void dayChanged(const QDate& d);

private:
    QDate shownDay;
};

} // namespace veltrane
