/*
 * Looks up short explanations by free text or by panel key in a list held in memory. find and
 * factFor load that list on first use, from a JSON file or from the compiled-in seeds when the
 * file yields nothing, then return a pointer into it. A query is cut into lower-case words without
 * filler, and an entry answers when its title and aliases hold all of them. The panel index stores
 * positions in the list, so the two change together in replaceEntries. No lock guards this state,
 * so calls need to stay on one thread.
 */
#include "voice/KnowledgeDatabank.h"

#include "services/Logger.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <initializer_list>
#include <iterator>

namespace veltrane {

namespace {

// The slash is part of the name because it is appended to the application folder, which comes
// without one at its end.
constexpr char kDatabankFileName[] = "/databank.json";
constexpr char kDatabankFactsMember[] = "facts";
constexpr char kNoInfoLine[] = "I don't have information on that yet.";
constexpr char kSeedFallbackWarning[] =
    "KnowledgeDatabank: databank.json not found/empty beside exe - using compiled-in seed facts";

// Filler is dropped because an entry must hold every word that is left: "show my risk panel" has
// to shrink to "risk", or "show" and "my" would defeat the match. Words are compared whole and in
// lower case, so new ones must be written that way. A word added here can no longer help to find
// an entry.
constexpr const char* kDatabankStopWords[] = {
    "the", "a", "an", "open", "show", "my", "panel", "window", "view", "please", "up", "me", "to",
    "for", "what", "whats", "is", "are", "how", "does", "do", "of", "about", "tell", "explain", "work",
    "works", "mean", "means", "and", "in", "this", "it", "can", "use", "using", "on", "with", "that",
};

// Plain constant data, turned into KnowledgeEntry by seedFacts. The alias list does not own its
// strings; that works for the table below because the arrays behind it live as long as the table
// itself.
struct SeedFact {
    // Read as Latin-1, so it should stay plain ASCII; title, aliases and fact are read as UTF-8
    // and may hold other characters.
    const char* id;
    const char* title;
    // Searched together with the title, so the words people really type belong here. The fact text
    // is not searched.
    std::initializer_list<const char*> aliases;
    const char* fact;
};

// clang-format off
const SeedFact kSeedFacts[] = {
    {"dom", "DOM", {"depth ladder", "order book", "depth of market", "ladder", "book", "dom v2", "price ladder", "depth"},
     "The DOM, or depth of market, is a live price ladder showing the resting bid and offer size queued at each price. It updates tick by tick so you can see where size is stacking or thinning in the order book."},
    {"footprint", "Footprint", {"footprint chart", "order flow footprint", "bid ask footprint", "cluster chart"},
     "A footprint chart breaks each bar open to show the traded volume at every price inside it, split by buy and sell side. It reveals where trades actually filled within a candle rather than just the open and close."},
    {"tpo", "TPO", {"market profile", "time price opportunity", "tpo chart", "profile chart"},
     "A TPO, or time-price-opportunity profile, builds a sideways distribution of how much time price spent at each level over a session. The widest part marks where the market spent the most time."},
    {"vwap", "VWAP", {"volume weighted average price", "v wap", "vwap line"},
     "VWAP is the volume-weighted average price - the average fill price across the session, weighted by traded volume. It is a common reference for where the bulk of volume has transacted."},
    {"gex", "GEX", {"gamma exposure", "gamma", "gex levels", "gamma levels", "gamma exposure levels", "dealer gamma"},
     "GEX, or gamma exposure, estimates the aggregate options-dealer gamma positioning by strike. The levels mark prices where dealer hedging flows tend to concentrate, such as call and put walls."},
    {"liquidity_heatmap", "Liquidity Heatmap", {"heatmap", "liquidity map", "book heatmap", "bookmap", "depth heatmap", "liquidity"},
     "The liquidity heatmap paints resting order-book depth over time as a colour field, brighter where more size rests. It shows how liquidity builds and pulls around price as the session moves."},
    {"options_chain", "Options Chain", {"options", "option chain", "calls and puts", "option chain panel"},
     "The options chain lists the available calls and puts by strike and expiry, with their quotes and key figures. It is the reference grid for an instrument's listed options."},
    {"time_sales", "Time and Sales", {"time and sales", "tape", "the tape", "prints", "trade tape", "time & sales", "recon tape"},
     "Time and sales, also called the tape, is the running list of individual executed trades with their price, size and time. Reading the tape shows the raw sequence of prints as they happen."},
    {"volume_profile", "Volume Profile", {"volume by price", "vol profile", "volume profile panel", "value area", "point of control", "poc"},
     "A volume profile shows traded volume distributed by price rather than time. The point of control is the most-traded price, and the value area is the band that contains the bulk of the session's volume."},
    {"watchlist", "Watchlist", {"watch list", "quote list", "symbol list"},
     "The watchlist is a configurable grid of instruments with their live quote, change and other columns at a glance. It is how you keep a set of symbols in view at once."},
    {"order_entry", "Order Entry", {"order ticket", "ticket", "place an order", "buy sell ticket"},
     "The order entry ticket is where an order's symbol, side, size, type and price are set before it is sent. It is the manual ticket for submitting an order to the broker."},
    {"journal", "Journal Board", {"trade journal", "zorevav journal", "journal board", "trade log"},
     "The journal board records your trades with their context and your notes, so a session can be reviewed afterward. It is the log you study to understand how you actually traded."},
    {"playbook", "Playbook", {"play book", "setups", "setup tree", "strategy playbook"},
     "The playbook is a tree of your named trade setups. Linking a journaled trade to a playbook node lets the terminal group and review your results by setup."},
    {"alerts", "Alerts", {"alert", "price alert", "alerts panel", "set an alert"},
     "The alerts panel manages conditions - such as a price level being crossed - that notify you when they trigger. It is how you watch a level without staring at the screen."},
    {"econ_calendar", "Economic Calendar", {"economic calendar", "econ calendar", "data calendar", "macro calendar", "events calendar"},
     "The economic calendar lists scheduled macro releases - such as employment, inflation and central-bank events - with their time and prior figures. It is the schedule of data that can move markets."},
    {"vol_term", "Vol Term Structure", {"volatility term structure", "vol term", "term structure", "vix term structure", "contango backwardation"},
     "The vol term structure plots implied volatility across maturities, such as the VIX nine-day, one-month and three-month. Its slope shows whether near-term volatility is priced above or below later dates."},
    {"greeks", "Greeks", {"option greeks", "delta gamma theta vega", "the greeks"},
     "The Greeks measure how an option's price responds to its inputs: delta to the underlying, gamma to delta's change, theta to time decay and vega to volatility. They describe an option position's risks."},
    {"correlation", "Correlation Network", {"correlation", "correlation matrix", "correlation network", "correlations"},
     "The correlation panel shows how closely instruments move together over a chosen window. A high correlation means two instruments have been moving in step; a negative one means they moved opposite."},
    {"yield_curve", "Yield Curve", {"yield curve", "the curve", "rates curve", "treasury curve"},
     "The yield curve plots government bond yields across maturities. Its shape - upward, flat or inverted - is a closely watched read on rate and growth expectations."},
    {"scanner", "Scanner", {"market scanner", "stock scanner", "screener", "scan"},
     "The scanner filters a universe of instruments against your criteria - such as movers, volume or breakouts - to surface candidates. It is how you find names that meet a condition."},
    {"replay", "Replay", {"market replay", "session replay", "playback"},
     "Replay plays a recorded session back tick by tick at a speed you choose. It lets you re-watch how a move unfolded as if it were live. Game Film is the one to reach for: it replays the book and the tape together with your own actions on top."},
    {"gameFilm", "Game Film", {"game film", "vora rivu", "film", "watch myself", "review my session"},
     "Game Film replays a stretch of a live session \u2014 the book, the tape and the chart together \u2014 with your own actions laid over it: what you armed, what you sent, where you hesitated. It is for watching yourself trade, not just watching the market."},
    {"simGym", "Vir Ado", {"vir ado", "gym", "drill", "practice session", "rehearse"},
     "Vir Ado deals you a past session and lets you trade it in sim, on real recorded tape. Fills land in the journal under the SIM account so a drill can never be mistaken for a live result."},
    {"backtest", "Backtest", {"back test", "backtesting", "strategy backtest", "walk forward"},
     "A backtest runs a strategy's rules over historical data to report how it would have behaved. It is a study of past behaviour, which is not a promise of future results."},
    {"risk", "Risk", {"risk panel", "risk cockpit", "position risk", "risk dashboard"},
     "The risk panel summarises your open exposure - position size, where your stops sit and your current drawdown. It is the at-a-glance read on how much is at stake right now."},
    {"delta", "Order-Flow Delta", {"delta", "net delta", "cumulative delta", "buy sell delta", "order flow delta"},
     "In order flow, delta is the difference between volume that traded on the offer (aggressive buying) and on the bid (aggressive selling). Cumulative delta sums it through the session to show net pressure."},
    {"value_area", "Value Area", {"value area", "value area high", "value area low", "the value area"},
     "The value area is the price band that holds the bulk of a session's volume or time, conventionally about seventy percent. Its high and low are common reference edges for where most business was done."},
    {"liquidity", "Liquidity", {"liquidity concept", "resting liquidity", "market liquidity", "thin liquidity", "deep liquidity"},
     "Liquidity is how much resting size is available to trade against near the current price. Deep liquidity absorbs orders with little price move; thin liquidity lets price move more on the same size."},
    {"imbalance", "Imbalance", {"imbalance", "order flow imbalance", "stacked imbalance", "bid ask imbalance"},
     "An imbalance is a lopsided amount of trade or resting size on one side of price versus the other. In a footprint, stacked diagonal imbalances mark where one side was clearly more aggressive."},
    {"how_arm", "Arming a Trade", {"arm a trade", "arm trading", "click to trade", "enable trading", "how to arm", "arm"},
     "Arming is the explicit safety step that unlocks click-to-trade on the DOM or ticket, so an order is never sent by an accidental click. You arm first, then your clicks can stage and send orders."},
    {"how_alert", "Setting an Alert", {"set an alert", "create an alert", "make an alert", "add an alert", "how to set an alert"},
     "To set an alert you choose an instrument and a condition - typically a price level to cross - in the alerts panel, and it notifies you when that condition triggers. It watches the level so you don't have to."},
    {"how_paper", "Paper Zorevav", {"paper trading", "paper trade", "simulated trading", "vir ado", "practice mode", "demo trading"},
     "Paper trading routes your orders to a simulated account instead of a live broker, so you can practise and test without real money at risk. Fills are simulated, so results are for practice only."},
};
// clang-format on

bool isDatabankStopWord(const QString& token)
{
    // Expects a token already in lower case, since the comparison is exact.
    for (const char* word : kDatabankStopWords) {
        if (token == QLatin1String(word))
            return true;
    }
    return false;
}

// Runs of letters and digits; every other character (an apostrophe too) ends a word.
QStringList databankQueryTokens(const QString& query)
{
    QStringList tokens;
    QString current;
    const QString lower = query.toLower();
    // Ends the current word, keeping it unless it is empty or filler. The buffer is cleared in
    // both cases, or a dropped word would run into the next one.
    const auto flush = [&] {
        if (!current.isEmpty() && !isDatabankStopWord(current))
            tokens << current;
        current.clear();
    };
    for (const QChar c : lower) {
        if (c.isLetterOrNumber())
            current += c;
        else
            flush();
    }
    // The last word has no separator after it, so it is stored here. "Show the DOM v2" gives "dom"
    // and "v2": "show" and "the" are filler.
    flush();
    return tokens;
}

// A missing member and one of another type both read as empty text, so a number given as a title
// counts as no title.
QString databankMemberText(const QJsonObject& object, const char* name)
{
    const QJsonValue value = object.value(QLatin1String(name));
    return value.isString() ? value.toString() : QString();
}

} // namespace

// Built at the first call and shared by all callers after that; the entries are not read until a
// lookup or a load asks for them.
KnowledgeDatabank& KnowledgeDatabank::instance()
{
    static KnowledgeDatabank databank;
    return databank;
}

// Needs the application object to exist, since the folder comes from QCoreApplication.
QString KnowledgeDatabank::databankPath()
{
    return QCoreApplication::applicationDirPath() + QLatin1String(kDatabankFileName);
}

QString KnowledgeDatabank::noInfoLine()
{
    return QString::fromLatin1(kNoInfoLine);
}

// Reduces a key to its letters and digits in lower case, so spelling variants meet: "Liquidity
// Heatmap" and "liquidity_heatmap" both become "liquidityheatmap". Text made of punctuation or
// spaces gives an empty key, which factFor treats as no key.
QString KnowledgeDatabank::normalizeKey(const QString& text)
{
    QString key;
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            key += c.toLower();
    }
    return key;
}

// Builds new entries from the compiled-in table at each call, in table order, which matters
// because matchIndex settles its last ties by position. The spoken line, panel key and common trap
// stay empty: spokenLine then gives the fact, and factFor finds none of the seeds.
QList<KnowledgeEntry> KnowledgeDatabank::seedFacts()
{
    QList<KnowledgeEntry> seeds;
    seeds.reserve(qsizetype(std::size(kSeedFacts)));
    for (const SeedFact& seed : kSeedFacts) {
        KnowledgeEntry entry;
        entry.id = QString::fromLatin1(seed.id);
        entry.title = QString::fromUtf8(seed.title);
        for (const char* alias : seed.aliases)
            entry.aliases << QString::fromUtf8(alias);
        entry.fact = QString::fromUtf8(seed.fact);
        seeds << entry;
    }
    return seeds;
}

// Accepts a bare array of entries or an object holding them under "facts". Broken JSON gives a
// document that is neither, so the result is empty and the callers turn to the seeds. One bad
// entry is skipped without losing the others.
QList<KnowledgeEntry> KnowledgeDatabank::parseEntries(const QByteArray& bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    QJsonArray facts;
    if (document.isArray())
        facts = document.array();
    else if (document.isObject())
        facts = document.object().value(QLatin1String(kDatabankFactsMember)).toArray();
    QList<KnowledgeEntry> entries;
    // as_const keeps the loop from detaching the shared array, which would copy it.
    for (const QJsonValue& value : std::as_const(facts)) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        KnowledgeEntry entry;
        entry.id = databankMemberText(object, "id");
        entry.title = databankMemberText(object, "title");
        entry.fact = databankMemberText(object, "fact");
        entry.spoken = databankMemberText(object, "spoken");
        entry.panelKey = databankMemberText(object, "panelKey");
        entry.commonTrap = databankMemberText(object, "common_trap");
        // Anything but an array reads as an empty one, so an entry with bad aliases can still be
        // found by its title.
        const QJsonArray aliases = object.value(QLatin1String("aliases")).toArray();
        for (const QJsonValue& alias : aliases) {
            if (alias.isString())
                entry.aliases << alias.toString();
        }
        // Title and fact are required: the title takes part in the search and the fact is the
        // answer. A missing id, spoken line or panel key does not drop the entry.
        if (!entry.title.isEmpty() && !entry.fact.isEmpty())
            entries << entry;
    }
    return entries;
}

// An empty result stands for a file that is missing, too large, malformed or without a usable
// entry; callers treat all of these alike.
QList<KnowledgeEntry> KnowledgeDatabank::readEntriesFile(const QString& path)
{
    QFile file(path);
    // An oversized file is not read at all: the seed facts take its place.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return {};
    // The limit is given again so that a file that grows after the size check still cannot be read
    // past it. A file of exactly 16777216 bytes passes both.
    return parseEntries(file.read(kMaxFileBytes));
}

// The one place that sets the list. The panel index holds positions in the old list, so it is
// cleared here and rebuilt by the next factFor. Pointers handed out earlier by find or factFor
// must not be used after this.
void KnowledgeDatabank::replaceEntries(QList<KnowledgeEntry> entries)
{
    entries_ = std::move(entries);
    panelKeyIndex_.clear();
}

void KnowledgeDatabank::ensureLoaded()
{
    if (loaded_)
        return;
    // Set before the read, so a file that gives nothing costs one attempt and one warning, not one
    // for each question.
    loaded_ = true;
    QList<KnowledgeEntry> entries = readEntriesFile(databankPath());
    if (entries.isEmpty()) {
        logMessage(LogLevel::Warn, kSeedFallbackWarning);
        entries = seedFacts();
    }
    replaceEntries(std::move(entries));
}

// Replaces whatever is loaded with the given file, at any time, and falls back to the seeds like
// ensureLoaded but without a warning. The count returned includes seeds, so a number above zero
// does not prove that the file was read.
int KnowledgeDatabank::loadFrom(const QString& path)
{
    // Keeps a later find or factFor from loading the default file over this one.
    loaded_ = true;
    replaceEntries({});
    QList<KnowledgeEntry> entries = readEntriesFile(path);
    replaceEntries(entries.isEmpty() ? seedFacts() : std::move(entries));
    return count();
}

// Scores each entry by how many query words occur in its title or aliases, then accepts the best
// one if it holds them all. "what is gamma exposure" leaves "gamma" and "exposure": GEX scores 2
// through its alias, while Greeks has "gamma" alone and scores 1, so GEX is returned.
int KnowledgeDatabank::matchIndex(const QString& query) const
{
    const QStringList tokens = databankQueryTokens(query);
    // A query made of filler, such as "how does it work", leaves nothing to search for; without
    // this check the score of 0 would equal the word count.
    if (tokens.isEmpty())
        return -1;
    int best = -1;
    int bestScore = 0;
    for (int i = 0; i < entries_.size(); ++i) {
        const KnowledgeEntry& entry = entries_.at(i);
        // Title and aliases are joined by line breaks. A token holds letters and digits alone, so
        // it cannot match across the end of one alias and the start of the next.
        QString haystack = entry.title.toLower();
        for (const QString& alias : entry.aliases)
            haystack += QLatin1Char('\n') + alias.toLower();
        // This is a substring test, so "level" also finds "gex levels". A word repeated in the
        // query counts each time, both here and in the token count it is compared with.
        int score = 0;
        for (const QString& token : tokens)
            score += haystack.contains(token) ? 1 : 0;
        // Also protects the tie test below: a tie then means a best score of at least 1, so best
        // is already a valid position.
        if (score < 1)
            continue;
        // A tie goes to the shorter title, then to the earlier entry.
        if (score > bestScore || (score == bestScore && entry.title.size() < entries_.at(best).title.size())) {
            // For "value area", Volume Profile and Value Area both score 2. Volume Profile comes
            // first, but the later title has 10 characters against 14 and takes its place.
            best = i;
            bestScore = score;
        }
    }
    // A partial match is refused: two words found out of three give -1, so the caller can say it
    // has no information instead of answering beside the question.
    return bestScore == tokens.size() ? best : -1;
}

// Loads if needed, then searches. The pointer refers to the stored entry, belongs to the databank
// and holds until the entries are replaced; null means no entry fits.
const KnowledgeEntry* KnowledgeDatabank::find(const QString& query)
{
    ensureLoaded();
    const int index = matchIndex(query);
    return index >= 0 && index < entries_.size() ? &entries_.at(index) : nullptr;
}

const KnowledgeEntry* KnowledgeDatabank::factFor(const QString& panelKey)
{
    ensureLoaded();
    const QString key = normalizeKey(panelKey);
    if (key.isEmpty())
        return nullptr;
    // The index is built at the first lookup after a load. When two entries reduce to the same key
    // the earlier one stays, and entries without a panel key are left out.
    if (panelKeyIndex_.isEmpty()) {
        for (int i = 0; i < entries_.size(); ++i) {
            const QString entryKey = normalizeKey(entries_.at(i).panelKey);
            if (!entryKey.isEmpty() && !panelKeyIndex_.contains(entryKey))
                panelKeyIndex_.insert(entryKey, i);
        }
    }
    // An unknown key reads as -1, which the range test below turns into null.
    const int index = panelKeyIndex_.value(key, -1);
    return index >= 0 && index < entries_.size() ? &entries_.at(index) : nullptr;
}

} // namespace veltrane
