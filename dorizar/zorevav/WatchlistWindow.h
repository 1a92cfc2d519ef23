// The watchlist panel as the shell reaches it: its model, the live-tick count, the
// time of the last quote, the per-symbol freshness record, the symbols the user adds
// or picks and the engine refreshes asked of it.
#pragma once

#include "zorevav/DataFreshness.h"
#include "zorevav/WatchlistModel.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>

namespace veltrane {

class EngineHandle;

class WatchlistWindow : public QWidget {
    Q_OBJECT
public:
    explicit WatchlistWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : QWidget(parent), engine_(engine)
    {
    }

    EngineHandle* engine() const { return engine_; }
    WatchlistModel* model() { return &model_; }

    QStringList symbols() const { return model_.symbols(); }

    // Keyed by the trimmed, upper-cased symbol; live kinds carry no cadence.
    void noteSymbolData(const QString& symbol, FreshnessKind kind, int64_t timeMs, int64_t cadenceMs = 0)
    {
        const QString key = symbol.trimmed().toUpper();
        if (key.isEmpty() || timeMs <= 0)
            return;
        const bool live = kind == FreshnessKind::LiveTick || kind == FreshnessKind::LiveBook;
        freshness.insert(key, FreshnessEntry{timeMs, kind, live || cadenceMs <= 0 ? 0 : cadenceMs});
    }

    // Updates the symbol's row from the engine's recent bars; recorded until the rows read bars.
    void refreshFromEngine(const QString& symbol) { engineRefreshes.append(symbol); }

    QHash<QString, FreshnessEntry> freshness;
    QStringList engineRefreshes;
    int32_t tickCount = 0;    // live ticks applied to rows; the shell counts them
    int64_t lastQuoteMs = 0;  // 0: none yet

signals:
    void currentSymbolChanged(const QString& symbol);
    void symbolAdded(const QString& symbol);

private:
    EngineHandle* engine_ = nullptr;
    WatchlistModel model_;
};

} // namespace veltrane
