#include "StandinTestSupport.h"

#include <QJsonArray>
#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::getJson;
using testing::startStandinAt;

// The tables that name companies beside their tickers.
constexpr const char* kCompanyTables[] = {
    "/api/panels/stock-screener?screen=&sort=revenue&dir=desc&limit=500",
    "/api/panels/catalysts",
    "/api/panels/corp-actions-feed",
    "/api/panels/ipo-pipeline",
    "/api/panels/going-private",
    "/api/panels/tender-offers",
    "/api/panels/buyback-filings",
    "/api/panels/bankruptcy-filings",
    "/api/panels/activist-stakes",
};

// Every (company, ticker) pair of an answer, wherever its rows sit.
void collectPairs(const QJsonValue& value, QList<QPair<QString, QString>>& pairs)
{
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            collectPairs(element, pairs);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    const QString ticker =
        object.value(QStringLiteral("ticker")).toString(object.value(QStringLiteral("symbol")).toString());
    const QString company =
        object.value(QStringLiteral("company")).toString(object.value(QStringLiteral("name")).toString());
    if (!ticker.isEmpty() && !company.isEmpty())
        pairs.append({company, ticker});
    for (const QJsonValue& member : object)
        collectPairs(member, pairs);
}

TEST(InventedNamesTest, EveryCompanyHasOneTickerAndEveryTickerOneCompany)
{
    QHash<QString, QSet<QString>> tickersOf;
    QHash<QString, QSet<QString>> companiesOf;
    for (const quint32 seed : {StandinOptions{}.seed, 7u, 11u}) {
        for (const qint64 dayMs : {qint64(0), qint64(86'400'000), qint64(5 * 86'400'000)}) {
            const std::unique_ptr<BackendStandin> standin = startStandinAt(testing::kStartMs + dayMs, seed);
            for (const char* path : kCompanyTables) {
                QList<QPair<QString, QString>> pairs;
                collectPairs(getJson(*standin, QString::fromLatin1(path)), pairs);
                EXPECT_FALSE(pairs.isEmpty()) << path;
                for (const auto& [company, ticker] : pairs) {
                    tickersOf[company].insert(ticker);
                    companiesOf[ticker].insert(company);
                }
            }
        }
    }
    EXPECT_GT(companiesOf.size(), 500) << "enough companies to collide";
    for (auto it = tickersOf.cbegin(); it != tickersOf.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << " trades as "
                                        << it.value().values().join(u' ').toStdString();
    for (auto it = companiesOf.cbegin(); it != companiesOf.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << " names "
                                        << it.value().values().join(u" / ").toStdString();
}

// Firms of the real world that a generated roster must never name.
constexpr const char* kRealFirms[] = {
    "Vanguard",    "BlackRock",      "State Street", "Fidelity",   "Capital Research", "Bridgewater", "Citadel",
    "Renaissance", "Dodge & Cox",    "Berkshire",    "Norges",     "CalPERS",          "Two Sigma",   "Wellington",
    "Goldman",     "Morgan Stanley", "JPMorgan",     "Millennium", "Point72",          "Elliott",     "Pershing",
};

TEST(InventedNamesTest, HoldersAreInventedAndRegistryNumbersComeFromNoRealRange)
{
    const std::unique_ptr<BackendStandin> standin = startStandinAt(testing::kStartMs);
    QStringList names;
    for (const char* symbol : {"AAPL", "MSFT", "NVDA", "ZZZZ"}) {
        const QJsonObject holdings =
            getJson(*standin, QStringLiteral("/api/panels/institutional-holdings?symbol=%1").arg(symbol));
        for (const QJsonValue& holder : holdings.value(QStringLiteral("holders")).toArray())
            names.append(holder.toObject().value(QStringLiteral("manager_name")).toString());
    }
    for (const QJsonValue& fund :
         getJson(*standin, QStringLiteral("/api/panels/fund-holdings")).value(QStringLiteral("funds")).toArray())
        names.append(fund.toObject().value(QStringLiteral("name")).toString());
    ASSERT_GT(names.size(), 40);
    for (const QString& name : names) {
        for (const char* real : kRealFirms)
            EXPECT_FALSE(name.contains(QLatin1String(real), Qt::CaseInsensitive)) << name.toStdString();
    }

    // Registry numbers: ten digits beginning 999, a range no real filer has reached.
    const auto invented = [](const QString& cik) { return cik.size() == 10 && cik.startsWith(QLatin1String("999")); };
    QStringList ciks;
    for (const char* symbol : {"AAPL", "NVDA", "META", "GOOGL", "AMZN", "TSLA", "MSFT"}) {
        const QJsonObject master =
            getJson(*standin, QStringLiteral("/api/panels/security-master?symbol=%1").arg(symbol));
        ciks.append(master.value(QStringLiteral("cik")).toString());
        EXPECT_TRUE(master.value(QStringLiteral("former_names")).toArray().isEmpty()) << symbol;
        const QJsonObject blueprint =
            getJson(*standin, QStringLiteral("/api/panels/corporate-blueprint?symbol=%1").arg(symbol));
        ciks.append(blueprint.value(QStringLiteral("identity")).toObject().value(QStringLiteral("cik")).toString());
    }
    for (const QJsonValue& fund :
         getJson(*standin, QStringLiteral("/api/panels/fund-holdings")).value(QStringLiteral("funds")).toArray())
        ciks.append(fund.toObject().value(QStringLiteral("cik")).toString());
    for (const QString& cik : ciks)
        EXPECT_TRUE(invented(cik)) << cik.toStdString();
}

}  // namespace
}  // namespace veltrane::standin
