// The "Tape" dock: the live prints of one symbol, newest on top, filtered by size and side.
#pragma once

#include <QString>
#include <QWidget>

class QComboBox;
class QSpinBox;
class QTableView;

namespace veltrane {

class EngineHandle;
class SymbolBus;
class TapeFilterProxy;
class TapeModel;

class ReconTapeWindow : public QWidget {
    Q_OBJECT
public:
    // The engine is accepted for the dock's common signature; the tape loads no history.
    explicit ReconTapeWindow(EngineHandle* engine = nullptr, SymbolBus* symbolBus = nullptr, QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    TapeModel* model() const { return model_; }
    TapeFilterProxy* proxy() const { return proxy_; }
    QTableView* view() const { return view_; }
    QSpinBox* minSizeBox() const { return minSize_; }
    QComboBox* sideBox() const { return side_; }

public slots:
    void setSymbol(const QString& symbol);
    void ingestTrade(const QString& symbol, double price, double size, bool isBuy);
    void onMinSizeChanged(int min_size);
    void onSideFilterChanged(int index);

private:
    QString symbol_;
    TapeModel* model_ = nullptr;
    TapeFilterProxy* proxy_ = nullptr;
    QTableView* view_ = nullptr;
    QSpinBox* minSize_ = nullptr;
    QComboBox* side_ = nullptr;
};

} // namespace veltrane
