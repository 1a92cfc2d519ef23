// The scenario's pieces that need no chart: the synthetic input as a widget receives it,
// and the cached chrome's check with its retry, its line and its pictures.
#include "charts/ChartPerfScenario.h"

#include "ChartOwnerFixture.h"

#include "charts/ChartPerfReport.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

// One input event as the widget got it. A field that the event's kind does not set keeps its
// default, so a wheel record has key 0 and no button.
struct PerfStepsSeen {
    QEvent::Type type = QEvent::None;
    QPointF at;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    int delta = 0;
    int key = 0;
};

class PerfStepsWidget : public QWidget {
public:
    std::vector<PerfStepsSeen> seen;

protected:
    // Mouse, wheel and key-press events are recorded here and reported as handled before QWidget
    // can dispatch them. Others, a key release included, go to the base class and leave no record,
    // so the count of four in the test covers this input alone.
    bool event(QEvent* e) override
    {
        PerfStepsSeen s;
        s.type = e->type();
        if (auto* mouse = dynamic_cast<QMouseEvent*>(e)) {
            s.at = mouse->position();
            s.button = mouse->button();
            s.buttons = mouse->buttons();
        } else if (auto* wheel = dynamic_cast<QWheelEvent*>(e)) {
            s.at = wheel->position();
            s.delta = wheel->angleDelta().y();
            s.modifiers = wheel->modifiers();
        } else if (auto* key = dynamic_cast<QKeyEvent*>(e); key != nullptr && e->type() == QEvent::KeyPress) {
            s.key = key->key();
        } else {
            return QWidget::event(e);
        }
        seen.push_back(s);
        return true;
    }
};

TEST(ChartPerfScenario, SendsTheTradersInputToTheWidget)
{
    // A QWidget can only be made once a QApplication exists, so this comes first.
    testing_support::chartTestApp();
    PerfStepsWidget widget;
    widget.resize(200, 100);
    ChartPerfScenario::sendMouse(widget, QEvent::MouseButtonPress, QPointF(30, 40), Qt::LeftButton, Qt::LeftButton);
    ChartPerfScenario::sendMouse(widget, QEvent::MouseMove, QPointF(33, 40), Qt::NoButton, Qt::LeftButton);
    ChartPerfScenario::sendWheel(widget, QPointF(50, 60), -120, Qt::ControlModifier);
    ChartPerfScenario::sendEscape(widget);
    ASSERT_EQ(widget.seen.size(), 4u);
    EXPECT_EQ(widget.seen[0].type, QEvent::MouseButtonPress);
    EXPECT_EQ(widget.seen[0].at, QPointF(30, 40));
    EXPECT_EQ(widget.seen[0].button, Qt::LeftButton);
    EXPECT_EQ(widget.seen[1].type, QEvent::MouseMove);
    EXPECT_EQ(widget.seen[1].buttons, Qt::MouseButtons(Qt::LeftButton)) << "a drag's moves hold the button";
    EXPECT_EQ(widget.seen[2].type, QEvent::Wheel);
    EXPECT_EQ(widget.seen[2].at, QPointF(50, 60));
    EXPECT_EQ(widget.seen[2].delta, -120);
    EXPECT_EQ(widget.seen[2].modifiers, Qt::KeyboardModifiers(Qt::ControlModifier));
    EXPECT_EQ(widget.seen[3].type, QEvent::KeyPress);
    EXPECT_EQ(widget.seen[3].key, int(Qt::Key_Escape));
}

// A chart whose whole blit differs from the clipped one `differs` times, and whose frames
// hit the chrome cache `hitsPerFrame` times each.
struct PerfStepsChrome {
    int differs = 0;
    uint64_t hitsPerFrame = 1;
    uint64_t hits = 0;
    bool whole = false;
    int drops = 0;

    // The callbacks capture this object by pointer, so it must outlive the probe.
    ChartPerfScenario::ChromeProbe probe()
    {
        ChartPerfScenario::ChromeProbe p;
        p.dropCache = [this] { ++drops; };
        // With hitsPerFrame at 0 the count never moves, which plays a chrome that is drawn without
        // its cache.
        p.refresh = [this] { hits += hitsPerFrame; };
        p.setWholeBlit = [this](bool on) { whole = on; };
        p.cacheHits = [this] { return hits; };
        p.grab = [this] {
            QImage image(8, 8, QImage::Format_RGB32);
            // The number of cache drops serves as the number of the try. With differs = 1, the
            // first try has drops = 1 and its whole grab is red against the white clipped one; the
            // second has drops = 2 and both are white. With differs = 0 the first try already
            // matches.
            const bool off = whole && drops <= differs;
            image.fill(off ? Qt::red : Qt::white);
            return image;
        };
        return p;
    }
};

// A file that cannot be opened gives an empty list, so a comparison with expected lines fails
// instead of crashing.
QStringList perfStepsLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(ChartPerfScenario, TheChromeCheckRetriesOnceAndReportsWhatItFound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ChartPerfReport report(dir.filePath(QStringLiteral("perf.txt")));

    PerfStepsChrome steady;
    EXPECT_TRUE(ChartPerfScenario::checkChrome(steady.probe(), report));
    EXPECT_EQ(steady.drops, 1) << "a first try that holds is the only one";
    EXPECT_FALSE(steady.whole) << "the clipped blit is back on";

    PerfStepsChrome late;
    late.differs = 1;
    EXPECT_TRUE(ChartPerfScenario::checkChrome(late.probe(), report)) << "the second try holds";
    EXPECT_EQ(late.drops, 2);
    // The first try differed, yet no picture is left behind, because the check as a whole passed.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("chromeclip_a.png"))));

    PerfStepsChrome uncached;
    uncached.hitsPerFrame = 0;
    EXPECT_FALSE(ChartPerfScenario::checkChrome(uncached.probe(), report)) << "the same picture, not from the cache";

    PerfStepsChrome broken;
    // Five is more than the number of tries, so both of them differ and the check has to give up.
    broken.differs = 5;
    EXPECT_FALSE(ChartPerfScenario::checkChrome(broken.probe(), report));
    EXPECT_EQ(broken.drops, 2) << "two tries at most";
    EXPECT_FALSE(broken.whole);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("chromeclip_a.png"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("chromeclip_b.png"))));

    // A check writes one line, not one per try, and the line tells how the last try went: the late
    // chart gives a single identical=1 although its first try differed. The order is that of the
    // four checks above, which share one report.
    EXPECT_EQ(perfStepsLines(report.target()),
              QStringList({QStringLiteral("VELTRANE_PERF chromeclip identical=1 hitpath=1"),
                           QStringLiteral("VELTRANE_PERF chromeclip identical=1 hitpath=1"),
                           QStringLiteral("VELTRANE_PERF chromeclip identical=1 hitpath=0"),
                           QStringLiteral("VELTRANE_PERF chromeclip identical=0 hitpath=1")}));
}

} // namespace
} // namespace veltrane
