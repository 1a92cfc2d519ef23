// What the TPO and footprint windows share as the shell reaches them: the symbol they
// show and the signal of a symbol the user typed into them. The profiles themselves come
// with the profile windows.
#pragma once

#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace veltrane {

class EngineHandle;

class ProfileSymbolWindow : public QWidget {
    Q_OBJECT
public:
    EngineHandle* engine() const { return engine_; }
    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol) { symbol_ = symbol.trimmed().toUpper(); }

signals:
    void userPickedSymbol(const QString& symbol);

protected:
    ProfileSymbolWindow(const QString& caption, EngineHandle* engine, QWidget* parent)
        : QWidget(parent), engine_(engine)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(caption, this));
    }

private:
    EngineHandle* engine_ = nullptr;
    QString symbol_ = QStringLiteral("ES");
};

} // namespace veltrane
