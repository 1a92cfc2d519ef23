// The footprint window as the shell reaches it: the symbol it shows
// and the signal of a symbol the user typed into it. The footprint itself comes with
// the profile windows.
#pragma once

#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace veltrane {

class EngineHandle;

class FootprintV2Window : public QWidget {
    Q_OBJECT
public:
    explicit FootprintV2Window(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : QWidget(parent), engine_(engine)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Footprint"), this));
    }

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol) { symbol_ = symbol.trimmed().toUpper(); }

signals:
    void userPickedSymbol(const QString& symbol);

private:
    EngineHandle* engine_ = nullptr;
    QString symbol_ = QStringLiteral("ES");
};

} // namespace veltrane
