// The one box a trader types a price into: it shows the instrument's format (its tick's
// decimals, the bond futures in 32nds), steps one tick per arrow or wheel notch, and holds
// only prices on the tick, a typed one snapped to the nearest.
#pragma once

#include <QDoubleSpinBox>
#include <QString>

#include <optional>

namespace veltrane {

class InstrumentPriceBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit InstrumentPriceBox(QWidget* parent = nullptr);
    InstrumentPriceBox(const QString& symbol, double price, double minimum, double maximum,
                       QWidget* parent = nullptr);

    // Reads the instrument's tick and format from the catalogue again; the price held is
    // snapped to the new tick.
    void setInstrument(const QString& symbol);
    const QString& instrument() const { return symbol_; }
    double tick() const { return tick_; }

    // A saved price (a rule's threshold) answered exactly as it was saved, though the box
    // shows it on the tick, until the trader types or steps; then the snapped price answers.
    void keepPrice(double price);
    double price() const;

    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void stepBy(int steps) override;

private:
    void snapHeld();

    QString symbol_;
    double tick_ = 0.01;
    bool thirtySeconds_ = false;
    std::optional<double> kept_;
};

} // namespace veltrane
