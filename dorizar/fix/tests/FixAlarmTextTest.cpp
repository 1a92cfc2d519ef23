// An alarm's text is handed up as its template and values: the window showing it translates
// each template whole and fills it once.

#include "fix/FixAlarmText.h"

#include <QHash>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// A language of two rows; every other phrase stands as it is.
QString shownInTestLanguage(const QString& phrase)
{
    // Built on the first call and shared by later ones, since translating one text looks up
    // several phrases.
    static const QHash<QString, QString> rows = {
        {QStringLiteral("Order %1 waited %2 seconds. %3"), QStringLiteral("Auftrag %1 wartete %2 Sekunden. %3")},
        {QStringLiteral("Check the broker."), QStringLiteral("Prüfe den Broker.")},
    };
    // A phrase without a row comes back unchanged. A lookup on a half-filled template, such as one
    // already holding ORD-1, would miss its row, and the German expectation would fail.
    return rows.value(phrase, phrase);
}

TEST(FixAlarmTextTest, EachTemplateIsTranslatedWholeAndFilledOnce)
{
    const FixAlarmText followUp = FixAlarmText::phrased("Check the broker.");
    struct Case {
        const char* name;
        FixAlarmText text;
        QString english;
        QString shown;
    };
    // The second case puts %2%3 into the first slot. Filling marker by marker would expand it
    // again, and translating each value would turn the second slot's phrase into German. shownAsIs
    // has to prevent both while followUp beside it is still translated.
    const Case cases[] = {
        {"a sentence inside is translated by its own row",
         FixAlarmText::phrased("Order %1 waited %2 seconds. %3",
                               {FixAlarmText::shownAsIs(QStringLiteral("ORD-1")), FixAlarmText::number(12), followUp}),
         QStringLiteral("Order ORD-1 waited 12 seconds. Check the broker."),
         QStringLiteral("Auftrag ORD-1 wartete 12 Sekunden. Prüfe den Broker.")},
        {"a value holding markers or a phrase is shown as it stands",
         FixAlarmText::phrased("Order %1 waited %2 seconds. %3",
                               {FixAlarmText::shownAsIs(QStringLiteral("/tmp/%2%3")),
                                FixAlarmText::shownAsIs(QStringLiteral("Check the broker.")), followUp}),
         QStringLiteral("Order /tmp/%2%3 waited Check the broker. seconds. Check the broker."),
         QStringLiteral("Auftrag /tmp/%2%3 wartete Check the broker. Sekunden. Prüfe den Broker.")},
        {"a list keeps its separator and translates each item",
         FixAlarmText::joined({followUp, FixAlarmText::number(3), followUp}, QStringLiteral("; ")),
         QStringLiteral("Check the broker.; 3; Check the broker."),
         QStringLiteral("Prüfe den Broker.; 3; Prüfe den Broker.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same object is rendered twice, first in English and then through the lookup, so the
        // template and values must survive the first rendering.
        EXPECT_EQ(c.text.english(), c.english);
        EXPECT_EQ(c.text.filled(shownInTestLanguage), c.shown);
    }
}

} // namespace
} // namespace veltrane
