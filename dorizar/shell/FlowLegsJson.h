// The compact form of a flow tracker's legs kept in a trade's market context.
#pragma once

#include <QJsonObject>

namespace veltrane {

class Mag7Tracker;

// {"legs": [{"sym", "d"}...], "leader", "laggard"}: each leg's flow clamped to [-1, 1] and
// rounded to three decimals; the leader and laggard are left out when there is no leg.
QJsonObject flowLegsJson(const Mag7Tracker& tracker);

} // namespace veltrane
