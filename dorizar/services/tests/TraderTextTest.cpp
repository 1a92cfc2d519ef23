// A lower area's text is handed up as its template and values: the window showing it
// translates each template whole and fills it once.

#include "services/TraderText.h"

#include <QHash>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// A language of two rows; every other phrase stands as it is.
QString shownInTestLanguage(const QString& phrase)
{
    static const QHash<QString, QString> rows = {
        {QStringLiteral("Order %1 waited %2 seconds. %3"), QStringLiteral("Auftrag %1 wartete %2 Sekunden. %3")},
        {QStringLiteral("Check the broker."), QStringLiteral("Prüfe den Broker.")},
    };
    return rows.value(phrase, phrase);
}

TEST(TraderTextTest, EachTemplateIsTranslatedWholeAndFilledOnce)
{
    const TraderText followUp = TraderText::phrased("Check the broker.");
    struct Case {
        const char* name;
        TraderText text;
        QString english;
        QString shown;
    };
    const Case cases[] = {
        {"a sentence inside is translated by its own row",
         TraderText::phrased("Order %1 waited %2 seconds. %3",
                               {TraderText::shownAsIs(QStringLiteral("ORD-1")), TraderText::number(12), followUp}),
         QStringLiteral("Order ORD-1 waited 12 seconds. Check the broker."),
         QStringLiteral("Auftrag ORD-1 wartete 12 Sekunden. Prüfe den Broker.")},
        {"a value holding markers or a phrase is shown as it stands",
         TraderText::phrased("Order %1 waited %2 seconds. %3",
                               {TraderText::shownAsIs(QStringLiteral("/tmp/%2%3")),
                                TraderText::shownAsIs(QStringLiteral("Check the broker.")), followUp}),
         QStringLiteral("Order /tmp/%2%3 waited Check the broker. seconds. Check the broker."),
         QStringLiteral("Auftrag /tmp/%2%3 wartete Check the broker. Sekunden. Prüfe den Broker.")},
        {"a list keeps its separator and translates each item",
         TraderText::joined({followUp, TraderText::number(3), followUp}, QStringLiteral("; ")),
         QStringLiteral("Check the broker.; 3; Check the broker."),
         QStringLiteral("Prüfe den Broker.; 3; Prüfe den Broker.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text.english(), c.english);
        EXPECT_EQ(c.text.filled(shownInTestLanguage), c.shown);
    }
}

} // namespace
} // namespace veltrane
