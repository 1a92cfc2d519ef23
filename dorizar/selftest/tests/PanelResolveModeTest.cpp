/*
 * Checks the self test that turns spoken phrases into panel names, first with the real resolver
 * and then with two that are wrong on purpose. The mode takes the resolver as an argument, so the
 * wrong ones meet the same phrases. For each, the failed line and the exact number of failures are
 * expected, which shows that one kind of mistake does not upset unrelated phrases.
 */
#include "selftest/PanelResolveMode.h"

#include "shell/PhraseParsing.h"

#include "CapturedStream.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace veltrane {
namespace {

TEST(PanelResolveModeTest, TheRealResolverPassesEveryPhrase)
{
    CapturedStream out;
    const int failures = runPanelResolveMode(out.file());
    EXPECT_EQ(failures, 0) << out.text().toStdString();
    EXPECT_EQ(out.text().count("panelresolvetest: PASS "), 6);
    EXPECT_TRUE(out.text().endsWith("panelresolvetest: ALL PASS (0 failure(s))\n"));
}

// Resolvers that miss a name or guess for a filler: the check of each phrase they misread
// fails with its own line, and the failures are the result.
TEST(PanelResolveModeTest, AResolverThatMissesOrGuessesFailsThatPhrasesCheck)
{
    using Candidates = QList<QPair<QString, QString>>;
    struct Case {
        const char* name;
        // A resolver gets key and title pairs with the phrase and returns the key of its choice,
        // or an empty string when it opens nothing.
        PanelPhraseResolver resolve;
        const char* failure;
        int failures;
    };
    const Case cases[] = {
        {"every word counts, fillers too",
         [](const Candidates& candidates, const QString& text) {
             const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
             // A title must contain every word of the phrase, so one filler that is not in the
             // title spoils a good match. A phrase without words would match the first title,
             // since all_of is true for an empty range.
             for (const auto& [key, title] : candidates) {
                 if (std::all_of(words.cbegin(), words.cend(),
                                 [&](const QString& word) { return title.contains(word, Qt::CaseInsensitive); }))
                     return key;
             }
             return QString();
         },
         "panelresolvetest: FAIL partial-name-heatmap\n", 1},
        {"the first panel when nothing matches",
         [](const Candidates& candidates, const QString& text) {
             const QString key = resolvePanelPhrase(candidates, text);
             // An empty key is the real resolver's way to say that nothing matched. Putting the
             // first candidate in its place turns each such answer into a wrong opening, and
             // taking first() needs a list that is not empty.
             return key.isEmpty() ? candidates.first().first : key;
         },
         "panelresolvetest: FAIL stopwords-only-opens-nothing\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedStream out;
        // The exact count matters: more failures than listed would mean that the mistake spread to
        // phrases it should not touch.
        EXPECT_EQ(runPanelResolveMode(c.resolve, out.file()), c.failures);
        const QByteArray text = out.text();
        EXPECT_TRUE(text.contains(c.failure)) << text.constData();
        EXPECT_TRUE(text.endsWith("panelresolvetest: FAILED (" + QByteArray::number(c.failures) + " failure(s))\n"))
            << text.constData();
    }
}

} // namespace
} // namespace veltrane
