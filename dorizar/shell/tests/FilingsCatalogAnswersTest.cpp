// The catalog's filings tapes, filings sheets, award tapes and trial setbacks fetch their
// paths through the terminal's own fetcher from the backend stand-in, and each answer is a
// document their readers fill rows from. Their windows do not read yet (they say
// "not built yet"), so the answer is checked against the members those readers keep a row by.
#include "shell/MainShellWindow.h"

#include "engine/EngineHandle.h"
#include "marketdata/PanelDataFetcher.h"
#include "panels/news/AwardTapeWindow.h"
#include "panels/news/TrialSetbacksWindow.h"
#include "panels/ownership/EdgarSheetWindow.h"
#include "panels/ownership/EdgarTapeWindow.h"
#include "shell/ShellPanelState.h"

#include "ShellTestSupport.h"
#include "StandinShellFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTest>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// The path the trial-setbacks window fetches; the class keeps it to itself.
constexpr auto kTrialSetbacksPath = "/api/panels/trial-setbacks";

class FilingsCatalogAnswersTest : public testing_support::StandinShellFixture {
protected:
    // The member whose emptiness drops a row, per path, from every entry of the families.
    QMap<QString, QString> catalogPaths(QStringList* ids)
    {
        QMap<QString, QString> paths;
        for (const PanelCatalogEntry& entry : shell->panelState->panelCatalog) {
            const std::unique_ptr<QWidget> panel(shell->instantiateCatalogPanel(entry.id, &engine));
            if (auto* tape = qobject_cast<EdgarTapeWindow*>(panel.get()))
                paths.insert(tape->endpoint(), QStringLiteral("detail"));
            else if (auto* awards = qobject_cast<AwardTapeWindow*>(panel.get()))
                paths.insert(awards->endpoint(), QStringLiteral("recipient"));
            else if (auto* sheet = qobject_cast<EdgarSheetWindow*>(panel.get())) {
                for (const EdgarSheetWindow::Feed& feed : sheet->feeds())
                    paths.insert(feed.path, QStringLiteral("detail"));
            } else if (qobject_cast<TrialSetbacksWindow*>(panel.get()))
                paths.insert(QString::fromLatin1(kTrialSetbacksPath), QStringLiteral("sponsor"));
            else
                continue;
            ids->append(entry.id);
        }
        return paths;
    }

    std::optional<QByteArray> fetch(const QString& path)
    {
        PanelDataFetcher fetcher;
        std::optional<QByteArray> body;
        QString failure;
        QObject::connect(&fetcher, &PanelDataFetcher::fetched, [&](const QByteArray& bytes) { body = bytes; });
        QObject::connect(&fetcher, &PanelDataFetcher::failed, [&](const QString& reason) { failure = reason; });
        fetcher.fetch(path, 9000);
        if (!QTest::qWaitFor([&] { return body || !failure.isEmpty(); }, 15000) || !failure.isEmpty())
            ADD_FAILURE() << path.toStdString() << ": " << failure.toStdString();
        return body;
    }

    EngineHandle engine;
    ScopedEnv netOn{"VELTRANE_SHOT_NO_NET", std::nullopt};
};

TEST_F(FilingsCatalogAnswersTest, EveryFilingsAwardAndTrialEntryGetsRowsItsReaderKeeps)
{
    QStringList ids;
    const QMap<QString, QString> paths = catalogPaths(&ids);
    // 13 filings tapes, 2 filings sheets, 7 award tapes and trial setbacks.
    EXPECT_EQ(ids.size(), 23) << ids.join(' ').toStdString();
    EXPECT_EQ(paths.size(), 21);
    for (auto it = paths.cbegin(); it != paths.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const std::optional<QByteArray> body = fetch(it.key());
        ASSERT_TRUE(body);
        const QJsonObject document = QJsonDocument::fromJson(*body).object();
        ASSERT_FALSE(document.isEmpty()) << "an empty or non-object answer reads as \"bad json\"";
        const QJsonArray rows = document.value(QStringLiteral("rows")).toArray();
        EXPECT_GE(rows.size(), 20);
        qsizetype kept = 0;
        for (const QJsonValue& row : rows)
            kept += row.toObject().value(it.value()).toString().trimmed().isEmpty() ? 0 : 1;
        EXPECT_EQ(kept, rows.size());
    }
}

}  // namespace
}  // namespace veltrane
