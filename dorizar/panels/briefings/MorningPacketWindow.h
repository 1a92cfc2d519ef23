// The "Morning Packet" dock: one painted page a trader reads before the US cash open. It
// follows the marquee symbols, fetches the economic calendar and 5-minute bars, and rebuilds
// its sections from the engine's bars, the levels store, the journal, the paper book and the
// alert rules. GUI thread only; it holds no lock.
#pragma once

#include "alerts/AlertsModel.h"
#include "panels/framework/PerfPanel.h"

#include <veltrane/bars.h>

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PaperZorevavEngine;
class PanelDataFetcher;

inline constexpr double kPacketNaN = std::numeric_limits<double>::quiet_NaN();

struct PacketCalendarRow {
    QDate date;
    QString name;
    QString etTime;  // typical US Eastern slot, "08:30"
    bool high = false;
    bool today = false;
};

// Every double is NaN until known.
struct PacketOvernightRow {
    QString symbol;
    bool hasBars = false;
    double last = kPacketNaN;
    double priorHigh = kPacketNaN;
    double priorLow = kPacketNaN;
    double priorClose = kPacketNaN;
    double onHigh = kPacketNaN;
    double onLow = kPacketNaN;
    double onVolumeRatio = kPacketNaN;
};

struct PacketLevelRow {
    QString symbol;
    double price = 0.0;
    int32_t outcome = 0;  // 2 broke, 1 held, 0 tested only
    int32_t tests = 0;
    double maxReactionTicks = kPacketNaN;
    bool retested = false;
    bool partialCover = false;
};

struct PacketPositionRow {
    QString symbol;
    int32_t direction = 0;  // > 0 long
    int32_t quantity = 0;
    double averagePrice = kPacketNaN;
    double net = kPacketNaN;
};

struct PacketOrderRow {
    QString symbol;
    bool buy = false;
    int32_t quantity = 0;
    double price = kPacketNaN;
    QString type;
    bool bracketLeg = false;
};

struct PacketAlertRow {
    QString symbol;
    QString text;
    double distance = kPacketNaN;
};

// The series of the packet's own 5-minute bars: FNV-1a of U+001F "MP5M" U+001F symbol, apart
// from the symbol's shared series.
uint64_t packetSeriesKey(const QString& symbol);
// The typical US Eastern release slot of an economic event, by its name.
QString typicalEtTime(const QString& eventName);
// 09:30 America/New_York on the UTC date of `utcDay`, in seconds since the epoch.
int64_t cashOpenUtc(int64_t utcDay);
// Sets the overnight range and volume ratio of `row` when the bars (oldest first) allow it.
void fillOvernightWindow(const std::vector<EngineBar>& bars, PacketOvernightRow& row);

class MorningPacketWindow : public PerfPanel {
    Q_OBJECT
public:
    // Any of the three may be null; the alerts model is null while the Alerts panel was never opened.
    MorningPacketWindow(EngineHandle* engine, PaperZorevavEngine* paperEngine, AlertsModel* alerts,
                        QWidget* parent = nullptr);
    explicit MorningPacketWindow(QWidget* parent = nullptr) : MorningPacketWindow(nullptr, nullptr, nullptr, parent) {}

    static constexpr char kLastShownDateKey[] = "morningPacket/lastShownDate";
    // The header note before the calendar has answered at all.
    static constexpr char kNotFetchedNote[] = "NOT FETCHED YET";

    // Weekdays only, once a day, by the machine's local date.
    static bool shouldShowOn(const QDate& localDate);
    static bool shouldShowToday();
    static void markShownToday();

    PaperZorevavEngine* paperEngine() const { return paperEngine_; }

    // Each rebuilds its section from local sources; no request, no repaint.
    void refreshOvernight();
    void refreshLevels();
    void refreshAlerts();

    // The header's freshness word while the calendar is not live ("OFFLINE" before any good
    // answer, "STALE" after one); empty while it is.
    QString headerNote() const;
    // When the calendar last answered well; 0 before any good answer.
    int64_t lastGoodFetchMs() const { return calendarFetchedMs; }

    // Armed alerts listed, and the whole packet as plain text (one section per block).
    int alertCount() const { return int(alerts.size()); }
    QString packetText() const;

    void paintContent(QPainter& painter, const QRect& rect) override;

    // Handed over by the shell once the Alerts panel exists.
    QPointer<AlertsModel> alertsModel;
    QStringList followedSymbols;

    QDate ydayDate;
    double ydayNet = kPacketNaN;
    int32_t ydayTrades = 0;
    int32_t ydayWins = 0;
    int32_t ydayLosses = 0;
    int32_t streak = 0;
    int32_t openCount = 0;
    double openNetTotal = 0.0;
    int32_t workingOrderCount = -1;
    int32_t armedAlertCount = 0;
    int32_t calendarTodayCount = 0;
    int32_t calendarTodayHighCount = 0;
    std::vector<PacketCalendarRow> calendar;
    std::vector<PacketOvernightRow> overnight;
    std::vector<PacketPositionRow> positions;
    std::vector<PacketOrderRow> orders;
    std::vector<PacketAlertRow> alerts;
    std::vector<PacketLevelRow> levelRows;
    int32_t scoredLevelCount = 0;
    int32_t deadLevelCount = 0;
    bool calendarLoaded = false;
    int64_t calendarFetchedMs = 0;
    QString calendarError;

public slots:
    void onTick();
    void onCalendarFetched(const QByteArray& body);
    void onCalendarFailed(const QString& reason);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fetchCalendar();
    void fetchBars();
    void onBarsFetched(const QString& symbol, const QByteArray& body);
    void fillOvernightRow(PacketOvernightRow& row);
    void refreshJournal();
    void refreshOrders();
    void refreshArmedAlerts();
    void repaintPacket();

    EngineHandle* engine = nullptr;
    PaperZorevavEngine* paperEngine_ = nullptr;
    PanelDataFetcher* calendarFetcher = nullptr;
    QHash<QString, PanelDataFetcher*> barFetchers;
    QTimer* tickTimer = nullptr;
    int32_t tickCount = 0;
};

// The packet's counted lines, in the language's number form.
QString scoredLevelsUntestedText(int count);
QString levelTestsText(int tests);
QString moreLevelsText(int count);
QString deadLevelsText(int count);
// The packet text's line for yesterday: the net, its trades, winners and losers.
QString packetYesterdayLine(double net, int trades, int wins, int losses);

} // namespace veltrane
