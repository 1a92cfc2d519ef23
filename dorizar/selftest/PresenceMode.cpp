/*
 * Feeds fixed symbols, panel titles and share flags through a set of replaceable rule functions
 * and counts each mismatch as one failure. The overload without rules passes default-built ones to
 * the other, so both run the same checks. One reporter collects the results and its failure count
 * becomes the return value. The tables cover single rules, and the later checks look at the
 * finished activity object.
 */
#include "selftest/PresenceMode.h"

#include "selftest/CheckReporter.h"
#include "services/DiscordPresence.h"

#include <QJsonObject>

namespace veltrane {

namespace {

// Kept in milliseconds, while the activity takes seconds: 1000 / 1000 hands the builder a start of
// 1.
constexpr qint64 kActivityStartMs = 1000;
constexpr int kChartingKind = 1;
constexpr int kBookKind = 2;

} // namespace

int runPresenceTestMode(std::FILE* out)
{
    return runPresenceTestMode(PresenceRules{}, out);
}

int runPresenceTestMode(const PresenceRules& rules, std::FILE* out)
{
    CheckReporter report(QStringLiteral("presence"), out);
    const auto activity = [&rules](int kind, const char* symbol, bool share) {
        return rules.buildActivity(kind, QString::fromUtf8(symbol), share, kActivityStartMs / 1000);
    };

    struct SymbolCase {
        const char* input;
        const char* expected;
        const char* label;
    };
    // An empty expected string means the input must be refused. BRK.B and 1240.50 both hold a dot,
    // so a rule that merely rejects dots, or merely accepts them, fails one of the two.
    const SymbolCase symbols[] = {
        {"es", "ES", "symbol es -> ES"},
        {"BTC-PERP", "BTC-PERP", "symbol BTC-PERP"},
        {"BRK.B", "BRK.B", "symbol BRK.B"},
        {"+1240.50", "", "reject signed P&L"},
        {"5,912.25", "", "reject price"},
        {"1240.50", "", "reject bare number"},
        {"3 @ 5912", "", "reject size@price"},
        {"Sim-100241 / LIVE", "", "reject account"},
    };
    for (const SymbolCase& c : symbols) {
        report.check(rules.sanitizeSymbol(QString::fromUtf8(c.input)) == QString::fromUtf8(c.expected),
                     QString::fromUtf8(c.label));
    }

    struct PanelCase {
        const char* title;
        int kind;
        const char* label;
    };
    // Kind 0 stands for silence. The last row keeps the default closed: a title the rules do not
    // know has to give 0.
    const PanelCase panels[] = {
        {"DOM \xC2\xB7 ESZ5", kBookKind, "DOM (panelSymTitle sep) -> book"},
        {"DOM \xC2\xB7 ESZ5", kBookKind, "DOM (literal sep) -> book"},
        {"Chart", kChartingKind, "Chart -> charting"},
        {"Positions", 0, "Positions is silent"},
        {"Session P&L", 0, "Session P&L is silent"},
        {"Order Entry", 0, "Order Entry is silent"},
        {"Journal Board", 0, "Journal is silent"},
        {"Some New Panel", 0, "unknown panel is silent"},
    };
    for (const PanelCase& c : panels)
        report.check(rules.panelKind(QString::fromUtf8(c.title)) == c.kind, QString::fromUtf8(c.label));
    report.check(rules.activityText(0).isEmpty(), QStringLiteral("None publishes no label"));

    const QJsonObject hidden = activity(kBookKind, "ES", false);
    // Tests for the key itself, so a state that is present but empty fails too.
    report.check(!hidden.contains(QLatin1String("state")), QStringLiteral("context off: no symbol"));
    report.check(hidden.value(QLatin1String("details")).toString() == QLatin1String("Terminal open"),
                 QStringLiteral("context off: bare details"));
    const QJsonObject shared = activity(kBookKind, "ES", true);
    report.check(shared.value(QLatin1String("state")).toString() == QLatin1String("ES"),
                 QStringLiteral("context on: symbol"));
    report.check(shared.value(QLatin1String("details")).toString() == QLatin1String("Reading the book"),
                 QStringLiteral("context on: surface"));

    // Runs with sharing off and on, since a refused symbol has to stay out even when the user
    // shares context. Each pass makes four checks, eight in all.
    for (const bool share : {false, true}) {
        const QJsonObject money = activity(kChartingKind, "+1240.50", share);
        report.check(!money.contains(QLatin1String("party")), QStringLiteral("no party field"));
        report.check(!money.contains(QLatin1String("buttons")), QStringLiteral("no buttons field"));
        report.check(!money.contains(QLatin1String("secrets")), QStringLiteral("no secrets field"));
        report.check(!money.contains(QLatin1String("state")), QStringLiteral("money-shaped symbol is never published"));
    }

    std::fprintf(out, "presence: %s (%d failure(s))\n", report.failures() == 0 ? "ALL PASS" : "FAILED",
                 report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
