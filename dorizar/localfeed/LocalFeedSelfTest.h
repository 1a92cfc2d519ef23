// The local data server's rules checked in one run, without a socket, a settings store or
// a file: request lines, Host, redaction, fill provenance, webhook addresses, the post
// queue, the order-flow tracker and its attachment, and the port range.
#pragma once

#include "marketdata/DepthBook.h"

#include <QJsonValue>
#include <QString>

namespace veltrane {

// Runs the 73 cases in order, one line each; returns how many failed.
int runLocalFeedSelfTest();
// One case's line: "ok" to standard output, "FAIL" to standard error and counted.
void localfeedCheck(const char* name, bool ok);
// True when an object at any depth up to 32, arrays included, has the key (any case).
bool jsonHasKey(const QJsonValue& value, const QString& key, int depth = 0);
// Levels around `mid` one tick apart: bids sized 100 + i, asks 120 + i, best first.
DepthBook makeTestBook(double mid, double tick, int levels);

} // namespace veltrane
