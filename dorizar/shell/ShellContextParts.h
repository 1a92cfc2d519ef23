#pragma once

// What the window's trade-context parts share: the black box and the entry picture, the
// heat history and the period levels, the spot preload and the start-up kicks.

#include "marketdata/PanelDataFetcher.h"
#include "services/PoolTask.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace veltrane {

class ChartCanvasV3;
class MainShellWindow;
struct JournalTrade;
struct LevelObject;

inline constexpr int kContextFetchTimeoutMs = 15000;

// Drills and replays stay out of the trader's own record.
bool isDrillOrReplayJournalAccount(const QString& account);

// A context reply asked for another symbol than the chart now shows belongs to none.
bool contextReplyFitsChart(const ChartCanvasV3& chart, const QString& asked);

// A named single-shot child timer, so the kick can be found (and hurried) by name.
void startKick(QObject* owner, const char* name, int delayMs, std::function<void()> action);

// The trade context at the close, all but the trader's levels.
QJsonObject tradeContextWithoutLevels(MainShellWindow* win, const JournalTrade& trade);

// The symbols whose levels the context carries, in the order they are searched.
QStringList tradeContextLevelSymbols(const MainShellWindow* win, const JournalTrade& trade);

// `levels` symbol by symbol as the "levels" array, left out when there are none.
void insertTradeContextLevels(QJsonObject& ctx, const QList<LevelObject>& levels);

// A context reply read on the pool and applied back on the GUI thread: the fetcher stays
// until then, so the request still counts as pending.
template <typename Read, typename Apply>
void readFetchedOffGuiThread(PanelDataFetcher* fetcher, QObject* context, Read read, Apply apply)
{
    QObject::connect(fetcher, &PanelDataFetcher::fetched, context, [fetcher, read, apply](const QByteArray& body) {
        runOnPool(
                     fetcher, [read, body] { return read(body); },
                     [fetcher, apply](const auto& result) {
                fetcher->deleteLater();
                apply(result);
            });
    });
}

} // namespace veltrane
