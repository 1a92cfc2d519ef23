#include "marketdata/SideText.h"

#include <QStringList>

namespace veltrane {

std::optional<bool> sideTextIsBuy(const QString& side)
{
    static const QStringList buys = {QStringLiteral("BUY"), QStringLiteral("B"), QStringLiteral("BOT"),
                                     QStringLiteral("BUY TO COVER"), QStringLiteral("COVER")};
    static const QStringList sells = {QStringLiteral("SELL"),  QStringLiteral("S"),  QStringLiteral("SLD"),
                                      QStringLiteral("SHORT"), QStringLiteral("SS"), QStringLiteral("SELL SHORT"),
                                      QStringLiteral("SELL_SHORT")};
    const QString text = side.trimmed().toUpper();
    if (buys.contains(text))
        return true;
    if (sells.contains(text))
        return false;
    return std::nullopt;
}

} // namespace veltrane
