#include "selftest/CodexShotMode.h"

#include "panels/duzatools/CodexWindow.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/CheckReporter.h"
#include "selftest/ShotImageCheck.h"
#include "ui/UiPalette.h"
#include "voice/KnowledgeDatabank.h"

#include <QApplication>
#include <QTreeWidget>

namespace veltrane {

namespace {

constexpr QSize kCodexShotSize(720, 480);
constexpr int kCodexShotPasses = 10;

} // namespace

int runCodexShotMode(QApplication* app, const QString& path, std::FILE* out)
{
    CheckReporter check(QStringLiteral("codexshot"), out);
    KnowledgeEntry glossary;
    glossary.id = QStringLiteral("gloss_example");
    check.check(codexSectionTitle(glossary) == QLatin1String("Glossary"), QStringLiteral("gloss_ files under Glossary"));
    KnowledgeEntry panel;
    panel.id = QStringLiteral("depth_ladder");
    panel.panelKey = QStringLiteral("dom");
    check.check(codexSectionTitle(panel) == QLatin1String("Panels"), QStringLiteral("a set panelKey files under Panels"));

    app->setStyleSheet(tableStyleSheet());
    // Without its databank file the codex has only the seed facts to list.
    if (shotFixtureLeftEmpty())
        KnowledgeDatabank::instance().loadFrom(QString());
    CodexWindow codex;
    codex.resize(kCodexShotSize);
    codex.show();
    runEventPasses(kCodexShotPasses);
    KnowledgeDatabank& databank = KnowledgeDatabank::instance();
    databank.ensureLoaded();
    check.check(codex.entryCount() >= 1, QStringLiteral("tree populated"));
    check.check(codex.entryCount() == databank.count(), QStringLiteral("tree rows == loaded facts"));
    check.check(!path.isEmpty() && grabShot(&codex).save(path), QStringLiteral("render saved"));
    reportShotContent(path, {{QStringLiteral("entries"), QString::number(codex.entryCount())}}, out);
    std::fprintf(out, "codexshot: %d failure(s)\n", check.failures());
    std::fflush(out);
    return check.failures();
}

} // namespace veltrane
