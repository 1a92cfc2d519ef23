#include "selftest/PanelResolveMode.h"

#include "selftest/CheckReporter.h"
#include "shell/PhraseParsing.h"

namespace veltrane {

int runPanelResolveMode(std::FILE* out)
{
    return runPanelResolveMode(resolvePanelPhrase, out);
}

int runPanelResolveMode(const PanelPhraseResolver& resolvePanelPhrase, std::FILE* out)
{
    const QList<QPair<QString, QString>> catalogue{
        {QStringLiteral("liquidityHeatmap"), QStringLiteral("Liquidity Heatmap")},
        {QStringLiteral("gex"), QStringLiteral("View: Toggle GEX Levels")},
        {QStringLiteral("domV2"), QStringLiteral("DOM V2 (Multi-lane depth ladder)")},
        {QStringLiteral("econCalendar"), QStringLiteral("Economic Calendar")},
        {QStringLiteral("volTerm"), QStringLiteral("Vol Term Structure")},
    };
    struct Case {
        const char* label;
        const char* phrase;
        const char* key;
    };
    const Case cases[] = {
        {"partial-name-heatmap", "open the heatmap", "liquidityHeatmap"},
        {"full-name-heatmap", "liquidity heatmap", "liquidityHeatmap"},
        {"economic-calendar", "economic calendar", "econCalendar"},
        {"semantic-depth-ladder", "depth ladder", "domV2"},
        {"unknown-name-opens-nothing", "xyzzy frobnitz", ""},
        {"stopwords-only-opens-nothing", "open the panel", ""},
    };
    CheckReporter report(QStringLiteral("panelresolvetest"), out);
    for (const Case& c : cases) {
        report.check(resolvePanelPhrase(catalogue, QString::fromLatin1(c.phrase)) == QLatin1String(c.key),
                     QString::fromLatin1(c.label));
    }
    std::fprintf(out, "panelresolvetest: %s (%d failure(s))\n", report.failures() == 0 ? "ALL PASS" : "FAILED",
                 report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
