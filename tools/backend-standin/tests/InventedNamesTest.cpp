#include "StandinTestSupport.h"

#include "CompanyReplies.h"
#include "Instrument.h"
#include "InventedNames.h"

#include "marketdata/SymbolCatalog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::endpoint;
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
    "/api/panels/symbol-search?q=&limit=100",
    "/api/panels/etf-flows",
    "/api/panels/regsho",
    "/api/panels/ftd",
    "/api/panels/drug-shortages",
    "/api/panels/going-concern",
    "/api/panels/late-filers",
    "/api/panels/company-relationships?symbol=AAPL",
    "/api/panels/security-master?symbol=AAPL",
    "/api/panels/security-master?symbol=GOOGL",
};

// Every (company, ticker) pair of an answer, wherever its rows sit.
void collectPairs(const QJsonValue& value, QList<QPair<QString, QString>>& pairs)
{
    // An array is just walked through. A pair is made where one object holds both parts itself, so
    // a ticker on a parent and a company on its child do not form one.
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            collectPairs(element, pairs);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    // The field "ticker" goes before "symbol", and below "company" goes before "name". The
    // fallback inside toString applies when the first field is missing or not a string; an empty
    // string counts as present and is kept.
    const QString ticker =
        object.value(QStringLiteral("ticker")).toString(object.value(QStringLiteral("symbol")).toString());
    QString company = object.value(QStringLiteral("company")).toString(object.value(QStringLiteral("name")).toString());
    // Reached for a missing name as well as for an empty one, so display_name is the last resort
    // in both cases.
    if (company.isEmpty())
        company = object.value(QStringLiteral("display_name")).toString();
    if (!ticker.isEmpty() && !company.isEmpty())
        pairs.append({company, ticker});
    // Goes on into the members even when this object gave a pair, because a company's record can
    // hold rows about other companies.
    for (const QJsonValue& member : object)
        collectPairs(member, pairs);
}

// Who trades as what, across answers.
struct Naming {
    // Two indexes of the same pairs, one for each direction. The sets absorb repeats, so a pair
    // seen in a hundred answers leaves one entry and a size above 1 means a conflict. A company
    // with two tickers shows up here, two companies sharing a ticker in companiesOf.
    QHash<QString, QSet<QString>> tickersOf;
    QHash<QString, QSet<QString>> companiesOf;

    void add(const QString& company, const QString& ticker)
    {
        tickersOf[company].insert(ticker);
        companiesOf[ticker].insert(company);
    }
    // The answer's pairs; false when it has none.
    bool addAnswer(const QJsonObject& answer)
    {
        // Reporting whether there were pairs matters to the callers: an answer without rows adds
        // no conflict and would otherwise look like a consistent one.
        QList<QPair<QString, QString>> pairs;
        collectPairs(answer, pairs);
        for (const auto& [company, ticker] : pairs)
            add(company, ticker);
        return !pairs.isEmpty();
    }
};

// Many draws of one table of drug makers, whose tickers come from their own corner of the
// lists, asked all at once.
void addDrugMakerDraws(const BackendStandin& standin, Naming& naming)
{
    // The requests are made by this client's manager, so the replies are waited for and read
    // before the function returns and the client goes.
    testing::HttpClient http;
    std::vector<QNetworkReply*> draws;
    for (int draw = 0; draw < 600; ++draw)
        draws.push_back(http.manager().get(
            QNetworkRequest(endpoint(standin, QStringLiteral("/api/panels/drug-shortages?draw=%1").arg(draw)))));
    // One limit of 60 seconds covers the whole batch of 600. An ASSERT in a helper leaves the
    // helper alone, so the calling test carries on with the pairs it has.
    ASSERT_TRUE(testing::waitFor(
        [&draws] { return std::all_of(draws.begin(), draws.end(), [](QNetworkReply* r) { return r->isFinished(); }); },
        60'000));
    for (QNetworkReply* reply : draws) {
        EXPECT_TRUE(naming.addAnswer(QJsonDocument::fromJson(reply->readAll()).object()));
        // Handed to the event loop for deletion, which is how Qt wants network replies released.
        reply->deleteLater();
    }
}

TEST(InventedNamesTest, EveryCompanyHasOneTickerAndEveryTickerOneCompany)
{
    // One Naming serves all servers of this test, so the rule reaches across seeds and days: a
    // ticker must mean the same company in each of them, not just within one answer.
    Naming naming;
    for (const quint32 seed : {StandinOptions{}.seed, 7u, 11u}) {
        for (const qint64 dayMs : {qint64(0), qint64(86'400'000), qint64(5 * 86'400'000)}) {
            // Three seeds by three days make nine servers, and with 19 tables each that is 171
            // answers before the drug makers are added.
            const std::unique_ptr<BackendStandin> standin = startStandinAt(testing::kStartMs + dayMs, seed);
            for (const char* path : kCompanyTables)
                EXPECT_TRUE(naming.addAnswer(getJson(*standin, QString::fromLatin1(path)))) << path;
        }
    }
    const std::unique_ptr<BackendStandin> standin = startStandinAt(testing::kStartMs);
    addDrugMakerDraws(*standin, naming);
    // The map's operators, by name.
    const QJsonObject operators =
        getJson(*standin, QStringLiteral("/map-data/facility-tickers.json")).value(QStringLiteral("operators")).toObject();
    EXPECT_GE(operators.size(), 10);
    // This table is keyed by company with the ticker as its value. collectPairs looks for both
    // under named fields and would find nothing here, so the pairs are added by hand.
    for (auto it = operators.begin(); it != operators.end(); ++it)
        naming.add(it.key(), it.value().toString());
    // The names are bound in the order the fields are declared. Both fields have the same type, so
    // swapping them in Naming would still compile and would swap their meaning here.
    const auto& [tickersOf, companiesOf] = naming;
    // With few companies the rule could hold by luck, so a minimum is asked before the conflicts
    // are looked for.
    EXPECT_GT(companiesOf.size(), 500) << "enough companies to collide";
    for (auto it = tickersOf.cbegin(); it != tickersOf.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << " trades as "
                                        << it.value().values().join(u' ').toStdString();
    for (auto it = companiesOf.cbegin(); it != companiesOf.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << " names "
                                        << it.value().values().join(u" / ").toStdString();

    // A ticker the terminal offers names the company its catalogue names there. Funds
    // are exempt: the catalogue describes them ("Gold ETF"), the listing names the sponsor.
    int offered = 0;
    for (const QString& ticker : symbolCatalog()) {
        const QString catalogued = symbolDisplayName(ticker);
        // Passes over tickers that no reply named and those whose display name is the ticker
        // itself, which leaves nothing to compare.
        if (!companiesOf.contains(ticker) || catalogued == ticker ||
            catalogued.contains(QRegularExpression(QStringLiteral("\\b(ETF|Sector)\\b"))))
            continue;
        ++offered;
        // Compares the first word alone, because the two sources may write the rest differently:
        // "Acme Corp" and "Acme Corporation" share "Acme".
        const QString word = catalogued.section(QLatin1Char(' '), 0, 0);
        for (const QString& company : companiesOf.value(ticker))
            EXPECT_TRUE(company.contains(word, Qt::CaseInsensitive))
                << ticker.toStdString() << " is " << catalogued.toStdString() << ", not " << company.toStdString();
    }
    EXPECT_GT(offered, 25) << "the replies name the offered stocks and futures";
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
    // Without this floor, empty holder and fund lists would pass the loop below untouched.
    ASSERT_GT(names.size(), 40);
    for (const QString& name : names) {
        // Looks for the refused name anywhere inside the longer one and ignores case. An invented
        // name must therefore not contain one of these by chance either.
        for (const char* real : kRealFirms)
            EXPECT_FALSE(name.contains(QLatin1String(real), Qt::CaseInsensitive)) << name.toStdString();
    }

    // Registry numbers: ten digits beginning 999, a range no real filer has reached.
    const auto invented = [](const QString& cik) { return cik.size() == 10 && cik.startsWith(QLatin1String("999")); };
    // A reply without the field adds an empty string, which fails the length check below, so a
    // missing number is reported like a wrong one.
    QStringList ciks;
    for (const char* symbol : {"AAPL", "NVDA", "META", "GOOGL", "AMZN", "TSLA", "MSFT"}) {
        const QJsonObject master =
            getJson(*standin, QStringLiteral("/api/panels/security-master?symbol=%1").arg(symbol));
        ciks.append(master.value(QStringLiteral("cik")).toString());
        // The list must hold no entries; a reply that leaves the field out passes too, since
        // toArray then gives an empty array.
        EXPECT_TRUE(master.value(QStringLiteral("former_names")).toArray().isEmpty()) << symbol;
        // The same company is asked through a second route, where the number sits one level down
        // under "identity".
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

// Every reply that names people, firms, venues or facilities.
constexpr const char* kNamingReplies[] = {
    "/api/panels/symbol-search?q=&limit=100",
    "/api/panels/etf-flows",
    "/api/panels/central-banks",
    "/api/panels/prediction-markets",
    "/api/panels/bank-stress",
    "/api/panels/bank-financials",
    "/api/panels/cds",
    "/map-data/fabs.json",
    "/map-data/refineries.json",
    "/map-data/lng-terminals.json",
    "/map-data/facility-tickers.json",
    "/api/panels/world-map/sanctions-events",
    "/api/panels/insider-activity?symbol=AAPL",
    "/api/panels/insider-activity?symbol=TSLA",
    "/api/panels/analyst-ratings?symbol=NVDA",
    "/api/panels/corporate-blueprint?symbol=AAPL",
    "/api/panels/corporate-blueprint?symbol=TSLA",
    "/api/panels/corporate-blueprint?symbol=NVDA",
    "/api/panels/corporate-blueprint?symbol=AMZN",
    "/api/panels/company-relationships?symbol=MSFT",
    "/api/panels/regsho",
    "/api/panels/ftd",
    "/live/corvane",
};

// What the stand-in used to send: listings the terminal does not offer, sponsors of real
// funds, venues, office holders, named plants, and names real firms, banks and people bear.
constexpr const char* kFormerlySent[] = {
    "Playtika", "Plug Power", "Prologis", "Snowflake", "Shopify", "Uber Technologies", "PayPal Holdings",
    "McDonald", "Starbucks", "Nike Inc", "Boeing", "Merck", "ARK Innovation", "Vanguard", "iShares Core",
    "iShares IG", "iShares MSCI EAFE", "VanEck", "KraneShares", "1-3 Yr Treasury",
    "Fed Chair", "Fed Vice Chair", "ECB President", "BoE Governor", "BoJ Governor", "Bank of Canada Governor",
    "New York Fed President", "Kalshi", "Polymarket", "PredictIt",
    "Hsinchu Fab 12", "Chandler Fab 52", "Hillsboro D1X", "Leixlip Fab 34", "Crolles 300", "Pyeongtaek P3",
    "Kitakami K2", "Malta Fab 8", "Tidewater", "Aurora Liquefaction", "Helion",
    "Altamar", "Vesta ", "Orlan ", "Brisk ", "Zephyra",
    "Meridian National", "Westfield", "Atlas Union", "Pinecrest", "Prairie", "Lakeshore", "Redwood Ridge",
    "Cedar Valley", "Granite Hill", "Stonegate", "Clearwater", "Oak Hollow", "Riverbend", "Meadowlark",
    "Bluestem", "Harborstone", "Ironbridge", "Summit Trail",
    "Corvel", "Ostrava Steel", "Northwind", "Brightwater", "Calder Freight", "Tamsin Media", "Aldergate",
    "Pellucid",
    "Apple Operations", "Apple Sales", "Tesla Deutschland", "NVIDIA International", "Amazon Europe",
    "Brandt", "Moreau", "Okonkwo", "Whitlock", "Castellanos", "Lindqvist", "Pellegrini", "Takeda",
    "tremendous",
};

TEST(InventedNamesTest, NoReplySendsARealNameTheStandinOnceSent)
{
    // Dated tables change with the clock, so the same paths are read on the start day, one day
    // later and three days later.
    for (const qint64 dayMs : {qint64(0), qint64(86'400'000), qint64(3 * 86'400'000)}) {
        const std::unique_ptr<BackendStandin> standin = startStandinAt(testing::kStartMs + dayMs);
        for (const char* path : kNamingReplies) {
            const QJsonObject reply = getJson(*standin, QString::fromLatin1(path));
            // The whole reply is turned back into text, keys included, so a name is found in
            // whatever field it stands.
            const QString text = QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
            // An empty reply prints as "{}" and contains no name at all, so without this check a
            // route that stopped answering would pass the loop below.
            EXPECT_GT(text.size(), 200) << path << " answers rows";
            // This is a plain search inside the text, so an entry can also match within a longer
            // word. Entries with a trailing space match only where a space follows.
            for (const char* former : kFormerlySent)
                EXPECT_FALSE(text.contains(QLatin1String(former), Qt::CaseInsensitive)) << path << " sends " << former;
        }
    }
}

// The fields that carry the name of a company, fund, firm, bank, person, venue or facility
// ("samples": a sanctions list's entities; "issuer": a fund's holding).
constexpr const char* kNameFields[] = {"name",  "company",   "operator",  "firm",         "insider_name", "manager_name",
                                       "venue", "reference", "activist",  "display_name", "speaker",      "issuer"};

// Every name of an answer, wherever its rows sit: the values of the name fields and the
// keys of a table of operators.
void collectNames(const QJsonValue& value, QStringList& names)
{
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            collectNames(element, names);
        return;
    }
    // For a string or a number toObject gives an empty object, so the loop does nothing and the
    // recursion ends there.
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // In this table the names are the keys. The recursion below would miss them, as it takes
        // strings standing under one of the name fields.
        if (it.key() == QLatin1String("operators"))
            names.append(it.value().toObject().keys());
        // The samples are bare strings in an array, without a name field of their own, so they are
        // taken here.
        if (it.key() == QLatin1String("samples")) {
            for (const QJsonValue& sample : it.value().toArray())
                names.append(sample.toString());
        }
        for (const char* field : kNameFields) {
            // Takes non-empty strings alone. An object or array under a name field adds nothing
            // here but is still walked by the recursion below.
            if (it.key() == QLatin1String(field) && it.value().isString() && !it.value().toString().isEmpty())
                names.append(it.value().toString());
        }
        collectNames(it.value(), names);
    }
}

// A name is a listed instrument's registered name, or made only of the words of the
// stand-in's own lists of invented names.
QString strayWordOf(const QString& name, const QSet<QString>& registered)
{
    // A registered name is accepted whole, before it is split, since its words need not be on the
    // invented lists. The result is the first word that is on no list, or an empty string when the
    // name passes.
    if (registered.contains(name))
        return {};
    static const QRegularExpression blanks(QStringLiteral("[\\s,]+"));
    // Splits at blanks and commas, so "Alder, Finch" gives two words. Other punctuation stays on
    // its word: "Co." would have to be listed with its full stop.
    for (const QString& word : name.split(blanks, Qt::SkipEmptyParts)) {
        if (!inventedNameWords().contains(word))
            return word;
    }
    return {};
}

TEST(InventedNamesTest, EveryNameIsMadeOfTheStandinsOwnLists)
{
    QSet<QString> registered;
    for (const Instrument& instrument : listedInstruments())
        registered.insert(instrument.name);
    // A few paths, such as the one for ETF flows, stand in both tables. They are asked twice, and
    // their names count twice in checked.
    QStringList paths;
    for (const char* path : kNamingReplies) {
        // The statements are prose, and name no one in a field.
        if (QLatin1String(path) != QLatin1String("/live/corvane"))
            paths.append(QString::fromLatin1(path));
    }
    for (const char* path : kCompanyTables)
        paths.append(QString::fromLatin1(path));
    for (const char* symbol : {"AAPL", "MSFT", "ZZZZ"})
        paths.append(QStringLiteral("/api/panels/institutional-holdings?symbol=%1").arg(QLatin1String(symbol)));
    paths.append(QStringLiteral("/api/panels/fund-holdings"));
    int checked = 0;
    for (const quint32 seed : {StandinOptions{}.seed, 7u}) {
        for (const qint64 dayMs : {qint64(0), qint64(86'400'000), qint64(3 * 86'400'000)}) {
            // Two seeds by three days make six servers, and each is asked for the full list of
            // paths.
            const std::unique_ptr<BackendStandin> standin = startStandinAt(testing::kStartMs + dayMs, seed);
            for (const QString& path : paths) {
                QStringList names;
                collectNames(getJson(*standin, path), names);
                // An answer without names would pass the word check unseen, so it is reported on
                // its own with its path.
                EXPECT_FALSE(names.isEmpty()) << path.toStdString() << " names someone";
                for (const QString& name : names) {
                    ++checked;
                    // The public figure whose statements the stand-in posts lends no firm a name.
                    EXPECT_FALSE(name.contains(QLatin1String("Corvane"), Qt::CaseInsensitive))
                        << path.toStdString() << " sends " << name.toStdString();
                    const QString stray = strayWordOf(name, registered);
                    EXPECT_TRUE(stray.isEmpty()) << path.toStdString() << " sends " << name.toStdString() << ": "
                                                 << stray.toStdString() << " is on none of the stand-in's lists";
                }
            }
        }
    }
    // If this alone fails, the sweep found fewer names than before and not a wrong one. Look first
    // at routes that return fewer rows or have renamed their fields.
    EXPECT_GT(checked, 5000);
}

// Every string under `key`, wherever it sits in an answer.
void collectValues(const QJsonValue& value, const QString& key, QStringList& values)
{
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            collectValues(element, key, values);
        return;
    }
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Strings alone are taken. An identifier sent as a number is left out, which shows as a
        // lower count in the caller.
        if (it.key() == key && it.value().isString())
            values.append(it.value().toString());
        collectValues(it.value(), key, values);
    }
}

TEST(InventedNamesTest, IdentifiersComeFromRangesNoRegistryHasIssued)
{
    // The patterns are anchored at both ends, because a regular expression otherwise accepts a hit
    // anywhere in the value, and a longer number that merely contains the range would pass.
    struct Case {
        const char* key;
        const char* pattern;  // the stand-in's own range
    };
    // The lengths add up to those of the identifiers: 3 + 7 makes ten digits for cik, 4 + 8 twelve
    // characters for isin and 6 + 12 + 2 twenty for lei. The patterns ask for the final digits but
    // do not compute them as check digits.
    const Case cases[] = {
        {"cik", "^999\\d{7}$"},                         // registry numbers are ten digits, far below this
        {"isin", "^US99\\d{8}$"},                       // issuer numbers from 990000 are for private use
        {"lei", "^ZZZZ00[0-9A-Z]{12}\\d{2}$"},          // a prefix no issuing unit holds
        {"wikidata_id", "^Q999\\d{9}$"},                // item numbers far past the registry's end
    };
    const std::unique_ptr<BackendStandin> standin = startStandinAt(testing::kStartMs);
    // The fund list and three routes for each of eight symbols make 25 replies, which are fetched
    // once and then searched for all four keys.
    QList<QJsonObject> replies{getJson(*standin, QStringLiteral("/api/panels/fund-holdings"))};
    for (const char* symbol : {"AAPL", "NVDA", "META", "GOOGL", "AMZN", "TSLA", "MSFT", "NFLX"}) {
        for (const char* path : {"security-master", "corporate-blueprint", "company-relationships"})
            replies.append(getJson(*standin, QStringLiteral("/api/panels/%1?symbol=%2").arg(path, symbol)));
    }
    for (const Case& c : cases) {
        QStringList values;
        for (const QJsonObject& reply : replies)
            collectValues(reply, QString::fromLatin1(c.key), values);
        // A reply need not carry each of the keys, so the minimum is asked of all replies together
        // and not of each one.
        EXPECT_GE(values.size(), 8) << c.key;
        const QRegularExpression range(QString::fromLatin1(c.pattern));
        for (const QString& value : values)
            EXPECT_TRUE(range.match(value).hasMatch()) << c.key << " " << value.toStdString();
    }
}

// Every holdings route, every fund's filing and every listed company's holders, at a session
// and the weekend after: invented firms and issuers only, none a real firm's name.
TEST(InventedNamesTest, EveryHoldingsRouteNamesOnlyInventedFirms)
{
    // Built once in lower case, so that upper-cased issuers can be looked up; the words of a name
    // are lowered in the same way before the comparison.
    QSet<QString> lowerWords;
    for (const QString& word : inventedNameWords())
        lowerWords.insert(word.toLower());
    int checked = 0;
    // The first moment is a Tuesday, 11:00 in New York, and the second a Saturday evening there,
    // 22:30, although it is already Sunday in UTC.
    for (const qint64 nowMs : {testing::utcMs(2026, 12, 29, 16, 0), testing::utcMs(2027, 1, 3, 3, 30)}) {
        const std::unique_ptr<BackendStandin> standin = startStandinAt(nowMs);
        QStringList paths{QStringLiteral("/api/panels/fund-holdings")};
        for (const QJsonValue& fund : getJson(*standin, paths.first()).value(QStringLiteral("funds")).toArray())
            paths.append(QStringLiteral("/api/panels/fund-holdings?cik=") + fund.toObject().value(QStringLiteral("cik")).toString());
        for (const StandinCompany& company : standinCompanies())
            paths.append(QStringLiteral("/api/panels/institutional-holdings?symbol=") + QString::fromLatin1(company.symbol));
        ASSERT_GT(paths.size(), 20);
        // The answers are matched to their paths by position, so both lists must keep the same
        // order and length.
        const QList<QJsonObject> answers = testing::getJsonAll(*standin, paths);
        for (qsizetype i = 0; i < paths.size(); ++i) {
            QStringList names;
            collectNames(answers[i], names);
            EXPECT_FALSE(names.isEmpty()) << paths[i].toStdString();
            for (const QString& name : names) {
                ++checked;
                for (const char* real : kRealFirms)
                    EXPECT_FALSE(name.contains(QLatin1String(real), Qt::CaseInsensitive))
                        << paths[i].toStdString() << " sends " << name.toStdString();
                // Issuers are upper-cased in a filing, as 13F tables print them.
                QString stray;
                // Keeps the first unknown word for the message. Unlike strayWordOf, this ignores
                // case and makes no exception for a registered name.
                for (const QString& word : name.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts)) {
                    if (stray.isEmpty() && !lowerWords.contains(word.toLower()))
                        stray = word;
                }
                EXPECT_TRUE(stray.isEmpty()) << paths[i].toStdString() << " sends " << name.toStdString() << ": "
                                             << stray.toStdString() << " is on none of the stand-in's lists";
            }
        }
    }
    // Keeps the sweep honest across both moments: a count below this means that holders or filings
    // are missing from the answers.
    EXPECT_GT(checked, 1000);
}

// The stablecoins, the pipelines, the series' sources and the catalysts tape name no real
// product, route, data vendor or listed company: the coins the terminal asks for by their ids
// are named from the stand-in's own list, and an invented filing is an invented issuer's.
TEST(InventedNamesTest, NoCoinPipelineSourceOrFilingBearsARealName)
{
    // Each route has its own refused names, so a short one is looked for just where it could be
    // mistaken for a source and not in the text of the other routes.
    const struct Case {
        const char* path;
        std::vector<const char*> real;
        bool namesOnly;  // only the "name" and "symbol" fields (the ids are the terminal's own asking)
    } cases[] = {
        {"/api/v3/coins/markets?vs_currency=usd&ids=tether,usd-coin,dai,first-digital-usd,true-usd,frax,ethena-usde,"
         "paypal-usd,usds,magic-internet-money",
         {"Tether", "USDT", "USDC", "Dai", "First Digital", "TrueUSD", "TUSD", "Frax", "Ethena", "USDe", "PayPal", "PYUSD",
          "USDS", "Magic Internet", "MIM"},
         true},
        {"/map-data/pipelines.json", {"Trans-Mountain", "Trans Mountain", "Trans-Saharan"}, false},
        {"/api/panels/fred-credit-table", {"ICE", "BofA", "Freddie Mac", "CBOE"}, false},
        {"/api/panels/fred-liquidity-table", {"ICE", "BofA", "Freddie Mac", "CBOE"}, false},
        {"/api/panels/mortgage-rate", {"Freddie Mac", "PMMS"}, false},
        {"/api/panels/em-credit-spread", {"ICE", "BofA"}, false},
    };
    const std::unique_ptr<BackendStandin> standin = startStandinAt(testing::kStartMs);
    testing::HttpClient http;
    for (const Case& c : cases) {
        // Read as a plain response because the coin route answers with an array at the top level,
        // and the other cases search the body as it was sent.
        const testing::Response reply = http.get(testing::endpoint(*standin, QString::fromLatin1(c.path)));
        ASSERT_EQ(reply.status, 200) << c.path;
        QStringList texts;
        if (c.namesOnly) {
            for (const QJsonValue& coin : QJsonDocument::fromJson(reply.body).array()) {
                texts.append(coin.toObject().value(QStringLiteral("name")).toString());
                texts.append(coin.toObject().value(QStringLiteral("symbol")).toString());
            }
            // Ten ids are asked for, and each coin adds a name and a symbol, which makes 20 texts.
            // A coin left out of the answer lowers the count and stops the test.
            ASSERT_EQ(texts.size(), 20) << "every coin asked is answered";
        } else {
            // The raw body is searched, so field names count as well as values.
            texts.append(QString::fromUtf8(reply.body));
        }
        for (const QString& text : texts) {
            for (const char* real : c.real) {
                // Whole words: "ICE" is not "price".
                const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(QLatin1String(real))),
                                              QRegularExpression::CaseInsensitiveOption);
                EXPECT_FALSE(word.match(text).hasMatch()) << c.path << " sends " << real;
            }
        }
    }
    // Holds the full names from the company table. The check below compares whole names, so a
    // filer's name must equal one of them to fail.
    QSet<QString> listed;
    for (const StandinCompany& company : standinCompanies())
        listed.insert(QString::fromUtf8(company.name));
    int filings = 0;
    // The tape is read on three days, because each day can bring other filers. The count below is
    // the sum over all three.
    for (const qint64 dayMs : {qint64(0), qint64(86'400'000), qint64(3 * 86'400'000)}) {
        const std::unique_ptr<BackendStandin> later = startStandinAt(testing::kStartMs + dayMs);
        for (const QJsonValue& event : getJson(*later, QStringLiteral("/api/panels/catalysts")).value("events").toArray()) {
            ++filings;
            const QString company = event.toObject().value(QStringLiteral("company")).toString();
            EXPECT_FALSE(listed.contains(company)) << "an invented filing of " << company.toStdString();
        }
    }
    EXPECT_GT(filings, 60);
}

}  // namespace
}  // namespace veltrane::standin

namespace veltrane::standin {
namespace {

// Real companies the terminal does not offer, card networks, banks, data vendors, index
// makers, stablecoins, pipelines, products and people: none is named in any reply.
constexpr const char* kRealNames[] = {
    // Listed companies beyond the terminal's market.
    "American Express", "Discover Financial", "PayPal", "Coca-Cola", "PepsiCo", "McDonald's", "Starbucks", "Nike", "Boeing",
    "Caterpillar", "Lockheed", "Raytheon", "Honeywell", "General Electric", "General Motors", "Ford Motor", "Toyota",
    "Samsung", "TSMC", "Taiwan Semiconductor", "ASML", "Micron", "Texas Instruments", "Applied Materials", "Sony",
    "Alibaba", "Tencent", "Baidu", "Nestle", "Nestlé", "Unilever", "Siemens", "SAP", "LVMH", "Novo Nordisk", "Eli Lilly",
    "AstraZeneca", "Merck", "AbbVie", "Moderna", "Costco", "Target Corp", "Uber", "Airbnb", "Snowflake", "Shopify",
    "Palantir", "Spotify", "Saudi Aramco", "Aramco", "Shell plc", "BP plc", "TotalEnergies", "ConocoPhillips",
    "Verizon", "AT&T", "Comcast", "T-Mobile", "Dell", "HP Inc", "Lenovo", "Foxconn", "Hon Hai",
    // Banks and brokers.
    "Goldman Sachs", "Morgan Stanley", "Citigroup", "Citibank", "Wells Fargo", "HSBC", "Barclays", "Deutsche Bank", "UBS",
    "Credit Suisse", "BNP Paribas", "Société Générale", "Santander", "Mizuho", "Nomura", "Charles Schwab", "Robinhood",
    "Interactive Brokers", "BofA", "Merrill", "Jefferies", "Silicon Valley Bank", "Signature Bank", "First Republic",
    // Fund managers.
    "Vanguard", "BlackRock", "iShares", "State Street", "SPDR", "Invesco", "Fidelity", "Citadel", "Bridgewater",
    // Data vendors, index makers and venues.
    "Bloomberg", "Refinitiv", "FactSet", "Morningstar", "S&P Global", "Moody's", "Fitch", "MSCI", "FTSE Russell", "Markit",
    "IHS Markit", "LSEG", "Reuters", "Dow Jones", "ICE Data", "ICE BofA", "Intercontinental Exchange", "CBOE", "Cboe",
    "CME Group", "Nasdaq Data Link", "Quandl", "Polygon.io",
    "Tradeweb", "Kalshi", "Polymarket", "PredictIt", "Zillow", "Redfin", "Freddie Mac", "Fannie Mae", "PMMS",
    "ADP", "Challenger, Gray", "Conference Board", "Baker Hughes", "Manheim", "OpenTable",
    "Binance", "Coinbase Pro", "Kraken", "OKX", "Bybit", "Deribit", "CoinGecko", "CoinMarketCap", "Glassnode",
    // Stablecoins.
    "Tether", "USDT", "USDC", "Circle", "TrueUSD", "Frax", "Ethena", "PYUSD", "First Digital",
    // Pipelines.
    "Keystone", "Colonial Pipeline", "Trans Mountain", "Trans-Mountain", "Nord Stream", "Druzhba", "Dakota Access",
    "Trans-Saharan", "Power of Siberia", "TurkStream",
    // Products.
    "iPhone", "iPad", "MacBook", "ChatGPT", "OpenAI", "Azure", "AWS", "Cybertruck", "Model Y", "Ozempic", "Wegovy",
    "Mounjaro", "Keytruda", "Humira", "PlayStation", "Xbox", "Instagram", "WhatsApp", "YouTube", "Gmail", "Android",
    // People.
    "Powell", "Lagarde", "Yellen", "Bessent", "Ueda", "Musk", "Tim Cook", "Buffett", "Dimon", "Jensen Huang", "Nadella",
    "Zuckerberg", "Bezos", "Pichai", "Trump", "Biden",
};

// A JSON answer's every text, with the field it sits in and the ticker its record names.
struct Text {
    // The nearest key above the text. Strings in an array carry the array's key, and a key that is
    // itself reported as a text carries "key".
    QString field;
    QString text;
    // Taken from the nearest enclosing object that names one, or else from what the caller passed
    // in at the top.
    QString ticker;
};

// Hands field and ticker down so that each text knows where it stands. In
// {"ticker":"ES","news":[{"title":"x"}]} the text "x" arrives with field "title" and ticker "ES",
// because the inner object names no ticker of its own.
void collectTexts(const QJsonValue& value, const QString& field, const QString& ticker, QList<Text>& out)
{
    if (value.isString()) {
        out.append({field, value.toString(), ticker});
    } else if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            collectTexts(element, field, ticker, out);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // Settled before the loop, so it holds for all members whatever their order. "ticker" goes
        // before "symbol", and the inherited value is used when neither is a string.
        const QString own = object.value(QStringLiteral("ticker")).toString(object.value(QStringLiteral("symbol")).toString(ticker));
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Keys are reported as texts too, since a table can be keyed by names. The field "key"
            // is not among kOwnNameFields, so a company's name used as a key is not excused.
            out.append({QStringLiteral("key"), it.key(), own});
            collectTexts(it.value(), it.key(), own, out);
        }
    }
}

QRegularExpression wholeWord(const QString& name)
{
    // Unlike \b, the lookarounds treat a hyphen as part of the word, so "Acme" is not found in
    // "Acme-like", and they also work for a name that ends in punctuation. Case counts: "acme" in
    // running text is no hit.
    return QRegularExpression(QStringLiteral("(?<![\\w-])%1(?![\\w-])").arg(QRegularExpression::escape(name)));
}

// The words of a listing's name that say who it is: its first, or more where the first says
// little ("Home Depot", "Bank of America").
QString sayingWords(const QString& name)
{
    static const QStringList kLittle = {"Home",    "Bank",  "Advanced", "Marathon", "Riot",  "Meta",   "Johnson",
                                        "Procter", "General", "American", "United", "First", "The",    "Eli",
                                        "Texas",   "Applied", "Global",   "Digital", "International"};
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    qsizetype count = 1;
    // Takes another word while the last one taken is on the list or has at most three letters, up
    // to three words. "Bank of Alder Falls" goes from "Bank" to "of" to "Alder" and stops at "Bank
    // of Alder"; "Alder Falls" stops at "Alder".
    while (count < words.size() && (kLittle.contains(words[count - 1]) || words[count - 1].size() <= 3) && count < 3)
        ++count;
    // An empty name has no words and gives an empty string, which the callers test for.
    return words.mid(0, count).join(u' ');
}

// The fields a listing's own name stands in beside its ticker.
const QSet<QString> kOwnNameFields = {QStringLiteral("name"),         QStringLiteral("company"),   QStringLiteral("display_name"),
                                      QStringLiteral("company_name"), QStringLiteral("long_name"), QStringLiteral("short_name"),
                                      QStringLiteral("description"),  QStringLiteral("issuer"),    QStringLiteral("entity_name"),
                                      QStringLiteral("article"),      QStringLiteral("brands"),    QStringLiteral("title")};

// Every route's every reply names no real company, product, person or data vendor. A ticker
// the stand-in lists (the market the terminal offers) keeps its listing's own name, in its own
// record's name only: the same name in any other text, or beside another ticker, names a real
// firm where the stand-in's world is invented.
TEST(InventedNamesTest, NoRouteNamesARealCompanyProductPersonOrVendor)
{
    QStringList listingNames;
    for (const Instrument& instrument : listedInstruments())
        listingNames << listingNameOf(instrument.key);
    // A listed fund's or company's own name is judged by the listing rule below.
    std::vector<std::pair<QRegularExpression, QString>> refused;
    for (const char* name : kRealNames) {
        const QString real = QString::fromUtf8(name);
        // A refused name that appears inside a listing's name is left out, as that listing's own
        // record would otherwise always fail.
        if (std::none_of(listingNames.begin(), listingNames.end(), [&real](const QString& listed) { return listed.contains(real); }))
            refused.emplace_back(wholeWord(real), real);
    }
    struct Listed {
        QRegularExpression words;
        QString name;
        QString ticker;
    };
    std::vector<Listed> companies;
    for (const StandinCompany& company : standinCompanies()) {
        const QString ticker = QString::fromLatin1(company.symbol);
        // Uses the name from the listing and falls back to the company table where the listing has
        // none.
        const QString name = sayingWords(listingNameOf(ticker).isEmpty() ? QString::fromUtf8(company.name) : listingNameOf(ticker));
        // A name of one or two letters would match abbreviations in ordinary text, so it gets no
        // pattern.
        if (name.size() > 2)
            companies.push_back({wholeWord(name), name, ticker});
    }
    ASSERT_GT(companies.size(), 20u);
    // A text in a listed ticker's own record that names the listing itself.
    const auto ownName = [](const Text& text) {
        // Both conditions are needed. A company's name in a field outside kOwnNameFields is not
        // excused, even beside its own ticker.
        if (!kOwnNameFields.contains(text.field) || !isListedTicker(text.ticker))
            return false;
        const QString own = sayingWords(listingNameOf(text.ticker));
        // The catalogue may word a name differently from the listing, so either wording is
        // accepted. Anything from the first bracket on is dropped, so "Acme (Class A)" is compared
        // as "Acme".
        const QString catalogued = sayingWords(symbolDisplayName(text.ticker).section(u'(', 0, 0).trimmed());
        // The tests for empty names matter: contains() is true for an empty string, so an unknown
        // name would otherwise excuse each text that reached this point.
        return (!own.isEmpty() && text.text.contains(own, Qt::CaseInsensitive)) ||
               (!catalogued.isEmpty() && text.text.contains(catalogued, Qt::CaseInsensitive));
    };

    // A Wednesday at 10:30 in New York, with the clock set and the seed left at its default.
    const std::unique_ptr<BackendStandin> standin = startStandinAt(testing::utcMs(2026, 12, 30, 15, 30));
    // The paths come from everyGetPath and not from a table kept here, unlike in the tests above.
    const QStringList paths = testing::everyGetPath(*standin);
    ASSERT_GT(paths.size(), 200);
    // Each route about a company is asked of two.
    const QStringList symbols{QStringLiteral("AAPL"), QStringLiteral("TSLA")};
    testing::HttpClient http;
    // This list and the two after it are filled in step: the reply, its symbol and its path share
    // one index, which the loop further down relies on.
    std::vector<QNetworkReply*> replies;
    std::vector<QString> askedSymbol;
    std::vector<QString> askedPath;
    for (const QString& symbol : symbols) {
        for (const QString& path : paths) {
            // All requests are sent before one is waited for. More than 200 paths asked for two
            // symbols make over 400 requests, and routes that have no use for a symbol get the
            // same query.
            replies.push_back(
                http.manager().get(QNetworkRequest(endpoint(*standin, path + QStringLiteral("?symbol=%1&resolution=1D").arg(symbol)))));
            askedSymbol.push_back(symbol);
            askedPath.push_back(path);
        }
    }
    // Asserted, because the loop below reads the bodies and an unfinished reply could be cut
    // short. The 120 seconds cover all requests together.
    ASSERT_TRUE(testing::waitFor(
        [&replies] { return std::all_of(replies.begin(), replies.end(), [](QNetworkReply* r) { return r->isFinished(); }); },
        120'000));
    int read = 0;
    for (std::size_t i = 0; i < replies.size(); ++i) {
        QNetworkReply* reply = replies[i];
        // The content type decides how a body is read: JSON is walked field by field, other text
        // is searched as one block, and the rest is skipped and not counted. The status is not
        // looked at, so the texts of error answers are searched as well.
        const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        QList<Text> texts;
        if (type.startsWith(QLatin1String("application/json"))) {
            const QJsonDocument document = QJsonDocument::fromJson(body);
            // The asked symbol is the ticker that texts inherit until a record names its own, so
            // an answer without a ticker field still counts as that company's record.
            collectTexts(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()), QString(),
                         askedSymbol[i], texts);
        } else if (type.startsWith(QLatin1String("text/"))) {
            // The field "body" is not among kOwnNameFields, so plain text gets no exemption and
            // must be free of all refused and listed names.
            texts.append({QStringLiteral("body"), QString::fromUtf8(body), QString()});
        } else {
            continue;
        }
        ++read;
        const QString& symbol = askedSymbol[i];
        const std::string route = (askedPath[i] + QStringLiteral("?symbol=") + symbol).toStdString();
        // An answer about one company names other listed companies only as the peers of its
        // sector: what its filings say of others (mentions, customers) is invented, so the
        // others are too.
        const bool aboutOne = QJsonDocument::fromJson(body).object().value(QStringLiteral("symbol")).toString() == symbol;
        const auto peerOrOwn = [&aboutOne, &symbol](const Text& text) {
            const StandinCompany* other = standinCompanyFor(text.ticker);
            // The sectors are C strings and are compared by content. A text's ticker may belong to
            // no company and is tested for null first; the asked symbols must be in the company
            // table, as their sector is read directly.
            return !aboutOne || text.ticker == symbol || (other && qstrcmp(other->sector, standinCompanyFor(symbol)->sector) == 0);
        };
        for (const Text& text : texts) {
            // An excused text skips both loops below, the refused names as well as the listed
            // companies. Both conditions have to hold: it names its own listing, and that listing
            // is the asked company, a peer in its sector or part of a general answer.
            if (ownName(text) && peerOrOwn(text))
                continue;
            for (const auto& [pattern, name] : refused)
                EXPECT_FALSE(pattern.match(text.text).hasMatch())
                    << route << " names " << name.toStdString() << " in " << text.field.toStdString() << ": "
                    << text.text.left(160).toStdString();
            // Reached by texts that were not excused, so a listed company's name fails here in any
            // field and beside any ticker.
            for (const Listed& company : companies)
                EXPECT_FALSE(company.words.match(text.text).hasMatch())
                    << route << " names " << company.name.toStdString() << " in " << text.field.toStdString() << " beside "
                    << text.ticker.toStdString() << ": " << text.text.left(160).toStdString();
        }
    }
    // Counts the bodies that were searched, so routes that answer with another content type cannot
    // quietly empty the sweep.
    EXPECT_GT(read, 400);
}

}  // namespace
}  // namespace veltrane::standin
