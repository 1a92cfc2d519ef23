// The options chain answer of "/api/panels/options-chain" as the panels read it: which
// symbol it belongs to, its listed and selected expiries, the request path and the
// expiry labels.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace veltrane {

inline constexpr int kOptionsChainTimeoutMs = 9000;

struct OptionsChainExpiries {
    QStringList expiries;  // non-empty strings in the server's order
    QString selected;      // empty when `selected_expiry` is out of range
    int skipped = 0;       // strings refused for control characters
};

// `underlying` upper-cased when present and non-empty, else `fallback` upper-cased.
QString optionsChainAnswerSymbol(const QByteArray& body, const QString& fallback);

// `selected_expiry` defaults to 0; anything but an index of `expiries` selects none. An
// expiry holding control characters is skipped so that it never reaches a request.
OptionsChainExpiries readOptionsChainExpiries(const QByteArray& body);

// GET path for the upper-cased symbol, with `&expiry=` when one is asked for; both values
// percent-encoded. Empty when either holds a control character: nothing is asked for
// (`kControlCharInSymbol`).
QString optionsChainPath(const QString& symbol, const QString& expiry = {});

// UTC midnight of an ISO date in epoch seconds, 0 when it does not parse.
qint64 optionsExpirySecs(const QString& expiry);

// "yyyy-MM-dd (Nd)" with N the days from today's UTC midnight (negative when past);
// "--" when the date does not parse or the seconds are not above 0.
QString optionsExpiryLabel(const QString& expiry, qint64 nowMs);
QString optionsExpiryLabelForSecs(qint64 expirySecs, qint64 nowMs);

} // namespace veltrane
