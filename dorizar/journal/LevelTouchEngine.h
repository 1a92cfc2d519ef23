// Classifies the live tape against the trader's levels: the shell hands it the levels of
// each charted symbol and every streamed print, and each decided touch is stored in the
// levels store as it happens. Process-wide, GUI thread only.
#pragma once

#include "journal/LevelObject.h"
#include "journal/LevelTouchClassifier.h"
#include "journal/LevelTouchRow.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace veltrane {

class LevelTouchEngine : public QObject {
    Q_OBJECT
public:
    struct SymbolState {
        QHash<int64_t, LevelTouchClassifier> classifiers;
        QHash<int64_t, bool> mutedById;
        QHash<int64_t, QString> symbolById;
    };

    // Levels whose prices differ by less than this keep their classifier.
    static constexpr double kSameGeometry = 1e-9;

    static LevelTouchEngine& instance();

    // Replaces the tracked levels of a symbol; an unchanged level keeps its visit in
    // progress. No level of nonzero id stops tracking the symbol.
    void setLevels(const QString& symbol, const QList<LevelObject>& levels);
    // One print, for the levels of its own symbol and of its root (an ESZ5 print for ESZ5
    // and ES); prices of 0 or below change nothing.
    void onTick(const QString& symbol, double price);

    // `feed` with source Backfill, each decided row appended to `out`.
    static void classifyHistoricalTick(LevelTouchClassifier& classifier, int64_t tsMs, double price,
                                       QList<LevelTouchRow>& out);

    // The tracked state of a symbol (any case); null when it is not tracked.
    const SymbolState* stateOf(const QString& symbol) const;
    // Forgets every tracked symbol (tests share the one instance).
    void clear();
    // How often a print's symbol was matched against every tracked symbol: once per print
    // symbol until the tracked set changes, as the tape's rate allows no more.
    int64_t trackedSymbolScans() const { return trackedSymbolScans_; }

    LevelTouchEngine(const LevelTouchEngine&) = delete;
    LevelTouchEngine& operator=(const LevelTouchEngine&) = delete;

signals:
    // At most once per print and tracked symbol, with that upper-cased symbol, when a row of
    // its levels was newly stored.
    void touchesChanged(const QString& symbol);

private:
    LevelTouchEngine();
    // The classifiers of the record's instrument take its tick.
    void onRecordSettled(const QString& symbol);
    void feedLevels(const QString& key, int64_t nowMs, double price);
    // The tracked symbols a print of `symbol` feeds, matched once per print symbol.
    const QStringList& keysFedBy(const QString& symbol);

    QHash<QString, SymbolState> states_;
    // Print symbol to the tracked symbols it feeds; emptied whenever a symbol starts or
    // stops being tracked.
    QHash<QString, QStringList> keysByPrintSymbol_;
    int64_t trackedSymbolScans_ = 0;
};

} // namespace veltrane
