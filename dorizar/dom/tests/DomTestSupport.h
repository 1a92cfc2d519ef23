// Ladder tests: one QApplication, a private home (settings in a temporary folder, the
// log open and readable), the depth clock pinned, books built from price/size lists and
// ladders made with history fetches off unless a test asks for them.
#pragma once

#include "dom/DomV2Window.h"
#include "journal/HistoricalTickFetcher.h"
#include "marketdata/DepthBook.h"
#include "marketdata/InstrumentCatalogue.h"
#include "services/SessionToken.h"
#include "services/SettingsBehind.h"

#include "IsolatedHomeFixture.h"

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace veltrane::testing_support {

inline QApplication& domTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "dorizar_dom_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the process is ending anyway.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// 2026-03-05 14:30:00 UTC, a Thursday.
inline constexpr int64_t kDomNowMs = 1772721000000;

// The ladder's symbol in the ingest tests.
inline const QString kEs = QStringLiteral("ES");

struct DomLevel {
    double price = 0;
    int size = 0;
};

// A book as the stream would send it; `seq` > 0 stamps it with a sequence number,
// else `timestampMs` > 0 with a time, else it carries no ordering key.
inline std::shared_ptr<const DepthBook> makeBook(const std::vector<DomLevel>& bids, const std::vector<DomLevel>& asks,
                                                 int64_t seq = 0, int64_t timestampMs = 0)
{
    const auto side = [](const std::vector<DomLevel>& levels) {
        QJsonArray array;
        for (const DomLevel& level : levels)
            array.append(QJsonObject{{QStringLiteral("price"), level.price}, {QStringLiteral("size"), level.size}});
        return array;
    };
    QJsonObject message{{QStringLiteral("bids"), side(bids)}, {QStringLiteral("asks"), side(asks)}};
    if (seq > 0)
        message.insert(QStringLiteral("seq"), double(seq));
    else if (timestampMs > 0)
        message.insert(QStringLiteral("timestamp"), double(timestampMs));
    return std::make_shared<const DepthBook>(parseDepthBook(message));
}

// `count` levels a side, one tick apart, around a touch of bestBid / bestBid + tick.
inline std::shared_ptr<const DepthBook> makeLadderBook(double bestBid, double tick, int count, int size, int64_t seq)
{
    std::vector<DomLevel> bids;
    std::vector<DomLevel> asks;
    for (int i = 0; i < count; ++i) {
        bids.push_back({bestBid - i * tick, size});
        asks.push_back({bestBid + (i + 1) * tick, size});
    }
    return makeBook(bids, asks, seq);
}

// Records every window asked for; the test answers with answer().
class FakeTickFetcher : public HistoricalTickFetcher {
public:
    struct Request {
        QString symbol;
        qint64 fromMs = 0;
        qint64 toMs = 0;
    };

    using HistoricalTickFetcher::HistoricalTickFetcher;

    void fetchWindow(const QString& symbol, qint64 fromMs, qint64 toMs) override
    {
        requests.push_back({symbol, fromMs, toMs});
    }
    void cancel() override { ++aborts; }

    // Answers the newest request with these ticks.
    void answer(const QList<HistoricalTick>& ticks, bool truncated = false)
    {
        const Request last = requests.back();
        emit windowReady(last.symbol, last.fromMs, last.toMs, ticks, truncated, false);
    }

    std::vector<Request> requests;
    int aborts = 0;
};

class ScopedSessionToken {
public:
    explicit ScopedSessionToken(const QString& token) : old_(sessionToken()) { setSessionToken(token); }
    ~ScopedSessionToken() { setSessionToken(old_); }
    ScopedSessionToken(const ScopedSessionToken&) = delete;
    ScopedSessionToken& operator=(const ScopedSessionToken&) = delete;

private:
    QString old_;
};

// Private settings and log, the depth clock pinned at kDomNowMs and put back afterwards.
class DomFixture : public IsolatedHomeFixture {
protected:
    DomFixture() { domTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        setDepthClockMs(kDomNowMs);
        InstrumentCatalogue::instance().forget();
    }
    void TearDown() override
    {
        setDepthClockMs(0);
        IsolatedHomeFixture::TearDown();
    }

    static void setNow(int64_t ms) { setDepthClockMs(ms); }

    // Through the settings writer, behind the changes on their way, and in the file on return.
    static void store(const QString& key, const QVariant& value)
    {
        writeSettingBehind(key, value);
        waitForSettingsBehind();
    }
    // What the settings file holds once every change on its way has landed.
    static QVariant stored(const QString& key)
    {
        waitForSettingsBehind();
        return testing_support::TestSettings().value(key);
    }

    // History fetches stay off unless asked for, so no test reaches for a backend.
    static std::unique_ptr<DomV2Window> makeWindow(bool historyFetch = false)
    {
        auto window = std::make_unique<DomV2Window>();
        window->setHistoryFetchEnabled(historyFetch);
        return window;
    }
};

// -- more helpers: each helper adds its own marked section below --

// -- working orders --
// One resting order of one contract on "ES", as the shell pushes it.
inline PaperOrder makeWorkingOrder(uint64_t id, bool buy, double price, bool child = false,
                                   const QString& kind = QStringLiteral("LMT"))
{
    PaperOrder o;
    o.id = id;
    o.symbol = QStringLiteral("ES");
    o.buy = buy;
    o.qty = 1;
    o.price = price;
    o.kind = kind;
    o.child = child;
    return o;
}
// (end of working orders)
// -- frame helpers --
// A surface of exactly width × height (the order bar sits below it).
inline void sizeLadderSurface(DomV2Window& window, int width, int height)
{
    window.setMinimumSize(0, 0);
    // The bar's rows depend on the width.
    window.resize(width, height);
    window.resize(width, height + window.parts().orderBar.heightAt(width));
    window.rebuildSurface();
}

// One frame drawn onto a fresh image of that size.
inline QImage renderLadder(DomV2Window& window, int width, int height)
{
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(1, 2, 3));
    QPainter painter(&image);
    window.renderScene(painter);
    painter.end();
    return image;
}

// A rebuilt surface's images come from a pool; a shown ladder paints its frame once they
// land, and that paint is waited for too, so that it does not come during a later count.
inline bool waitForSurfaceImages(DomV2Window& window)
{
    return QTest::qWaitFor(
        [&] {
            return !window.parts().surface.images.pending() && (!window.isVisible() || window.parts().surface.painted);
        },
        5000);
}

// A ladder with a 1200 x 900 surface, drawn a frame at a time.
class DomLadderFrameFixture : public DomFixture {
protected:
    static constexpr int kFrameWidth = 1200;
    static constexpr int kFrameHeight = 900;

    static std::unique_ptr<DomV2Window> ladder()
    {
        auto window = makeWindow();
        sizeLadderSurface(*window, kFrameWidth, kFrameHeight);
        return window;
    }
    static QImage frame(DomV2Window& window) { return renderLadder(window, kFrameWidth, kFrameHeight); }
};
// (end of frame helpers)
// (end of more helpers)

} // namespace veltrane::testing_support
