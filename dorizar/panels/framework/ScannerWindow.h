// The scanner panel as the shell listens to it: a hit of the user's scan conditions
// names the symbols and a label. The scan table comes with the scanner panel.
#pragma once

#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace veltrane {

class SymbolBus;

class ScannerWindow : public QWidget {
    Q_OBJECT
public:
    explicit ScannerWindow(SymbolBus* symbolBus = nullptr, QWidget* parent = nullptr)
        : QWidget(parent), symbolBus_(symbolBus)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Scanner"), this));
    }

signals:
    void scanHit(const QString& symbols, const QString& label);

private:
    SymbolBus* symbolBus_ = nullptr;
};

} // namespace veltrane
