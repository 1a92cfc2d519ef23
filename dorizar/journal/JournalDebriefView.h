// The session debrief on the journal's day board: one day's closed trades, plan and review
// read back as a day card, the month's mirror below it, and one spoken line on request.
#pragma once

#include "journal/DaySummary.h"
#include "journal/DebriefMirror.h"
#include "journal/JournalRecords.h"

#include <QDate>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

class QPainter;

namespace veltrane {

// A click target registered while painting.
struct DebriefHit {
    QRect rect;
    int action = 0;
};

class JournalDebriefView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHitPreviousDay = 0;
    static constexpr int kHitNextDay = 1;
    static constexpr int kHitSpeak = 2;

    // Parentless: the owner puts it into its scroll area.
    JournalDebriefView();
    ~JournalDebriefView() override;

    // Emits dayChanged only when the day differs from the one shown.
    void setDay(const QDate& newDay);
    // Rebuilds the cached members below from the store and the day's note.
    void refreshData();
    // Returns the y just below what it painted.
    int drawDayCard(QPainter& painter, const QRect& rect);
    void drawMirrorCard(QPainter& painter, const QRect& rect);
    void drawSpeakStrip(QPainter& painter, const QRect& rect);

    // Written by the owner, which then sets `dirty`.
    TradeFilter filter;
    // The day shown; today at construction.
    QDate day;
    bool dirty = true;
    QList<JournalTrade> dayTrades;
    DaySummary summary;
    MonthMirror mirror;
    // The language the mirror's sentences were built in; a switch builds them again.
    QString mirrorLanguage;
    QString lineId;
    QString lineText;
    QString commissionNote;
    DayNote dayNote;
    QList<DebriefHit> hits;

signals:
    void dayChanged(const QDate& d);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

} // namespace veltrane
