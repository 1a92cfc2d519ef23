#include "ui/ToastManager.h"

#include "StyleTestSupport.h"

#include <QFrame>
#include <QLabel>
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

class ToastManagerTest : public ::testing::Test {
protected:
    ToastManagerTest() { test::styleTestApp(); }

    void SetUp() override
    {
        host = std::make_unique<QWidget>();
        host->resize(800, 600);
        manager().setHostWidget(host.get());
        manager().setLifetimeMs(ToastManager::kDefaultLifetimeMs);
        manager().setRecorder([this](int level, const QString& text) { recorded.push_back({level, text}); });
    }

    void TearDown() override
    {
        manager().setRecorder({});
        manager().setHostWidget(nullptr);
        host.reset();
    }

    static ToastManager& manager() { return ToastManager::instance(); }

    static QString labelText(QFrame* toast, const char* name)
    {
        auto* label = toast->findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QString();
    }

    std::unique_ptr<QWidget> host;
    std::vector<Recorded> recorded;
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
    manager().setLifetimeMs(150);
    manager().showToast(2, QStringLiteral("Deck"), QStringLiteral("✗ trade.buy — no gate"));
    manager().showToast(0, QStringLiteral("Second"), QString());

    const QList<QFrame*> toasts = manager().liveToasts();
    ASSERT_EQ(toasts.size(), 2);
    EXPECT_EQ(toasts[0]->parentWidget(), host.get());
    EXPECT_TRUE(toasts[0]->isVisibleTo(host.get()));
    EXPECT_EQ(labelText(toasts[0], "toastTitle"), QStringLiteral("Deck"));
    EXPECT_EQ(labelText(toasts[0], "toastBody"), QStringLiteral("✗ trade.buy — no gate"));
    EXPECT_EQ(toasts[1]->findChild<QLabel*>(QStringLiteral("toastBody")), nullptr) << "an empty body shows no line";
    EXPECT_LT(toasts[0]->geometry().bottom(), toasts[1]->geometry().top()) << "the older toast sits above";
    EXPECT_LE(toasts[1]->geometry().bottom(), host->height());
    EXPECT_LE(toasts[1]->geometry().right(), host->width());

    EXPECT_TRUE(QTest::qWaitFor([] { return manager().liveToasts().isEmpty(); }, 2000));
    EXPECT_TRUE(host->findChildren<QFrame*>(QStringLiteral("toast")).isEmpty());
}

TEST_F(ToastManagerTest, WithoutAHostNothingIsShownButTheToastIsStillRecorded)
{
    host.reset();
    manager().showToast(3, QStringLiteral("Host gone"), QString());
    EXPECT_TRUE(manager().liveToasts().isEmpty());
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].text, QStringLiteral("Host gone"));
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
