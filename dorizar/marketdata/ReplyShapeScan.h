#pragma once

#include <QByteArray>
#include <QLatin1StringView>

namespace veltrane {

// A quick scan that answers true only for a plain, well-formed JSON object whose `arrayKey`
// member (met once) is a non-empty array. False means "not sure": the caller then does the
// full parse, so the outcome never differs from it. Escapes other than the short ones,
// non-ASCII bytes, deep nesting and extreme numbers are all left to the full parse.
bool replySurelyHasNonEmptyArray(const QByteArray& body, QLatin1StringView arrayKey);

} // namespace veltrane
