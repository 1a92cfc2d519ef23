/*
 * Reads a price, and for a limit submit also the side, out of log lines. Both parsers cut out the
 * price word and pass it to readLogPrice, which writes the caller's variable only on success.
 */
#include "marketdata/SessionLogOrderText.h"

#include <QStringList>
#include <QStringView>

#include <cmath>

namespace veltrane {

namespace {

// A positive, finite price; "nan" and "inf" read as numbers but are no price.
bool readLogPrice(QStringView text, double& price)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0.0)
        return false;
    price = value;
    return true;
}

} // namespace

bool parseLimitSubmitText(const QString& text, bool& isBuy, double& price)
{
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() != 4 || words.at(2) != QLatin1String("@"))
        return false;
    const bool buy = words.at(0) == QLatin1String("BUY");
    if (!buy && words.at(0) != QLatin1String("SELL"))
        return false;
    if (!readLogPrice(words.at(3), price))
        return false;
    // Set only after the price was accepted, so a refused text leaves both outputs untouched.
    isBuy = buy;
    return true;
}

bool parseMovePriceText(const QString& text, double& price)
{
    const QLatin1String arrow("-> ");
    const qsizetype at = text.indexOf(arrow);
    if (at < 0)
        return false;
    // For "move #7 -> 5000.50 (chart)" rest is "5000.50 (chart)", cut at its first blank. A second
    // blank after the arrow leaves an empty word, which is refused.
    const QStringView rest = QStringView(text).mid(at + arrow.size());
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    return readLogPrice(blank < 0 ? rest : rest.left(blank), price);
}

} // namespace veltrane
