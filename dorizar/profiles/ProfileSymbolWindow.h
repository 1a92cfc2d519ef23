// What the TPO and footprint windows share as the shell reaches them: the engine handle
// the shell gives them and the signal of a symbol the user picked in them.
#pragma once

#include <QString>
#include <QWidget>

namespace veltrane {

class EngineHandle;

class ProfileSymbolWindow : public QWidget {
    Q_OBJECT
public:
    EngineHandle* engine() const { return engine_; }

signals:
    void userPickedSymbol(const QString& symbol);

protected:
    ProfileSymbolWindow(EngineHandle* engine, QWidget* parent) : QWidget(parent), engine_(engine) {}

private:
    EngineHandle* engine_ = nullptr;
};

} // namespace veltrane
