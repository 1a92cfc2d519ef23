#include "marketdata/InstrumentPriceBox.h"

#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/InstrumentRecordSignals.h"
#include "marketdata/Symbols.h"
#include "marketdata/PriceFormat.h"

#include <QLineEdit>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// The most decimals a spin box keeps; a finer tick is bounded out by the catalogue.
constexpr int kMostDecimals = 8;

// What a 32nds price looks like while it is being typed: "110", "110'", "110'1", "110'16+".
const QRegularExpression& partial32nds()
{
    static const QRegularExpression pattern(QStringLiteral("^-?\\d*(\\.\\d*|'\\d{0,2}[\\x{00BC}+\\x{00BE}]?)?$"));
    return pattern;
}

} // namespace

InstrumentPriceBox::InstrumentPriceBox(QWidget* parent)
    : QDoubleSpinBox(parent)
{
    // A value set from outside (a ladder click, a saved template) lands on the tick too.
    connect(this, &QDoubleSpinBox::valueChanged, this, &InstrumentPriceBox::snapHeld);
    // Only the trader's own typing or stepping lets go of a kept price.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { kept_.reset(); });
    // The instrument's record may come after the box read its kind's default.
    connect(&InstrumentRecordSignals::instance(), &InstrumentRecordSignals::recordSettled, this,
            [this](const QString& symbol) {
                if (!symbol_.isEmpty() && symbolsMatch(symbol_, symbol))
                    setInstrument(symbol_);
            });
}

InstrumentPriceBox::InstrumentPriceBox(const QString& symbol, double price, double minimum, double maximum,
                                       QWidget* parent)
    : InstrumentPriceBox(parent)
{
    setRange(minimum, maximum);
    setInstrument(symbol);
    setValue(price);
}

void InstrumentPriceBox::setInstrument(const QString& symbol)
{
    // A kept price lands on the new tick from itself, not from its place on the old one.
    const double held = kept_ && value() == snapToTick(*kept_, tick_) ? *kept_ : value();
    symbol_ = symbol;
    const InstrumentFacts facts = InstrumentCatalogue::instance().facts(symbol);
    tick_ = facts.tick > 0 ? facts.tick : InstrumentCatalogue::kStockTick;
    thirtySeconds_ = facts.thirtySeconds;
    setDecimals(std::clamp(decimalsForTick(tick_), 0, kMostDecimals));
    setSingleStep(tick_);
    // Rebuilds the text even when the value stays: the format may have changed.
    setValue(snapToTick(held, tick_));
}

void InstrumentPriceBox::keepPrice(double price)
{
    kept_ = price;
    setValue(price);
}

double InstrumentPriceBox::price() const
{
    // A value set since (from code, or the trader's typing) is the answer.
    if (kept_ && *kept_ >= minimum() && *kept_ <= maximum() && value() == snapToTick(*kept_, tick_))
        return *kept_;
    return value();
}

QString InstrumentPriceBox::textFromValue(double value) const
{
    if (thirtySeconds_)
        return formatPrice32nds(value, tick_);
    return QString::number(snapToTick(value, tick_), 'f', decimals());
}

double InstrumentPriceBox::valueFromText(const QString& text) const
{
    const std::optional<double> typed = parsePrice32nds(text);
    return typed ? snapToTick(*typed, tick_) : value();
}

QValidator::State InstrumentPriceBox::validate(QString& input, int& /*pos*/) const
{
    const QString trimmed = input.trimmed();
    if (!partial32nds().match(trimmed).hasMatch())
        return QValidator::Invalid;
    // 32nds are typed only for the instruments that trade in them.
    if (!thirtySeconds_ && trimmed.contains(QLatin1Char('\'')))
        return QValidator::Invalid;
    const std::optional<double> typed = parsePrice32nds(trimmed);
    if (!typed)
        return QValidator::Intermediate;
    return *typed >= minimum() && *typed <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void InstrumentPriceBox::stepBy(int steps)
{
    kept_.reset();
    // From the held price's own tick, so a step never leaves the grid.
    const double ticks = std::round(value() / tick_) + steps;
    setValue(std::clamp(snapToTick(ticks * tick_, tick_), minimum(), maximum()));
    selectAll();
}

void InstrumentPriceBox::snapHeld()
{
    const double snapped = snapToTick(value(), tick_);
    if (snapped != value() && snapped >= minimum() && snapped <= maximum())
        setValue(snapped);
}

} // namespace veltrane
