// The words an alert is shown, stored and spoken with; every surface takes them from here
// so one alert reads the same everywhere. Pure functions, any thread; never translated, but for
// the explanation of a book rule, which only dialogs and tooltips show.
#pragma once

#include "alerts/AlertEntry.h"

#include <QString>
#include <QStringList>

namespace veltrane {

// ">=", "<=", "crosses ↑" or "crosses ↓"; "?" for any other op.
QString alertOpSymbol(int op);

// "Price", "RSI(14)", "VWAP(5)", "Volume" or "Study"; "Price" for any other code.
QString conditionFieldName(int field);

// "1m", "5m", "15m", "30m", "1h", "4h", "1D": one list per process.
const QStringList& alertTimeframes();
QString defaultAlertTimeframe();

// The stored key of a book metric ("gamma_regime" … "zero_dte_share"); empty for 0 and for
// codes outside 1..5. The code of a key, compared trimmed and case-sensitive; 0 for none.
QString bookMetricKey(int metric);
int bookMetricFromKey(const QString& key);

// The book dialog's metric texts ("Price", "Net gamma flips sign" …); 0 and unknown codes
// give "Price".
QString bookMetricDescription(int metric);

// The book metric's short label ("net γ flips", "call wall moves", "0DTE >=" and so on);
// a price rule (metric 0 or unknown) gives its comparison symbol.
QString bookMetricLabel(const AlertEntry& entry);
// The threshold as tables and descriptions show it: a price of the symbol, "—" for the
// sign flip, ">= %1 pts" for the level moves, "%1%" for the 0DTE share.
QString bookThresholdLabel(const AlertEntry& entry);
// One line per rule: "ES >= 5012.25", "ES rule (2 cond)", "SPX net γ flips",
// "SPX call wall moves >= 5.00 pts".
QString describeAlert(const AlertEntry& entry);

// What the alert is evaluated on: "dealer book", the rule's timeframe, or "last price".
QString alertBasisLabel(const AlertEntry& entry);

// How a dealer-book rule decides to fire, for its dialog and its table tooltip, in the
// language shown (GUI thread); empty for an entry that is not one.
QString bookRuleExplanation(const AlertEntry& entry);
// Its parts that count: the readings a move must hold for, the age past which it holds, and
// the hold itself on a payload `minutes` old.
QString bookRuleConfirmText(int readings);
QString bookRuleStaleText(int minutes);
QString stalePayloadText(const QString& symbol, int minutes, int windowMinutes);

} // namespace veltrane
