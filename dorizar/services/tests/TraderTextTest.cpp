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
    // Built once, on the first call. The first row's template ends in "%3", so it matches the
    // phrase that carries a follow-up sentence and not the shorter "Order %1 waited %2 seconds."
    // used in the counted test.
    static const QHash<QString, QString> rows = {
        {QStringLiteral("Order %1 waited %2 seconds. %3"), QStringLiteral("Auftrag %1 wartete %2 Sekunden. %3")},
        {QStringLiteral("Check the broker."), QStringLiteral("Prüfe den Broker.")},
    };
    // A phrase without a row falls back to itself, so it shows in English rather than as an empty
    // string.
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
    // The second case tells one filling from repeated replacing. "/tmp/%2%3" goes in for %1; were
    // the result scanned again, its %2 would take the second value and its %3 the follow-up. The
    // plain value "Check the broker." stays English there, while the phrase with the same words
    // turns into "Prüfe den Broker.".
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

// A counted template's forms in a test language: the dual says its count in the word.
QString testCountedForm(const QString& singular, const QString& plural, qint64 count, const QString&)
{
    if (singular != QStringLiteral("%1 message(s) lost. %2"))
        return count == 1 ? singular : plural;
    // The form for 2 holds no %1, so %2 is its lowest marker. Filling by the lowest marker left,
    // as QString::arg does, would put the count 2 where the follow-up sentence belongs.
    return count == 2 ? QStringLiteral("Zwei Nachrichten verloren. %2") : QStringLiteral("%1 Nachrichten verloren. %2");
}

TEST(TraderTextTest, ACountedTemplateTakesItsLanguagesFormAndKeepsItsOtherValuesInPlace)
{
    const auto lost = [](qint64 count) {
        return TraderText::counted("%1 message(s) lost. %2", "%1 message(s) lost. %2", count,
                                   {TraderText::phrased("Check the broker.")});
    };
    // The last argument says that the count belongs to %2, so the listed value fills %1. That
    // value holds "%2" itself and must not take the count: the result is "Order ORD-%2 waited 1
    // second."
    const TraderText overdue = TraderText::counted("Order %1 waited %2 second.", "Order %1 waited %2 seconds.", 1,
                                                   {TraderText::shownAsIs(QStringLiteral("ORD-%2"))}, 2);
    struct Case {
        const char* name;
        TraderText text;
        QString english;
        QString shown;
    };
    const Case cases[] = {
        {"a form that says its count in the word", lost(2), QStringLiteral("2 message(s) lost. Check the broker."),
         QStringLiteral("Zwei Nachrichten verloren. Prüfe den Broker.")},
        {"a form that holds its count", lost(7), QStringLiteral("7 message(s) lost. Check the broker."),
         QStringLiteral("7 Nachrichten verloren. Prüfe den Broker.")},
        {"a count that is not the first value", overdue, QStringLiteral("Order ORD-%2 waited 1 second."),
         QStringLiteral("Order ORD-%2 waited 1 second.")},
    };
    // The texts above were built before the reader is set and still show its forms, so a form is
    // chosen when the text is read, not when it is built.
    setCountedFormReader(testCountedForm);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text.english(), c.english);
        EXPECT_EQ(c.text.filled(shownInTestLanguage), c.shown);
    }
    // The reader is global to the process: left in place, it would serve the check below and the
    // tests that run later.
    setCountedFormReader(nullptr);
    // Count 3 takes the English plural, and the test language has no row for it, so it stands as
    // it is.
    EXPECT_EQ(TraderText::counted("Order %1 waited %2 second.", "Order %1 waited %2 seconds.", 3,
                                  {TraderText::shownAsIs(QStringLiteral("ORD-1"))}, 2)
                  .filled(shownInTestLanguage),
              QStringLiteral("Order ORD-1 waited 3 seconds."))
        << "without the tables' reader the window's translation reads the English form";
}

} // namespace
} // namespace veltrane
