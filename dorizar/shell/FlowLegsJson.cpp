#include "shell/FlowLegsJson.h"

#include "marketdata/Mag7Tracker.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace veltrane {

QJsonObject flowLegsJson(const Mag7Tracker& tracker)
{
    QJsonArray legs;
    QString leader;
    QString laggard;
    double best = -2.0;
    double worst = 2.0;
    for (const Mag7Leg& leg : tracker.legs()) {
        // An unreadable flow counts as none rather than poisoning the record.
        const double d = std::isfinite(leg.value) ? std::clamp(leg.value, -1.0, 1.0) : 0.0;
        legs.append(QJsonObject{{"sym", leg.text}, {"d", std::round(d * 1000.0) / 1000.0}});
        // Strictly better only: of equal legs the earlier one keeps the place.
        if (d > best) {
            best = d;
            leader = leg.text;
        }
        if (d < worst) {
            worst = d;
            laggard = leg.text;
        }
    }
    QJsonObject out{{"legs", legs}};
    if (!leader.isEmpty())
        out.insert(QStringLiteral("leader"), leader);
    if (!laggard.isEmpty())
        out.insert(QStringLiteral("laggard"), laggard);
    return out;
}

} // namespace veltrane
