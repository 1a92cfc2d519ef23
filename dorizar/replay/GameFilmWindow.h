// A replay film as the shell docks it: replay, drill or evaluation. Its feed fetches the
// window it is asked to load; until the film's own view is built it shows that it is not
// built yet.
#pragma once

#include "replay/EvalRun.h"
#include "replay/ReplayFeed.h"
#include "ui/PendingPanel.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <memory>

namespace veltrane {

class EngineHandle;

class GameFilmWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit GameFilmWindow(QWidget* parent = nullptr) : GameFilmWindow(nullptr, false, parent) {}
    GameFilmWindow(EngineHandle* engine, bool drill, QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("Game Film"), parent), engine_(engine), drill_(drill), feed_(new ReplayFeed(this))
    {
    }

    // The window's one feed: it fetches and plays the loaded window.
    ReplayFeed* feed() const { return feed_; }

    EngineHandle* engine() const { return engine_; }
    bool isDrill() const { return drill_; }
    // Blind mode exists only for drills.
    void setBlind(bool on) { blind_ = drill_ && on; }
    bool isBlind() const { return blind_; }

    // Re-trades exist only for drills.
    bool loadRetradeTrade(qint64 tradeId)
    {
        if (!drill_ || tradeId <= 0)
            return false;
        retradeTradeId = tradeId;
        return true;
    }

    void loadWindow(const QString& symbol, qint64 fromMs, qint64 toMs, const QString& caption)
    {
        loadedSymbol = symbol;
        loadedFromMs = fromMs;
        loadedToMs = toMs;
        loadedCaption = caption;
        feed_->loadSession(symbol, fromMs, toMs);
    }

    void beginEvaluation(const QString& symbol, std::shared_ptr<EvalRun> run, const QList<SessionWindow>& sessions,
                         const QStringList& labels)
    {
        evalSymbol = symbol;
        evalRun = std::move(run);
        evalSessions = sessions;
        evalLabels = labels;
    }

    // Rewrites the header line (its times follow the display zone) and returns it.
    QString headerText()
    {
        ++headerRefreshes;
        update();
        return loadedCaption;
    }
    // The drill scorecard shows only with a drill loaded; replay brings its panel.
    bool scorecardVisible() const { return false; }
    void refreshScorecard() { ++scorecardRefreshes; }
    int headerRefreshes = 0;
    int scorecardRefreshes = 0;

    qint64 retradeTradeId = 0;
    QString loadedSymbol;
    qint64 loadedFromMs = 0;
    qint64 loadedToMs = 0;
    QString loadedCaption;
    QString evalSymbol;
    std::shared_ptr<EvalRun> evalRun;
    QList<SessionWindow> evalSessions;
    QStringList evalLabels;

private:
    EngineHandle* engine_ = nullptr;
    bool drill_ = false;
    bool blind_ = false;
    ReplayFeed* feed_ = nullptr;
};

} // namespace veltrane
