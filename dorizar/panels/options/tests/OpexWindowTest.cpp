// The expiration calendar: the backend's events, their days counted from New York's date at
// paint, and what a failure keeps.
#include "panels/options/OpexWindow.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"

#include "StandinOnLoopback.h"
#include "PixelCount.h"

#include <QDateTime>
#include <QImage>
#include <QScopeGuard>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

qint64 utcMs(int year, int month, int day, int hour)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), QTimeZone::utc()).toMSecsSinceEpoch();
}

// The clock source is a plain function pointer and can carry no state of its own, so the time it
// reports lives here at file level.
qint64 gClockMs = 0;
std::int64_t testClock()
{
    return gClockMs;
}

// Sets the time before installing the source, so no reader sees the previous value. The destructor
// installs null rather than the source that was there before, so an inner ClockAt would end the
// outer one's clock as well: keep one alive at a time.
struct ClockAt {
    explicit ClockAt(qint64 ms)
    {
        gClockMs = ms;
        dense::setClockSource(&testClock);
    }
    ~ClockAt() { dense::setClockSource(nullptr); }
};

TEST(OpexWindowTest, FetchesTheCalendarAtConstructionAlsoWhileHidden)
{
    testing_support::StandinOnLoopback standin;
    ASSERT_TRUE(standin.startStandin());
    OpexWindow window(nullptr);
    // qWaitFor runs the event loop, which the socket needs to deliver its answer; the window is
    // never shown, so the fetch cannot depend on a show event.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.status() != QStringLiteral("Connecting…"); }, 20000));
    ASSERT_EQ(window.status(), QStringLiteral("LIVE")) << window.error().toStdString();
    // Stops here on an empty list, since the loop below would then pass without checking anything.
    ASSERT_FALSE(window.events().empty());
    for (const OpexEvent& event : window.events()) {
        EXPECT_TRUE(QDate::fromString(event.date, Qt::ISODate).isValid()) << event.date.toStdString();
        EXPECT_FALSE(event.label.isEmpty());
    }
}

TEST(OpexWindowTest, ReadsEventsWithADateAndReplacesTheListEveryAnswer)
{
    OpexWindow window(nullptr);
    // Of the four entries the two with a usable date survive: a missing date key and an empty date
    // string both drop the entry.
    window.onFetched(R"({"events":[{"date":"2026-03-20","label":"Quad","kind":"quad","days":5},
                                   {"label":"no date","kind":"monthly","days":1},
                                   {"date":"","label":"empty date"},
                                   {"date":"2026-04-17","label":"Monthly","kind":"monthly"}]})");
    EXPECT_EQ(window.status(), QStringLiteral("LIVE"));
    ASSERT_EQ(window.events().size(), 2u);
    EXPECT_EQ(window.events()[0].days, 5);
    EXPECT_EQ(window.events()[1].days, 0) << "a missing count reads 0";

    // The prefix depends on what is held: with two rows in the list a failure reads STALE, while
    // the same call further down, after the empty answer, reads OFFLINE.
    window.onFetchFailed(QStringLiteral("HTTP 502"));
    EXPECT_EQ(window.status(), QString::fromUtf8("STALE — HTTP 502"));
    EXPECT_EQ(window.events().size(), 2u) << "a failure keeps the rows";
    window.onFetched("not json");
    EXPECT_EQ(window.status(), QString::fromUtf8("STALE — bad json"));
    window.onFetched(R"({"events":[]})");
    EXPECT_EQ(window.status(), QStringLiteral("NO DATA"));
    EXPECT_TRUE(window.events().empty()) << "an empty answer clears the rows";
    EXPECT_TRUE(window.error().isEmpty());
    window.onFetchFailed(QStringLiteral("timeout"));
    EXPECT_EQ(window.status(), QString::fromUtf8("OFFLINE — timeout"));
}

TEST(OpexWindowTest, DaysLeftCountFromNewYorksDateNotTheAnswers)
{
    // The third field of each event, days, is deliberately at odds with the expected count in most
    // cases. 12:00 UTC is 07:00 in New York, so the date there is already Dec 28, and Jan 15 is 3
    // + 15 = 18 days on, whatever the 25 in the answer says.
    const struct {
        const char* name;
        OpexEvent event;
        qint64 nowMs;
        int days;
    } cases[] = {
        // 03:00 UTC is still the evening before in New York.
        {"New York evening", {"2026-12-28", "", "vix", 0}, utcMs(2026, 12, 28, 3), 1},
        {"New York morning", {"2026-12-28", "", "vix", 1}, utcMs(2026, 12, 28, 12), 0},
        {"a stale count", {"2027-01-15", "", "monthly", 25}, utcMs(2026, 12, 28, 12), 18},
        {"past", {"2026-12-26", "", "monthly", 0}, utcMs(2026, 12, 28, 12), -2},
        {"unparsed date keeps the answer's", {"soon", "", "", 4}, utcMs(2026, 12, 28, 12), 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(opexDaysLeft(c.event, c.nowMs), c.days) << c.name;
}

TEST(OpexWindowTest, DateLabelsNameTheWeekdayOrKeepTheText)
{
    // The last two inputs fail differently, one by its field order and one by naming a day
    // February does not have; both come back unchanged.
    EXPECT_EQ(opexDateLabel(QStringLiteral("2026-03-20")), QStringLiteral("Fri Mar 20"));
    EXPECT_EQ(opexDateLabel(QStringLiteral("20-03-2026")), QStringLiteral("20-03-2026"));
    EXPECT_EQ(opexDateLabel(QStringLiteral("2026-02-30")), QStringLiteral("2026-02-30"));
}

TEST(OpexWindowTest, EventsOfAKnownKindAreNamedInTheLanguageShownAndOthersKeepTheirLabel)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* name;
        const char* language;
        OpexEvent event;
        const char* label;
    };
    const Case cases[] = {
        {"monthly, English", "en", {"2027-10-15", "Monthly opex · Oct 2027", "monthly", 0}, "Monthly opex · Oct 2027"},
        {"monthly, German", "de", {"2027-10-15", "Monthly opex · Oct 2027", "monthly", 0}, "Monatsverfall · Okt. 2027"},
        {"quad, French", "fr", {"2027-12-17", "Quad witching · Dec 2027", "quad", 0}, "Quatre sorcières · déc. 2027"},
        {"vix, Japanese", "ja", {"2027-03-17", "VIX expiry · Mar 2027", "vix", 0}, "VIX満期 · 2027年3月"},
        {"another kind keeps the answer's label", "de", {"2027-10-15", "Weekly", "weekly", 0}, "Weekly"},
        {"no date keeps the answer's label", "de", {"", "Monthly opex", "monthly", 0}, "Monthly opex"},
    };
    // A known kind has its name and month rebuilt from the kind and the date, so the label in the
    // answer matters just for an unknown kind or an empty date.
    for (const Case& c : cases) {
        setLanguage(QString::fromLatin1(c.language));
        EXPECT_EQ(opexEventLabel(c.event), QString::fromUtf8(c.label)) << c.name;
    }
}

TEST(OpexWindowTest, TodaysExpiryIsDrawnInTheAccentAndTheListStopsAboveTheFooter)
{
    // 15:00 UTC is 10:00 in New York, so the first event falls on today's date there and has 0
    // days left, against the 3 in the body.
    const ClockAt clock(utcMs(2026, 12, 18, 15));
    OpexWindow window(nullptr);
    window.resize(400, 220);
    QByteArray events = R"({"events":[{"date":"2026-12-18","label":"Quad witching","kind":"quad","days":3})";
    // With these the list holds 21 rows, far more than a window 220 pixels high can show.
    for (int i = 0; i < 20; ++i)
        events += R"(,{"date":"2027-01-15","label":"Monthly","kind":"monthly","days":28})";
    window.onFetched(events + "]}");
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&image);
    // The top of the first row, 41. At 19 pixels a row the eighth starts at 41 + 7 * 19 = 174, so
    // this number and the footer check below move together.
    const int y0 = 22 + 4 + 15;
    const int accentInDate = testing_support::pixelsNear(image, QRect(10, y0, 88, 19), uiPalette().accent);
    EXPECT_GT(accentInDate, 10) << "today's date in the accent (the answer said 3 days)";
    // Rows fit while y + 19 <= 220 - 17: the eighth from y 174 does, a ninth from 193 does not.
    const QColor background = image.pixelColor(5, 198);
    // Counts pixels along y 198, inside where a ninth row would lie (193 to 211), that differ from
    // a pixel of the same line left of the text. Comparing within the picture keeps the check
    // independent of the theme.
    int rowInk = 0;
    for (int x = 102; x < 300; ++x)
        rowInk += image.pixelColor(x, 198) != background;
    EXPECT_EQ(rowInk, 0) << "no ninth row";
}

} // namespace
} // namespace veltrane
