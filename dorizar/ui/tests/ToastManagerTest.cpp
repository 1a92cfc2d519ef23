#include "ui/ToastManager.h"

#include "StyleTestSupport.h"
#include "ui/InterfaceCue.h"
#include "ui/ToastWidget.h"

#include <QFontMetrics>
#include <QImage>
#include <QLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

struct Recorded {
    int level = -1;
    QString text;
};

// What the stack stands over; it counts where it was repainted.
class ToastTestDesk : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;
    QRegion painted;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        painted += event->region();
        QPainter(this).fillRect(event->rect(), QColor(0x20, 0x40, 0x20));
    }
};

class ToastManagerTest : public ::testing::Test {
protected:
    ToastManagerTest() { test::styleTestApp(); }

    void SetUp() override
    {
        host = std::make_unique<QWidget>();
        host->resize(800, 600);
        manager().setHostWidget(host.get());
        manager().setLifetimeScale(1.0);
        manager().setRecorder([this](int level, const QString& text) { recorded.push_back({level, text}); });
        setInterfaceCuePlayer([this](const QString& key) {
            cues.append(key);
            return true;
        });
    }

    void TearDown() override
    {
        manager().setRecorder({});
        setInterfaceCuePlayer({});
        manager().setLifetimeScale(1.0);
        manager().setHostWidget(nullptr);
        host.reset();
    }

    static ToastManager& manager() { return ToastManager::instance(); }

    static QString labelText(QWidget* toast, const char* name)
    {
        auto* label = toast->findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QString();
    }

    // What the window's next frame does: repaint whatever changed.
    void paintHostNow()
    {
        QEvent frame(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(host.get(), &frame);
    }

    std::unique_ptr<QWidget> host;
    std::vector<Recorded> recorded;
    QStringList cues;
};

TEST_F(ToastManagerTest, RecordsTheLevelAsGivenAndTheTitleJoinedToTheBody)
{
    struct Case {
        const char* name;
        int level;
        QString title;
        QString body;
        QString text;
    };
    const std::vector<Case> cases{
        {"information with a body", 0, QStringLiteral("Scanner hit"), QStringLiteral("NQ breakout"),
         QStringLiteral("Scanner hit — NQ breakout")},
        {"fill", 1, QStringLiteral("Journal auto-import"), QStringLiteral("a.csv — 3 fill(s), 1 trade(s)"),
         QStringLiteral("Journal auto-import — a.csv — 3 fill(s), 1 trade(s)")},
        {"warning without a body", 2, QStringLiteral("Deck"), QString(), QStringLiteral("Deck")},
        {"error", 3, QStringLiteral("Order rejected"), QStringLiteral("no route"),
         QStringLiteral("Order rejected — no route")},
        {"level out of range", 9, QStringLiteral("Odd"), QStringLiteral("level"), QStringLiteral("Odd — level")},
    };
    for (const Case& c : cases) {
        recorded.clear();
        manager().showToast(c.level, c.title, c.body);
        ASSERT_EQ(recorded.size(), 1u) << c.name;
        EXPECT_EQ(recorded[0].level, c.level) << c.name;
        EXPECT_EQ(recorded[0].text, c.text) << c.name;
    }
}

TEST_F(ToastManagerTest, ToastsStackOnTheHostNewestLowestAndLeaveAfterTheirLifetime)
{
    manager().setLifetimeScale(0.03);
    manager().showToast(2, QStringLiteral("Deck"), QStringLiteral("✗ trade.buy — no gate"));
    manager().showToast(0, QStringLiteral("Second"), QString());

    const QList<ToastWidget*> toasts = manager().liveToasts();
    ASSERT_EQ(toasts.size(), 2);
    EXPECT_EQ(toasts[0]->parentWidget(), host.get());
    EXPECT_TRUE(toasts[0]->isVisibleTo(host.get()));
    EXPECT_EQ(labelText(toasts[0], "title"), QStringLiteral("Deck"));
    EXPECT_EQ(labelText(toasts[0], "msg"), QStringLiteral("✗ trade.buy — no gate"));
    EXPECT_EQ(labelText(toasts[1], "msg"), QString()) << "an empty body shows an empty line";
    EXPECT_LT(toasts[0]->geometry().bottom(), toasts[1]->geometry().top()) << "the older toast sits above";
    EXPECT_LE(toasts[1]->geometry().bottom(), host->height());
    EXPECT_LE(toasts[1]->geometry().right(), host->width());

    EXPECT_TRUE(QTest::qWaitFor([] { return manager().liveToasts().isEmpty(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([this] { return host->findChildren<ToastWidget*>().isEmpty(); }, 2000));
}

TEST_F(ToastManagerTest, EachLevelHasItsKeyColourGlyphAndLifetime)
{
    struct Case {
        const char* name;
        int level;
        const char* colour;
        const char* glyph;
        int lifetimeMs;
    };
    const std::vector<Case> cases{
        {"information", 0, "#a0a5aa", "i", 4000}, {"fill", 1, "#3b82f6", "F", 4000},
        {"warning", 2, "#ff6b35", "!", 7000},     {"error", 3, "#ef4444", "X", 7000},
        {"unknown level", 7, "#a0a5aa", "i", 4000},
    };
    for (const Case& c : cases) {
        manager().showToast(c.level, QStringLiteral("T"), QStringLiteral("B"));
        ToastWidget* toast = manager().liveToasts().last();
        EXPECT_EQ(toast->lifetimeMs(), c.lifetimeMs) << c.name;
        EXPECT_EQ(labelText(toast, "key"), QLatin1String(c.glyph)) << c.name;
        EXPECT_TRUE(toast->styleSheet().contains(QStringLiteral("QLabel#key { background:%1;").arg(c.colour)))
            << c.name;
        EXPECT_EQ(toast->size(), QSize(320, 64)) << c.name;
        toast->onExpired();
    }
}

TEST_F(ToastManagerTest, StackStartsEightyAboveTheBottomAndClimbsBySeventyTwo)
{
    for (int i = 0; i < 3; ++i)
        manager().showToast(0, QStringLiteral("T%1").arg(i), QString());
    const QList<ToastWidget*> toasts = manager().liveToasts();
    ASSERT_EQ(toasts.size(), 3);
    EXPECT_EQ(toasts[2]->pos(), QPoint(800 - 336, 600 - 80)) << "newest at the bottom";
    EXPECT_EQ(toasts[1]->pos(), QPoint(800 - 336, 600 - 80 - 72));
    EXPECT_EQ(toasts[0]->pos(), QPoint(800 - 336, 600 - 80 - 144));
}

// The message's own height at the width its label was given, in the label's font.
int wrappedTextHeight(const QLabel& label)
{
    return QFontMetrics(label.font())
        .boundingRect(QRect(0, 0, label.contentsRect().width(), 1 << 20), Qt::TextWordWrap, label.text())
        .height();
}

TEST_F(ToastManagerTest, AToastIsTallEnoughForItsWholeMessageAndTheStackMakesRoomForIt)
{
    const QString refusedLayouts = QStringLiteral(
        "Refused keys: shell/mainState, shell/dockState, chart/links.\n"
        "The refused layouts were not applied: each holds more floating windows than the terminal "
        "opens, or places one panel twice. The panels stay as they are, and your workspace file is untouched.");
    struct Case {
        const char* name;
        QString message;
        bool cut;
    };
    const std::vector<Case> cases{
        {"a short refusal", QStringLiteral("no route"), false},
        {"refused keys, then the refused layouts' explanation", refusedLayouts, false},
        {"one long line", QString(40, u'w') + QStringLiteral(" holds more than the 100 B its zip entry records — "
                                                             "Your journal is untouched."),
         false},
        {"a refusal longer than any toast", QStringList(60, refusedLayouts).join(u'\n'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager().showToast(0, QStringLiteral("Older"), QString());
        manager().showToast(2, QStringLiteral("Import refused"), c.message);
        const QList<ToastWidget*> toasts = manager().liveToasts();
        ASSERT_EQ(toasts.size(), 2);
        ToastWidget* toast = toasts[1];
        toast->layout()->activate();
        auto* message = toast->findChild<QLabel*>(QStringLiteral("msg"));
        auto* title = toast->findChild<QLabel*>(QStringLiteral("title"));
        ASSERT_TRUE(message && title);

        EXPECT_EQ(toast->width(), 320);
        EXPECT_GE(toast->height(), 64);
        EXPECT_GE(title->geometry().top(), 0);
        EXPECT_LE(message->geometry().bottom(), toast->height());
        if (c.cut) {
            EXPECT_LT(message->height(), wrappedTextHeight(*message));
            EXPECT_EQ(message->toolTip(), c.message) << "the rest is read in its tooltip";
        } else {
            EXPECT_GE(message->height(), wrappedTextHeight(*message)) << "the whole message shows";
            EXPECT_EQ(message->toolTip(), QString());
        }
        EXPECT_EQ(toast->geometry().bottom(), 600 - 16 - 1);
        EXPECT_EQ(toast->geometry().top() - toasts[0]->geometry().bottom() - 1, 8) << "the older one stands clear above";
        for (ToastWidget* shown : toasts)
            shown->onExpired();
    }
}

TEST_F(ToastManagerTest, ASixthToastRemovesTheOldestAndKeepsTheFiveNewest)
{
    for (int i = 0; i < 6; ++i)
        manager().showToast(0, QStringLiteral("T%1").arg(i), QString());
    const QList<ToastWidget*> toasts = manager().liveToasts();
    ASSERT_EQ(toasts.size(), 5);
    EXPECT_EQ(labelText(toasts.first(), "title"), QStringLiteral("T1"));
    EXPECT_EQ(labelText(toasts.last(), "title"), QStringLiteral("T5"));
    EXPECT_EQ(toasts.last()->pos().y(), 600 - 80);
    EXPECT_EQ(toasts.first()->pos().y(), 600 - 80 - 4 * 72);
    EXPECT_EQ(recorded.size(), 6u) << "every toast is logged, shown or not";
}

TEST_F(ToastManagerTest, ClickingTheMiddleToastClosesItAndMovesTheOlderOneDown)
{
    for (int i = 0; i < 3; ++i)
        manager().showToast(0, QStringLiteral("T%1").arg(i), QString());
    QList<ToastWidget*> toasts = manager().liveToasts();
    ASSERT_EQ(toasts.size(), 3);
    const int olderY = toasts[0]->pos().y();
    QTest::mouseClick(toasts[1], Qt::RightButton);
    EXPECT_EQ(manager().liveToasts().size(), 3) << "only a left click dismisses";
    QTest::mouseClick(toasts[1], Qt::LeftButton);
    toasts = manager().liveToasts();
    ASSERT_EQ(toasts.size(), 2);
    EXPECT_EQ(labelText(toasts[0], "title"), QStringLiteral("T0"));
    EXPECT_EQ(toasts[0]->pos().y(), olderY + 72);
}

TEST_F(ToastManagerTest, ResizingTheHostMovesNothingUntilTheNextShowOrDismissal)
{
    manager().showToast(0, QStringLiteral("First"), QString());
    ToastWidget* first = manager().liveToasts().first();
    const QPoint before = first->pos();
    host->resize(1000, 700);
    EXPECT_EQ(first->pos(), before);
    manager().showToast(0, QStringLiteral("Second"), QString());
    EXPECT_EQ(first->pos(), QPoint(1000 - 336, 700 - 80 - 72));
}

TEST_F(ToastManagerTest, AnErrorRaisesTheErrorCueEvenWithoutAHost)
{
    manager().setHostWidget(nullptr);
    manager().showToast(2, QStringLiteral("Warn"), QString());
    manager().showToast(3, QStringLiteral("Broke"), QString());
    EXPECT_EQ(cues, QStringList{QStringLiteral("error")});
}

TEST_F(ToastManagerTest, AnErrorToastRendersItsRedKeySquareOnTheDarkPanel)
{
    host->show();
    manager().showToast(3, QStringLiteral("Order rejected"), QStringLiteral("no route"));
    ToastWidget* toast = manager().liveToasts().first();
    QImage image(host->size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    host->render(&image);
    const QPoint origin = toast->pos();
    EXPECT_EQ(image.pixelColor(origin + QPoint(3, 32)).name(), QStringLiteral("#ef4444")) << "key square";
    EXPECT_EQ(image.pixelColor(origin + QPoint(40, 32)).name(), QStringLiteral("#0a0a0c")) << "beside the key";
    EXPECT_EQ(image.pixelColor(origin + QPoint(300, 58)).name(), QStringLiteral("#0a0a0c")) << "panel";
    EXPECT_EQ(image.pixelColor(origin + QPoint(319, 0)).name(), QStringLiteral("#1a1a1e")) << "border";
}

TEST_F(ToastManagerTest, WithoutAHostNothingIsShownButTheToastIsStillRecorded)
{
    host.reset();
    manager().showToast(3, QStringLiteral("Host gone"), QString());
    EXPECT_TRUE(manager().liveToasts().isEmpty());
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].text, QStringLiteral("Host gone"));
}

TEST_F(ToastManagerTest, ADismissedToastsWidgetShowsTheNextToastWithNothingOfItsOwn)
{
    struct Case {
        const char* name;
        int firstLevel;
        int nextLevel;
    };
    const std::vector<Case> cases{
        {"fill after fill", 1, 1},
        {"fill after error", 3, 1},
        {"information after warning", 2, 0},
    };
    host->show();
    for (const Case& c : cases) {
        manager().setLifetimeScale(1.0);
        manager().showToast(0, QStringLiteral("Keeper"), QStringLiteral("stays up"));
        manager().showToast(c.firstLevel, QStringLiteral("Old title"), QStringLiteral("old body"));
        const QPointer<ToastWidget> first = manager().liveToasts().last();
        QTest::mouseClick(first, Qt::LeftButton);
        ASSERT_TRUE(first && first->isHidden()) << c.name;

        manager().setLifetimeScale(0.03);
        manager().showToast(c.nextLevel, QStringLiteral("New title"), QString());
        ToastWidget* next = manager().liveToasts().last();
        EXPECT_EQ(next, first.data()) << c.name << ": the dismissed widget is reused";
        EXPECT_EQ(next->level(), c.nextLevel) << c.name;
        EXPECT_EQ(labelText(next, "title"), QStringLiteral("New title")) << c.name;
        EXPECT_EQ(labelText(next, "msg"), QString()) << c.name;
        EXPECT_EQ(labelText(next, "key"), ToastWidget::keyGlyph(c.nextLevel)) << c.name;
        EXPECT_TRUE(next->styleSheet().contains(
            QStringLiteral("QLabel#key { background:%1;").arg(ToastWidget::keyColour(c.nextLevel))))
            << c.name;
        EXPECT_EQ(next->lifetimeMs(), std::lround(ToastWidget::levelLifetimeMs(c.nextLevel) * 0.03)) << c.name;
        EXPECT_EQ(next->pos(), QPoint(800 - 336, 600 - 80)) << c.name;
        QImage image(host->size(), QImage::Format_ARGB32);
        host->render(&image);
        EXPECT_EQ(image.pixelColor(next->pos() + QPoint(3, 32)).name(), ToastWidget::keyColour(c.nextLevel))
            << c.name << ": the key square takes the new level's colour";

        // Its lifetime counts again from the new toast.
        EXPECT_TRUE(QTest::qWaitFor([next] { return next->isHidden(); }, 2000)) << c.name;
        ASSERT_EQ(manager().liveToasts().size(), 1) << c.name;
        manager().liveToasts().first()->onExpired();
    }
}

TEST_F(ToastManagerTest, TheToastBeyondTheLimitTakesTheWidgetOfTheOneItRetires)
{
    for (int i = 0; i < ToastManager::kMaxToasts; ++i)
        manager().showToast(0, QStringLiteral("T%1").arg(i), QString());
    const QPointer<ToastWidget> oldest = manager().liveToasts().first();
    manager().showToast(1, QStringLiteral("T5"), QStringLiteral("newest"));
    EXPECT_EQ(manager().liveToasts().last(), oldest.data());
    EXPECT_EQ(labelText(oldest, "title"), QStringLiteral("T5"));
    EXPECT_EQ(host->findChildren<ToastWidget*>().size(), ToastManager::kMaxToasts) << "no widget beyond the five";
}

TEST_F(ToastManagerTest, TheDeskUnderTheStackIsRepaintedOnlyWhereAToastLeaves)
{
    auto* desk = new ToastTestDesk(host.get());
    desk->setGeometry(host->rect());
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    for (int i = 0; i < ToastManager::kMaxToasts; ++i)
        manager().showToast(i % 4, QStringLiteral("T%1").arg(i), QStringLiteral("body"));
    paintHostNow();

    desk->paints = 0;
    manager().showToast(1, QStringLiteral("T5"), QStringLiteral("BUY 1 ES @ 5012.25"));
    manager().showToast(3, QStringLiteral("T6"), QStringLiteral("no route"));
    paintHostNow();
    EXPECT_EQ(desk->paints, 0) << "the stack moved up over the desk without repainting it";

    // What is on screen: each toast's key in its level's colour, the desk in the gaps.
    const QImage screen = host->screen()->grabWindow(host->winId()).toImage();
    for (ToastWidget* toast : manager().liveToasts()) {
        EXPECT_EQ(screen.pixelColor(toast->pos() + QPoint(3, 32)).name(), ToastWidget::keyColour(toast->level()))
            << labelText(toast, "title").toStdString();
        EXPECT_EQ(screen.pixelColor(toast->pos() + QPoint(40, -4)).name(), QStringLiteral("#204020"))
            << labelText(toast, "title").toStdString();
    }

    ToastWidget* top = manager().liveToasts().first();
    const QRect vacated = top->geometry();
    desk->painted = QRegion();
    top->onExpired();
    paintHostNow();
    EXPECT_TRUE(desk->painted.contains(vacated)) << "where the oldest toast left, the desk shows again";
}

TEST_F(ToastManagerTest, AToastWaitingOnAnEarlierHostIsNotShownOnTheNextOne)
{
    manager().showToast(0, QStringLiteral("Keeper"), QString());
    manager().showToast(0, QStringLiteral("Gone"), QString());
    const QPointer<ToastWidget> waiting = manager().liveToasts().last();
    waiting->onExpired();

    auto next = std::make_unique<QWidget>();
    next->resize(800, 600);
    manager().setHostWidget(next.get());
    manager().showToast(1, QStringLiteral("On the next host"), QString());
    ToastWidget* shown = manager().liveToasts().last();
    EXPECT_EQ(shown->parentWidget(), next.get());
    EXPECT_NE(shown, waiting.data());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(waiting.isNull()) << "the earlier host's waiting toast is let go";

    // A host deleted under its shown and waiting toasts leaves nothing behind to reuse.
    shown->onExpired();
    manager().showToast(0, QStringLiteral("Keeper too"), QString());
    next.reset();
    manager().setHostWidget(host.get());
    manager().showToast(2, QStringLiteral("Back"), QString());
    ASSERT_EQ(manager().liveToasts().size(), 2) << "the first keeper and the new toast";
    EXPECT_EQ(manager().liveToasts().last()->parentWidget(), host.get());
}

TEST_F(ToastManagerTest, SparesMadeAfterTheHostsFrameAreTheWidgetsOfTheFirstToasts)
{
    host->show();
    manager().prepareSpareToasts(ToastManager::kMaxToasts);
    EXPECT_TRUE(manager().waitingToasts().isEmpty()) << "nothing is built before the host's frame";
    paintHostNow();
    ASSERT_TRUE(QTest::qWaitFor([] { return manager().waitingToasts().size() == ToastManager::kMaxToasts; }, 2000));
    const QList<ToastWidget*> spares = manager().waitingToasts();
    for (ToastWidget* spare : spares) {
        EXPECT_EQ(spare->parentWidget(), host.get());
        EXPECT_TRUE(spare->isHidden());
        EXPECT_TRUE(spare->testAttribute(Qt::WA_WState_Polished)) << "polished ahead, not when it shows";
    }

    for (int i = 0; i < ToastManager::kMaxToasts; ++i)
        manager().showToast(i == 2 ? 3 : 1, QStringLiteral("Paper fill %1").arg(i), QStringLiteral("BUY 1 ES @ 5000.25"));
    const QList<ToastWidget*> live = manager().liveToasts();
    ASSERT_EQ(live.size(), ToastManager::kMaxToasts);
    EXPECT_EQ(host->findChildren<ToastWidget*>().size(), ToastManager::kMaxToasts) << "no widget built for them";
    for (int i = 0; i < live.size(); ++i) {
        EXPECT_TRUE(spares.contains(live[i])) << i;
        EXPECT_EQ(labelText(live[i], "title"), QStringLiteral("Paper fill %1").arg(i));
        EXPECT_EQ(live[i]->level(), i == 2 ? 3 : 1);
        EXPECT_EQ(live[i]->lifetimeMs(), ToastWidget::levelLifetimeMs(live[i]->level()));
    }
    EXPECT_TRUE(manager().waitingToasts().isEmpty());

    // Spares are waiting widgets like any other: the last toast leaving takes them all.
    for (ToastWidget* toast : live)
        toast->onExpired();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host->findChildren<ToastWidget*>().isEmpty());
}

// The hop to the GUI thread is what the thread-sanitised run checks.
using ToastManagerConcurrencyTest = ToastManagerTest;

TEST_F(ToastManagerConcurrencyTest, AToastFromAnotherThreadIsShownAndRecordedOnTheGuiThread)
{
    QThread* recordingThread = nullptr;
    manager().setRecorder([&](int, const QString&) { recordingThread = QThread::currentThread(); });
    std::unique_ptr<QThread> worker(QThread::create([] { ToastManager::instance().showToast(1, "Filled", "ES"); }));
    worker->start();
    ASSERT_TRUE(worker->wait(5000));

    EXPECT_TRUE(QTest::qWaitFor([&] { return recordingThread != nullptr; }, 2000));
    EXPECT_EQ(recordingThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(manager().liveToasts().size(), 1);
}

} // namespace
} // namespace veltrane
