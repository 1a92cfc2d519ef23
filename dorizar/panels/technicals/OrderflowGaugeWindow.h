// The order-flow gauge as the shell reaches it: the symbol it follows, the sizes
// bought and sold at the market, the last price and whether it needs repainting.
#pragma once

#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace veltrane {

class OrderflowGaugeWindow : public QWidget {
    Q_OBJECT
public:
    explicit OrderflowGaugeWindow(QWidget* parent = nullptr) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        auto* placeholder = new QLabel(QStringLiteral("OF GAUGE"), this);
        placeholder->setAlignment(Qt::AlignCenter);
        layout->addWidget(placeholder);
    }

    const QString& symbol() const { return symbol_; }

    double buyTotal = 0.0;
    double sellTotal = 0.0;
    double lastPrice = 0.0;  // 0: none yet
    bool dirty = false;

public slots:
    void setSymbol(const QString& symbol)
    {
        if (symbol == symbol_)
            return;
        symbol_ = symbol;
        dirty = true;
    }

private:
    QString symbol_;
};

} // namespace veltrane
