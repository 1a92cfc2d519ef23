#include "TapeRandom.h"

#include "ui/Fnv1a64.h"

#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace veltrane::standin {

TapeRandom::TapeRandom(uint32_t seed) : engine(seed) {}

double TapeRandom::uniform()
{
    return double(engine()) / 4294967296.0;
}

double TapeRandom::normal()
{
    if (hasSpare) {
        hasSpare = false;
        return spare;
    }
    double u = 0.0;
    double v = 0.0;
    double s = 0.0;
    do {
        u = uniform() * 2.0 - 1.0;
        v = uniform() * 2.0 - 1.0;
        s = u * u + v * v;
    } while (s >= 1.0 || s == 0.0);
    const double factor = std::sqrt(-2.0 * std::log(s) / s);
    spare = v * factor;
    hasSpare = true;
    return u * factor;
}

int64_t TapeRandom::below(int64_t bound)
{
    return bound <= 1 ? 0 : std::min<int64_t>(bound - 1, int64_t(uniform() * double(bound)));
}

uint32_t tapeSeed(uint32_t seed, const QString& key, uint64_t salt)
{
    return uint32_t(fnv1a64(key) + seed + salt);
}

QString requestKey(const HttpRequest& request)
{
    // The items that name what is asked about; a window, a count, an order or an item no route
    // reads does not change what is drawn.
    static const QSet<QString> subjects = {
        QStringLiteral("symbol"), QStringLiteral("symbols"), QStringLiteral("cik"),   QStringLiteral("currency"),
        QStringLiteral("kind"),   QStringLiteral("expiry"),  QStringLiteral("date"),  QStringLiteral("q"),
        QStringLiteral("instId"), QStringLiteral("codes"),   QStringLiteral("preset"), QStringLiteral("screen"),
        QStringLiteral("node"),   QStringLiteral("mode"),    QStringLiteral("state"), QStringLiteral("ids"),
    };
    // A symbol names the subject only of an answer that reads it: a market-wide table is the
    // same whatever symbol it is sent.
    static const QSet<QString> symbolItems = {QStringLiteral("symbol"), QStringLiteral("symbols")};
    QList<QPair<QString, QString>> items = request.query().queryItems(QUrl::FullyDecoded);
    items.removeIf([&request](const QPair<QString, QString>& item) {
        return !subjects.contains(item.first) || (symbolItems.contains(item.first) && !request.readItem(item.first));
    });
    std::sort(items.begin(), items.end());
    QString key = request.path();
    for (qsizetype i = 0; i < items.size(); ++i)
        key += (i == 0 ? QLatin1Char('?') : QLatin1Char('&')) + items[i].first + QLatin1Char('=') + items[i].second;
    return key;
}

TapeRandom requestRandom(uint32_t seed, const HttpRequest& request, uint64_t salt)
{
    return TapeRandom(tapeSeed(seed, requestKey(request), salt));
}

int64_t roundHalfAway(double x)
{
    return std::llround(x);
}

}  // namespace veltrane::standin
