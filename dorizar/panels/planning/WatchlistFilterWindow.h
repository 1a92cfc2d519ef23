// The watchlist filter as the shell docks it: the predicate the trader types over the
// watchlist's symbols. Evaluating predicates comes with the trade planning tools; until
// then the panel keeps the text and says so.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace veltrane {

class EngineHandle;
class SymbolBus;

class WatchlistFilterWindow : public QWidget {
    Q_OBJECT
public:
    WatchlistFilterWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    SymbolBus* symbolBus() const { return symbolBus_; }

    // The predicate editor; call once.
    void buildUi();

    QLineEdit* predicateEdit() const { return predicateEdit_; }
    QString predicate() const;
    QString pendingText() const;

private:
    EngineHandle* engine_;
    SymbolBus* symbolBus_;
    QLineEdit* predicateEdit_ = nullptr;
    QLabel* pendingLabel_ = nullptr;
};

} // namespace veltrane
