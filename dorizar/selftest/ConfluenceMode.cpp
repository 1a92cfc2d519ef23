#include "selftest/ConfluenceMode.h"

#include "charts/GexConfluence.h"
#include "selftest/CheckReporter.h"

namespace veltrane {

int runConfluenceChecks(std::FILE* out)
{
    constexpr double kWall = 7862.25;
    constexpr double kTolerance = 1.0;
    CheckReporter report(QStringLiteral("confluence"), out);
    auto agrees = [&](double poc, double vah, double val, const QList<RestingLevel>& shelves, int count,
                      const char* names) {
        const GexConfluence got = gexConfluence(kWall, kTolerance, poc, vah, val, shelves);
        return got.count == count && (names == nullptr || got.description == QLatin1String(names));
    };

    report.check(agrees(7700.0, 7780.0, 7650.0, {}, 1, nullptr), QStringLiteral("a wall with nothing near it stands alone"));
    report.check(agrees(7700.0, 7861.5, 7650.0, {}, 2, "VAH"), QStringLiteral("VAH within a point: 2 agree, named"));
    report.check(agrees(7862.0, 7861.5, 7650.0, {}, 2, "POC"),
                 QStringLiteral("POC and VAH both near count once, by the nearest node"));
    report.check(agrees(7700.0, 7861.5, 7650.0, {{7862.5, 900}, {7862.75, 1240}, {7870.0, 5000}}, 3,
                        "VAH, 1240 resting"),
                 QStringLiteral("profile + the biggest shelf in range: 3 agree"));
    report.check(agrees(0, 0, 0, {{7870.0, 5000}}, 1, nullptr),
                 QStringLiteral("a shelf outside the tolerance does not count"));

    QList<RestingLevel> book;
    for (int i = 0; i < 20; ++i)
        book.append({7800.0 + 0.25 * i, 100});
    book.append({7806.0, 250});
    book.append({7807.0, 1500});
    const QList<RestingLevel> kept = selectLargeRestingLevels(book);
    report.check(kept.size() == 1 && kept.front().size == 1500,
                 QStringLiteral("only a size at 3x the median and the p90 is a shelf"));
    report.check(selectLargeRestingLevels({{1.0, 10}, {2.0, 5000}}).isEmpty(),
                 QStringLiteral("fewer than kShelfMinLevels resting: no shelf is claimed"));

    std::fprintf(out, "CONFLUENCETEST fails=%d\n", report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
