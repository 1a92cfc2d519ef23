// The automated paper duza: armed by the user, it trades the session's published levels on
// the shell's paper book under its rules, and speaks, logs, saves and exports its record.
// It owns one AutoDuzaModel and carries out the model's actions; its one-second clock runs
// for its whole life, armed or not. It never routes to a live broker. Main thread only.
#pragma once

#include "paper/AutoDuzaModel.h"
#include "paper/DaySnapshot.h"
#include "paper/DuzaTrade.h"
#include "paper/PaperZorevavEngine.h"
#include "services/StateFileWriter.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <utility>

namespace veltrane {

struct TradeTick;

inline constexpr char kAutoDuzaArmedSetting[] = "autodesk/armed";
inline constexpr char kAutoDuzaRulesSetting[] = "autodesk/rules";
inline constexpr char kAutoDuzaExportPathSetting[] = "autodesk/export_path";
inline constexpr char kAutoDuzaSessionsEnv[] = "VELTRANE_AUTODESK_SESSIONS";

// The Eastern minute of the day, the Eastern date "yyyy-MM-dd" and the weekday (0 Sunday).
struct DuzaEasternDay {
    int minute = 0;
    QString date;
    int weekday = 0;
};
DuzaEasternDay duzaEasternDay(int64_t utcMs);

// The state word of a level row: "session closed", "in trade", "resting", "done" or the
// duza's own explanation.
QString duzaLevelRowState(const AutoDuzaDay& day, const DuzaLevelState& state);
// The record over the closed trades in ledger order: "days", "greenDays", "trades", "wins",
// "losses", "winRate", "pts", "usd", "maxDrawdownPts", best and worst day, by day and session.
QJsonObject duzaRecordStats(const QList<DuzaTrade>& trades, const AutoDuzaRules& rules);

// Narrows the rules to the sessions and "session.leg" parts named in the text.
AutoDuzaRules applySessionLeash(const AutoDuzaRules& rules, const QString& text);

class AutoDuza : public QObject {
    Q_OBJECT
public:
    static constexpr int kClockMs = 1000;
    static constexpr int64_t kExportSpacingMs = 2000;

    explicit AutoDuza(QObject* parent = nullptr);

    // Set by the creator right after construction: the published walls and regime of a
    // symbol, and the request for a trade date's session ranges.
    std::function<DaySnapshot(const QString& symbol)> levelsSource;
    std::function<void(const QString& symbol, const QString& date)> rangeRequest;
    // Asked before every entry the duza places (symbol, buy, quantity); false refuses it,
    // and so does a duza without one. The shell puts the lockout and caps every other
    // order passes here.
    std::function<bool(const QString& symbol, bool buy, int qty)> entryGate;

    // Written by the creator when the session-range answer for `rangeAskedFor` arrives.
    QString rangeAskedFor;  // "yyyy-MM-dd:session"
    bool rangesIn = false;
    double overnightHigh = 0.0;
    double overnightLow = 0.0;
    double asiaHigh = 0.0;
    double asiaLow = 0.0;
    double yesterdayHigh = 0.0;
    double yesterdayLow = 0.0;
    double yesterdayClose = 0.0;

    void attachPaperEngine(PaperZorevavEngine* paper);
    void setArmed(bool armed);
    bool resetRecord();
    QString statusLine() const;
    // The same line in the language shown, for the panel; the export keeps the English one.
    QString shownStatusLine() const;
    void onPrint(const TradeTick& print, double price);

    static QString statePath();

    bool isArmed() const { return model.armed; }
    const AutoDuzaModel& tradingModel() const { return model; }
    const AutoDuzaRules& rules() const { return model.rules; }
    const QList<AutoDuzaDay>& days() const { return model.days; }
    const QList<DuzaTrade>& trades() const { return model.trades; }
    PaperZorevavEngine* paperEngine() const { return engine; }
    int storedTradeCount() const { return tradesOnDisk; }
    QString exportFile() const { return exportPath; }
    bool isExportPending() const { return exportPending; }
    // The day record of session `index` (its level states); null out of range.
    const AutoDuzaDay* sessionState(int index) const
    {
        return index >= 0 && index < model.days.size() ? &model.days.at(index) : nullptr;
    }

    // Internal steps, public so that tests drive them at a chosen clock.
    void onClockTick();
    void refreshSessionLevels(int minute, int64_t nowMs);
    DaySnapshot tapeRangeLevels(const AutoDuzaSession& session, const QString& date) const;
    DaySnapshot publishedLevelsFor(const AutoDuzaSession& session) const;
    void executeActions(const QList<DuzaAction>& actions);
    // Only fills of the duza's own orders count, known by the id of the order that filled
    // (the book's fillingOrderId), never one of the user's at the same side and price. The
    // exit closes the trade at its own fill's price.
    void onPaperFill(const QString& symbol, bool buy, int qty, double price, const QString& kind,
                     bool wasBracketChild, const QString& fillKey = QString());
    // The bracket its own entry armed becomes the trade's exit orders, whether the entry's
    // fill was told before the bracket (a book without a state file) or is told after it.
    void onPaperBracketArmed(const QString& symbol);
    // Own orders that left the book without a fill of theirs (cancelled by the user, the
    // lockout or a netting close) are forgotten; run after the change that removed them.
    // An order whose fill is still on its way to disk is not gone.
    void forgetOrdersGoneFromTheBook();
    // Closes the open trade's own contracts only, never more than the book still holds on
    // its side; the user's position stays.
    void flattenOwnPosition();
    // Hands the state to the writer thread; the file follows at most every 250 ms.
    void saveState();
    // Writes a held state now and waits until it has landed or failed (also at quit).
    void flushState();
    QJsonObject exportJson() const;
    void writeExport();

signals:
    void changed();
    void logLine(const QString& line);
    void speak(const QString& line);
    // `exitFillKey` names the paper fill of its own exit that closed it, as the journal books
    // it; empty when the trade ended outside the duza.
    void tradeClosed(const veltrane::DuzaTrade& t, const QString& exitFillKey);

private:
    QString statusLineIn(bool shown) const;
    friend struct AutoDuzaTestPeer;

    void loadRules();
    void loadState();
    bool symbolMatches(const QString& symbol) const;
    // After a change: save the state, mark the export, optionally tell the window.
    void noteChange(bool tellWindow = true);
    void dayWinsLosses(const QString& date, int* wins, int* losses) const;
    void closeOwnTrade(int tradeIndex, double price, int64_t atMs, const QString& result,
                       const QString& exitFillKey = QString());
    void announceEntry(int tradeIndex);
    void queueForgetGoneOrders();

    // An exit order of the duza's own: a bracket child or its closing market order.
    struct OwnExit {
        int tradeIndex = -1;
        bool child = false;
        QString kind;
    };
    QHash<uint64_t, OwnExit> exitOrders;
    // The bracket orders (id, kind) an own entry armed before its fill was told, by the
    // entry's id; they become exits of the trade that fill opens.
    QHash<uint64_t, QList<std::pair<uint64_t, QString>>> bracketsOfUntoldEntries;
    // The entry whose fill was just told and the trade it opened: a book that tells a fill
    // at once arms its bracket right after, before any other fill.
    uint64_t bracketAwaitedEntry = 0;
    int bracketAwaitedFor = -1;
    bool forgetQueued = false;
    // Resting entries the last run left in the book, cancelled by id on an armed restart.
    QList<uint64_t> restoredEntryIds;

    int tradesOnDisk = -1;
    bool allowEmptyRecordWrite = false;
    AutoDuzaModel model;
    QPointer<PaperZorevavEngine> engine;
    int lastWallMinute = -1;
    QTimer clock;
    QString exportPath;
    int64_t lastExportMs = 0;
    bool exportPending = false;
    QString levelFingerprint;
    int waitTicks = 0;
    // The load found the state file present but could not read it (or could not set an
    // unparseable one aside): nothing in this run writes over it.
    bool stateFileLocked = false;
    // A save refused while an unreadable file's copy was on its way, made once it landed.
    bool stateSaveHeld = false;
    // The trade count of each state handed to the writer, by serial, until its outcome:
    // tradesOnDisk follows only a state that landed.
    QMap<uint64_t, int> tradesInWrite;
    // Closed trades not told yet, each with the serial of the state that holds it (0: the
    // next state handed over): its line and tradeClosed wait until that state has landed.
    QList<std::pair<uint64_t, std::function<void()>>> untoldCloses;
    void tellStoredCloses(uint64_t landedSerial);
    void onStateWritten(const StateFileWriter::Outcome& outcome);
    std::unique_ptr<StateFileWriter> stateWriter;
    // The record for outside readers, written off the GUI thread on the export's own clock.
    void onExportWritten(const StateFileWriter::Outcome& outcome);
    std::unique_ptr<StateFileWriter> exportWriter;
};

} // namespace veltrane
