/*
 * Checks how a replay film carries an evaluation account: its sessions in turn, a broken loss
 * limit, a refused order in three languages and the saved report. The test and the film share one
 * EvalRun, so what the film does to the run shows through the test's own handle. A run starts by
 * one of two routes: beginEvaluation is given the session windows and loads them itself, while
 * attachEvaluation has to come before a loadFromJson with a made-up tape. Moving the feed then
 * drives orders, fills and banner, and results that may come later are polled with replayWaitFor.
 */
#include "replay/GameFilmWindow.h"

#include "ReplayTestSupport.h"

#include "journal/tests/JournalTestSupport.h"
#include "marketdata/DepthBook.h"
#include "paper/PaperZorevavEngine.h"
#include "ui/Translate.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>

namespace veltrane {
namespace {

using testing_support::ReplayTapePrint;
using testing_support::replayTapeDocument;
using testing_support::replayWaitFor;

// Sets just the two limits that the tests vary; the other rules keep their defaults. No test here
// sets the 50K or the 5 contracts that the expected texts name, so a changed default shows up as a
// failed text.
EvalAccountRules evalTestRules(int sessions, double dailyLoss)
{
    EvalAccountRules rules;
    rules.sessions = sessions;
    rules.dailyLossLimit = dailyLoss;
    return rules;
}

class GameFilmEvalTest : public testing_support::ReplayStandinTest {
protected:
    void SetUp() override
    {
        ReplayStandinTest::SetUp();
        testing_support::journalTestStore();
        setDepthClockMs(nowMs);
    }
    void TearDown() override
    {
        // The depth clock is set through a free function and not held by the fixture, so it is put
        // back to 0 here or the next test would start with this one's time.
        setDepthClockMs(0);
        ReplayStandinTest::TearDown();
    }

    // Plays the loaded session to its end at the highest speed.
    static bool playToTheEnd(GameFilmWindow& film)
    {
        // At 64 times the normal speed an 8-second session takes about 125 ms, so 20 seconds of
        // waiting is ample. A timeout returns false, which callers must assert on before they read
        // the day's results.
        film.feed()->setSpeed(64);
        film.feed()->play();
        return replayWaitFor([&] { return film.feed()->state() == ReplayFeed::State::Finished; }, 20'000);
    }
};

TEST_F(GameFilmEvalTest, AnEvaluationPlaysItsSessionsFlatAndEndsWithItsReport)
{
    const qint64 first = kStandinStartMs + 20 * 60'000;
    const qint64 second = kStandinStartMs + 40 * 60'000;
    const QList<SessionWindow> sessions{{first, first + 8'000}, {second, second + 8'000}};
    // One label for each session, matched by position. The dates in the context line and the
    // report rows are these texts.
    const QStringList labels{QStringLiteral("2024-06-30"), QStringLiteral("2024-07-01")};
    GameFilmWindow film(nullptr, true);
    auto run = std::make_shared<EvalRun>(evalTestRules(2, 1000), 50.0);
    // The symbol goes in as "es", while the position lookup and the report below use "ES": the
    // film works with the upper-case form.
    film.beginEvaluation(QStringLiteral("es"), run, sessions, labels);
    ASSERT_NE(film.evalBannerTimer(), nullptr);
    EXPECT_TRUE(film.evalBannerTimer()->isActive());
    EXPECT_EQ(film.evalBannerTimer()->interval(), 250);
    // The banner timer already runs when beginEvaluation returns, but the first session still has
    // to load, so its start is waited for.
    ASSERT_TRUE(replayWaitFor([&] { return film.evalActive(); }));
    EXPECT_EQ(film.contextLine(), QStringLiteral("EVAL 50K · session 1 of 2 · 2024-06-30"));
    EXPECT_EQ(film.evalIndexProbe(), 1);
    EXPECT_TRUE(film.evalBannerText().startsWith(QStringLiteral("EVAL 50K · session 1 of 2")));

    film.placeSimMarketOrderQty(true, 1);
    ASSERT_TRUE(playToTheEnd(film));
    // The tape's end closes the day flat and offers the next one.
    EXPECT_FALSE(film.evalActive());
    EXPECT_EQ(film.paper()->positionFor(QStringLiteral("ES")).qty, 0);
    ASSERT_EQ(run->days().size(), 1);
    // The test's own buy and the closing sell at the tape's end make the 2 fills.
    EXPECT_EQ(run->days().first().fills, 2);
    EXPECT_EQ(run->position(), 0);
    EXPECT_TRUE(film.nextSessionButtonVisible());
    EXPECT_EQ(film.nextSessionButtonText(), QStringLiteral("NEXT SESSION ▶ 2 of 2"));

    // The run stands still between sessions, and evalActive stays false until this button loads
    // the next one.
    film.nextSessionButton->click();
    ASSERT_TRUE(replayWaitFor([&] { return film.evalActive(); }));
    EXPECT_EQ(film.contextLine(), QStringLiteral("EVAL 50K · session 2 of 2 · 2024-07-01"));
    // No order is placed in this session, which is why its report row ends with "no trades" below.
    ASSERT_TRUE(playToTheEnd(film));
    EXPECT_EQ(run->days().size(), 2);
    // The last session may leave the run open, and then one more press of the same button ends it.
    // In both cases the button must be gone and the report up afterwards.
    if (run->status() == EvalStatus::Running)
        film.nextSessionButton->click();
    EXPECT_NE(run->status(), EvalStatus::Running);
    EXPECT_FALSE(film.nextSessionButtonVisible());
    ASSERT_TRUE(film.evalReportVisible());
    const QStringList report = film.evalReportText().split(QLatin1Char('\n'));
    // value() gives an empty string for a row that is not there, so a report that is too short
    // fails these checks instead of reading past the list.
    EXPECT_EQ(report.value(0), QStringLiteral("EVAL REPORT · 50K · ES · 2 sessions"));
    EXPECT_TRUE(report.value(1).startsWith(QStringLiteral("ENDED · "))) << report.value(1).toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral(" #  DATE                      P&L          BALANCE            FLOOR       LOW EQUITY")));
    EXPECT_TRUE(report.value(6).startsWith(QStringLiteral(" 1  2024-06-30  "))) << report.value(6).toStdString();
    EXPECT_TRUE(report.value(7).endsWith(QStringLiteral("  no trades"))) << report.value(7).toStdString();
    EXPECT_EQ(report.last(), QStringLiteral("Rules as set on the dialog; your firm's may differ."));
}

TEST_F(GameFilmEvalTest, ARuleBreakClosesThePositionWithTheSymbolsTick)
{
    // The window is in milliseconds but prints carry microseconds, hence the second constant. The
    // first print falls one second into the window.
    const qint64 from = kStandinStartMs + 20 * 60'000;
    const qint64 fromUs = from * 1000;
    // A crude long loses more than the $10 daily limit on the third print.
    const QList<ReplayTapePrint> prints{{fromUs + 1'000'000, 70.00, 1, true},
                                        {fromUs + 2'000'000, 70.00, 1, true},
                                        {fromUs + 3'000'000, 69.98, 1, false},
                                        {fromUs + 4'000'000, 69.97, 1, false},
                                        {fromUs + 5'000'000, 69.97, 1, false}};
    GameFilmWindow film(nullptr, true);
    // The run is attached before the load, so the session counts as an evaluation as soon as
    // loadFromJson returns and no wait is needed.
    film.attachEvaluation(std::make_shared<EvalRun>(evalTestRules(1, 10), 1000.0), {QStringLiteral("2024-06-30")});
    ASSERT_TRUE(film.loadFromJson(QStringLiteral("CL"), replayTapeDocument(from, from + 60'000, prints), {}, {}));
    ASSERT_TRUE(film.evalActive());
    // The buy goes in at 1.5 s and fills on the print at 2 s, at about 70.00. The print at 3 s is
    // 0.02 lower, which is $20 at $1000 a point and over the $10 limit. The clock stops at 3.5 s,
    // so the two prints at 69.97 are not reached.
    film.feed()->advanceTo(from + 1'500);
    film.placeSimMarketOrderQty(true, 1);
    film.feed()->advanceTo(from + 3'500);
    ASSERT_TRUE(replayWaitFor([&] { return film.simFills().size() == 2; }));
    EXPECT_FALSE(film.simFills().last().isBuy);
    // Half of crude's 0.01 tick is taken off the price of the breaking print. With the 0.25 tick
    // of ES the same rule would give 69.98 - 0.125, so this catches a close that uses another
    // symbol's tick.
    EXPECT_NEAR(film.simFills().last().price, 69.98 - 0.005, 1e-9);
    EXPECT_EQ(film.paper()->positionFor(QStringLiteral("CL")).qty, 0);
}

TEST_F(GameFilmEvalTest, ThePositionAndTheEvaluationBannerReadInTheLanguageShown)
{
    // A failed ASSERT leaves the test at once, so a guard restores English; otherwise later tests
    // would read their texts in the last language set.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* flat;
        const char* bannerStart;
        const char* refused;
    } cases[] = {
        {"de", "FLAT", "EVAL 50K · Session 1 von 1 · Saldo ",
         "heute $0 von -$1,000 · ABGELEHNT: Max. 5 Kontrakte: diese Order könnte dich auf 6 bringen"},
        {"ja", "ノーポジ", "評価 50K · セッション 1/1 · 残高 ",
         "本日 $0 / -$1,000 · 拒否: 最大 5 枚：この注文で 6 に達する可能性があります"},
        {"ar", "بلا مركز", "التقييم 50K · الجلسة 1 من 1 · الرصيد ",
         "اليوم $0 من -$1,000 · مرفوض: الحد الأقصى 5 عقود: هذا الأمر قد يوصلك إلى 6"},
    };
    const qint64 from = kStandinStartMs + 20 * 60'000;
    const qint64 fromUs = from * 1000;
    const QList<ReplayTapePrint> prints{{fromUs + 1'000'000, 70.00, 1, true}, {fromUs + 2'000'000, 70.01, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        // A new film is built after each language switch, so its first texts already have to be in
        // that language, and no run or position carries over from the case before.
        GameFilmWindow film(nullptr, true);
        EXPECT_EQ(film.positionLabel->text(), QString::fromUtf8(c.flat));
        film.attachEvaluation(std::make_shared<EvalRun>(evalTestRules(1, 1000), 1000.0), {QStringLiteral("2024-06-30")});
        ASSERT_TRUE(film.loadFromJson(QStringLiteral("CL"), replayTapeDocument(from, from + 60'000, prints), {}, {}));
        ASSERT_TRUE(film.evalActive());
        film.feed()->advanceTo(from + 1'500);
        // From flat, 6 contracts could bring the position to 6, over the limit of 5, so the order
        // is refused. The banner then ends with the reason; the balance in its middle is not
        // compared.
        film.placeSimMarketOrderQty(true, 6);
        const QString refused = QString::fromUtf8(c.refused);
        EXPECT_TRUE(replayWaitFor([&] { return film.evalBannerText().endsWith(refused); }))
            << film.evalBannerText().toStdString();
        EXPECT_TRUE(film.evalBannerText().startsWith(QString::fromUtf8(c.bannerStart))) << film.evalBannerText().toStdString();
    }
}

TEST_F(GameFilmEvalTest, TheSavedReportIsNamedFromASafePartOfTheSymbol)
{
    const qint64 from = kStandinStartMs + 20 * 60'000;
    GameFilmWindow film(nullptr, true);
    film.resize(900, 600);
    // The symbol becomes part of a file name: "../../es" turns into ".._.._ES". The slashes become
    // underscores and the dots stay, and without a separator the dots cannot lead out of the
    // folder.
    film.beginEvaluation(QStringLiteral("../../es"), std::make_shared<EvalRun>(evalTestRules(1, 1000), 50.0),
                         {{from, from + 8'000}}, {QStringLiteral("2024-06-30")});
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QStringLiteral("/Veltrane");
    const QString path = film.evalReportPath(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(path, folder + QStringLiteral("/eval-.._.._ES-20260102-030405.png")) << path.toStdString();
    EXPECT_EQ(QFileInfo(path).absolutePath(), folder);

    film.showEvalReport();
    ASSERT_TRUE(film.evalReportVisible());
    EXPECT_GE(film.evalReportFrame->y(), 40);
    // The report quotes labels and log texts; none of it is read as markup.
    for (QLabel* label : film.evalReportFrame->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(film.evalBanner->textFormat(), Qt::PlainText);
    bool saved = false;
    QString savedPath;
    // Connected before the save starts, so an answer sent during the call itself would be caught
    // too. The path doubles as the sign that the answer has come.
    QObject::connect(&film, &GameFilmWindow::evalReportSaved, &film, [&](bool ok, const QString& p) {
        saved = ok;
        savedPath = p;
    });
    film.saveEvalReport();
    ASSERT_TRUE(replayWaitFor([&] { return !savedPath.isEmpty(); }));
    EXPECT_TRUE(saved);
    EXPECT_EQ(QFileInfo(savedPath).absolutePath(), folder);
    // The save stamps the name with its own time, so just the part before the stamp can be
    // compared.
    EXPECT_TRUE(QFileInfo(savedPath).fileName().startsWith(QStringLiteral("eval-.._.._ES-")));
    const QImage picture(savedPath);
    ASSERT_FALSE(picture.isNull());
    // The frame's orange border is in the picture.
    EXPECT_EQ(picture.pixelColor(0, picture.height() / 2), QColor(QStringLiteral("#ff6b35")));
    EXPECT_EQ(film.lastEvalReportMessage(), QStringLiteral("Saved to %1 and copied").arg(savedPath));
}

} // namespace
} // namespace veltrane
