// The two order texts of the session message log that the journal reads back to learn
// the price the user meant for a fill: a limit submit ("BUY 2 @ 5000.25") and a dragged
// order ("move #7 -> 5000.50 (chart)"). Pure, safe on any thread.
#pragma once

#include <QString>

namespace veltrane {

// Exactly four words "BUY|SELL qty @ price" with a price above 0; the quantity is not
// examined. Market and stop texts are not limits.
bool parseLimitSubmitText(const QString& text, bool& isBuy, double& price);

// The number after the first "-> ", up to the next blank, when it is above 0.
bool parseMovePriceText(const QString& text, double& price);

} // namespace veltrane
