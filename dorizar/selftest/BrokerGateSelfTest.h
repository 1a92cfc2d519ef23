#pragma once

// What the order ticket may route and bracket for each attached route, bracket distances
// in ticks, the live fill book, the positions table where broker and paper rows meet, and
// commissions that never pass an unknown fee off as free. Built in the harness sandbox on
// a throw-away settings store.

#include "shell/OrderRoute.h"

#include <QString>

#include <cstdio>
#include <functional>

class QCoreApplication;

namespace veltrane {

// Check lines and the summary go to `out`; a selector value holding a slash or a
// backslash names a file that receives the check lines too. Returns the failure count.
int brokerGateSelfTest(QCoreApplication* app, const QString& selectorValue, std::FILE* out = stderr);
// The same checks on another route rule (describeOrderRoute's signature): one that lets a
// route do what it cannot fails the checks of that route.
using OrderRouteRule =
    std::function<OrderRoute(bool rithmicOrderPlantUp, bool rithmicIdentityComplete, bool fixOnline)>;
int brokerGateSelfTest(QCoreApplication* app, const OrderRouteRule& describeOrderRoute, const QString& selectorValue,
                       std::FILE* out = stderr);

} // namespace veltrane
