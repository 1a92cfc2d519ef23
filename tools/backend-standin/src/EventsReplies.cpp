#include "EventsReplies.h"

#include "IssuerNames.h"
#include "TapeRandom.h"

#include <QJsonArray>

#include <algorithm>
#include <vector>

namespace veltrane::standin {
namespace {

constexpr const char* kTrialPhases[] = {"P1", "P1/P2", "P2", "P2", "P2/P3", "P3", "P3", "P4"};
constexpr const char* kTrialStatuses[] = {"TERMINATED", "TERMINATED", "SUSPENDED", "WITHDRAWN"};
constexpr const char* kTrialConditions[] = {
    "Moderate to Severe Plaque Psoriasis", "Metastatic Non-Small Cell Lung Cancer", "Type 2 Diabetes",
    "Relapsed Multiple Myeloma",           "Early Alzheimer's Disease",            "Chronic Kidney Disease",
    "Heart Failure With Reduced Ejection", "Ulcerative Colitis",                   "Major Depressive Disorder",
    "Acute Myeloid Leukemia",              "Nonalcoholic Steatohepatitis",         "Duchenne Muscular Dystrophy",
};
constexpr const char* kTrialDesigns[] = {"A Study of %1 in Adults With %2", "%1 Versus Placebo in %2",
                                         "Safety and Efficacy of %1 in %2", "Open-Label Extension of %1 in %2"};

constexpr const char* kCompoundPrefixes[] = {"VX", "KR", "TB", "ML", "RZ", "AB", "CT", "HN"};

QString compoundCode(TapeRandom& random)
{
    return QStringLiteral("%1-%2").arg(QString::fromUtf8(pickOf(random, kCompoundPrefixes))).arg(100 + random.below(9900));
}

bool midOrLatePhase(const QString& phase)
{
    return phase.contains(QLatin1String("P2")) || phase.contains(QLatin1String("P3")) ||
           phase.contains(QLatin1String("P4"));
}

QJsonObject trialSetbacksDocument(TapeRandom& random, int64_t nowMs)
{
    const int count = 22 + int(random.below(10));
    QJsonArray rows;
    int late = 0;
    for (const QDate& day : recentBusinessDays(random, nowMs, count, 21)) {
        const QString phase = QString::fromUtf8(pickOf(random, kTrialPhases));
        late += midOrLatePhase(phase) ? 1 : 0;
        const QString title = QString::fromUtf8(pickOf(random, kTrialDesigns))
                                  .arg(compoundCode(random), QString::fromUtf8(pickOf(random, kTrialConditions)));
        rows.append(QJsonObject{{QStringLiteral("date"), day.toString(Qt::ISODate)},
                                {QStringLiteral("phase"), phase},
                                {QStringLiteral("status"), QString::fromUtf8(pickOf(random, kTrialStatuses))},
                                {QStringLiteral("sponsor"), inventedIssuer(random, IssuerKind::Biotech).name},
                                {QStringLiteral("title"), title}});
    }
    return {{QStringLiteral("rows"), rows}, {QStringLiteral("count"), count}, {QStringLiteral("phase_late"), late}};
}

}  // namespace

std::optional<HttpReply> eventsReply(const HttpRequest& request, Market& market)
{
    const QString path = request.path();
    if (path == QLatin1String("/api/panels/trial-setbacks")) {
        TapeRandom random = dailyRandom(request, market);
        return HttpReply::json(200, trialSetbacksDocument(random, market.nowMs()));
    }
    return std::nullopt;
}

}  // namespace veltrane::standin
