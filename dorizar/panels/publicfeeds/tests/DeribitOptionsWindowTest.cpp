// The Deribit options panel against the stand-in over a real socket: what it asks for,
// how answers and failures reach its books and header, its tabs and what both views draw.
#include "panels/publicfeeds/DeribitOptionsWindow.h"

#include "ui/UiPalette.h"

#include "FaultModes.h"
#include "PublicFeedsTestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

using testing_support::jsonBodyReply;
using testing_support::paintOf;
using testing_support::PaintRecord;

// Texts run together: a line mixing scripts (γ) reaches the recorder as several items.
QString runTogether(const PaintRecord& record)
{
    QString all;
    for (const testing_support::PaintedText& item : record.texts)
        all += item.text;
    return all;
}

// Returns the first painted item that holds the part, or null when none does. The pointer leads
// into the record's own list, so it is good only while that record lives and is not assigned anew.
const testing_support::PaintedText* textContaining(const PaintRecord& record, const QString& part)
{
    for (const testing_support::PaintedText& item : record.texts) {
        if (item.text.contains(part))
            return &item;
    }
    return nullptr;
}

// BTC and ETH are both asked on this path and differ only in the currency query item, so a fault
// set here hits both books at once.
const QString kBookPath = QStringLiteral("/api/v2/public/get_book_summary_by_currency");

class DeribitOptionsWindowTest : public testing_support::DirectFeedFixture {
protected:
    // Tests that need a fault or a queued reply for the panel's first requests set it before
    // calling this.
    std::unique_ptr<DeribitOptionsWindow> makePanel()
    {
        auto panel = std::make_unique<DeribitOptionsWindow>(nullptr);
        panel->resize(480, 520);
        return panel;
    }

    // Runs the event loop until both books hold a term and returns false after 8 seconds. hasTerm
    // stays set through later failures, so once the books are filled this returns at once and
    // cannot tell whether a newer answer has come.
    static bool waitForTerms(DeribitOptionsWindow& panel)
    {
        return QTest::qWaitFor([&] { return panel.btcBook.hasTerm && panel.ethBook.hasTerm; }, 8000);
    }

    // Sends only the press, straight to the panel, so its state can be checked on the next line.
    // Positions are in the panel's own coordinates.
    static void click(DeribitOptionsWindow& panel, const QPoint& at)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), panel.mapToGlobal(QPointF(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&panel, &press);
    }
};

TEST_F(DeribitOptionsWindowTest, FetchesBothBooksFromTheFeedHostAndDrawsTheLadder)
{
    auto panel = makePanel();
    ASSERT_TRUE(waitForTerms(*panel));
    const QList<standin::HttpRequest> requests = backend->recorder().requests(kBookPath);
    // One request for each currency.
    ASSERT_EQ(requests.size(), 2);
    QStringList currencies;
    for (const standin::HttpRequest& request : requests) {
        EXPECT_EQ(request.queryItem(QStringLiteral("kind")), "option");
        EXPECT_EQ(request.header("User-Agent"), "veltrane-desktop");
        // The book is public data and is asked for without credentials.
        EXPECT_TRUE(request.header("Authorization").isEmpty());
        currencies << request.queryItem(QStringLiteral("currency"));
    }
    currencies.sort();
    EXPECT_EQ(currencies, (QStringList{"BTC", "ETH"}));
    EXPECT_EQ(panel->btcBook.ladder.status, LadderStatus::Ready);
    // The bound of 10000 only has to lie between the two forwards: BTC above and ETH below it
    // shows that each answer reached its own book.
    EXPECT_GT(panel->btcBook.frontForward, 10000.0);
    EXPECT_LT(panel->ethBook.frontForward, 10000.0);
    EXPECT_TRUE(panel->fetcher->staleNote(QStringLiteral("BTC"), 300000).isEmpty());

    const PaintRecord record = paintOf(*panel, panel->size());
    EXPECT_TRUE(record.has(QStringLiteral("DERIBIT CRYPTO OPTIONS")));
    EXPECT_TRUE(record.hasContaining(QStringLiteral("BTC LIVE")));
    EXPECT_TRUE(record.hasContaining(QStringLiteral("BTC FWD $")));
    EXPECT_TRUE(record.has(QStringLiteral("Strike")));
    EXPECT_TRUE(record.hasContaining(QStringLiteral("▸")));
    EXPECT_TRUE(record.has(QStringLiteral("I read this weaker than the index ladder.")));

    // The offscreen picture: the header band, and ink below the tabs.
    panel->show();
    const QImage image = panel->grab().toImage();
    EXPECT_EQ(image.pixelColor(4, 4), uiPalette().raisedBackground);
    // Every third pixel each way is sampled, from below the tabs to 40 pixels above the bottom. At
    // 480 by 520 that is 160 columns by 140 rows, 22400 samples, so more than 200 off the
    // background is a low floor that a blank body would still miss.
    int inked = 0;
    for (int y = 60; y < image.height() - 40; y += 3) {
        for (int x = 0; x < image.width(); x += 3)
            inked += image.pixelColor(x, y) != uiPalette().panelBackground ? 1 : 0;
    }
    EXPECT_GT(inked, 200);
}

TEST_F(DeribitOptionsWindowTest, BothFeedsFailingSayUnreachableAndOfflineAndKeepTheBooks)
{
    // Set before the panel exists, so that its first requests already fail and no book has ever
    // been filled.
    backend->setFault(kBookPath, standin::Fault{standin::Fault::Kind::Status, 503});
    auto panel = makePanel();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !panel->fetcher->tagStatus("BTC").lastError.isEmpty() && !panel->fetcher->tagStatus("ETH").lastError.isEmpty(); },
        8000));
    EXPECT_EQ(panel->fetcher->tagStatus("BTC").lastError, "HTTP 503");
    PaintRecord record = paintOf(*panel, panel->size());
    EXPECT_TRUE(record.hasContaining(QStringLiteral("Deribit unreachable from this machine")));
    const testing_support::PaintedText* status = record.find(QStringLiteral("BTC OFFLINE"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->pen, uiPalette().negative);
    // With no term in either book the view tabs are not drawn.
    EXPECT_FALSE(record.has(QStringLiteral("GAMMA")));

    // A good answer, then a failure: the book stays and the word turns STALE.
    backend->clearFaults();
    panel->refresh();
    ASSERT_TRUE(waitForTerms(*panel));
    // The term as it was after the good answer, held as a value of its own so that later changes
    // to the book do not reach it.
    const QList<AtmTermPoint> term = panel->btcBook.term;
    backend->setFault(kBookPath, standin::Fault{standin::Fault::Kind::Status, 500});
    panel->refresh();
    // hasTerm would not show the failure, because it stays true. What turns false is answered, and
    // both books are awaited since their replies come separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->btcBook.answered && !panel->ethBook.answered; }, 8000));
    EXPECT_EQ(panel->btcBook.term.size(), term.size());
    EXPECT_TRUE(panel->btcBook.hasTerm);
    record = paintOf(*panel, panel->size());
    // The earlier pointer led into the record that was just replaced, so the status is looked up
    // again before it is used.
    status = record.find(QStringLiteral("BTC STALE"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->pen, uiPalette().statusWarn);
}

TEST_F(DeribitOptionsWindowTest, AnEmptyResultIsAnErrorThatLeavesTheBookAsItWas)
{
    // One empty answer for each of the two currency requests.
    backend->queueReply(kBookPath, jsonBodyReply(R"({"result":[]})"));
    backend->queueReply(kBookPath, jsonBodyReply(R"({"result":[]})"));
    auto panel = makePanel();
    // An empty result still counts as an answer, so answered turns true. Waiting for hasTerm would
    // run into the timeout here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->btcBook.answered && panel->ethBook.answered; }, 8000));
    EXPECT_EQ(panel->fetcher->tagStatus("BTC").lastError, "empty result");
    EXPECT_EQ(panel->btcBook.ladder.status, LadderStatus::Awaiting);
    EXPECT_TRUE(paintOf(*panel, panel->size()).hasContaining(QStringLiteral("Deribit answered, but no live option book")));

    // Rows without a live expiry replace the ladder and record their own error.
    panel->parseBook(panel->btcBook, R"({"result":[{"instrument_name":"BTC-27JUN24-100-C","mark_iv":50,)"
                                     R"("open_interest":5,"underlying_price":100}]})");
    // The only contract expired on 27 June 2024, which leaves no expiry to build from. Unlike the
    // empty result above, this moves the ladder on from Awaiting.
    EXPECT_EQ(panel->fetcher->tagStatus("BTC").lastError, "no expiries in book");
    EXPECT_EQ(panel->btcBook.ladder.status, LadderStatus::NoLiveExpiry);
}

TEST_F(DeribitOptionsWindowTest, TabsChooseCurrencyAndViewAndTheGapChangesNothing)
{
    auto panel = makePanel();
    // Before any term there are no tabs to hit.
    paintOf(*panel, panel->size());
    click(*panel, QPoint(20, 33));
    EXPECT_FALSE(panel->showEth);
    ASSERT_TRUE(waitForTerms(*panel));
    // The tab rectangles are read only after a paint with both terms present; the paint before the
    // terms came had no tabs to lay out.
    paintOf(*panel, panel->size());
    ASSERT_FALSE(panel->ethTabRect.isNull());
    click(*panel, panel->ethTabRect.center());
    EXPECT_TRUE(panel->showEth);
    // Six pixels right of the ETH tab lies the gap before the view tabs. A press there must leave
    // both the currency and the view alone.
    click(*panel, QPoint(panel->ethTabRect.right() + 6, 33));
    EXPECT_TRUE(panel->showEth);
    EXPECT_EQ(panel->view, DeribitView::Gamma);
    click(*panel, panel->ivTermTabRect.center());
    EXPECT_EQ(panel->view, DeribitView::IvTerm);

    const PaintRecord record = paintOf(*panel, panel->size());
    EXPECT_TRUE(record.has(QStringLiteral("ETH at-the-money IV term structure")));
    EXPECT_TRUE(record.has(QStringLiteral("DTE")));
    EXPECT_TRUE(record.hasContaining(QStringLiteral("Deribit options · ATM IV in %")));
    // Both forward lines, BTC on top whichever is selected.
    const auto* btc = record.find(QStringLiteral("BTC FWD %1").arg(formatForwardDollars(panel->btcBook.frontForward)));
    const auto* eth = record.find(QStringLiteral("ETH FWD %1").arg(formatForwardDollars(panel->ethBook.frontForward)));
    ASSERT_NE(btc, nullptr);
    ASSERT_NE(eth, nullptr);
    EXPECT_LT(btc->at.y(), eth->at.y());
    EXPECT_TRUE(record.has(panel->ethBook.term.first().expiry));
}

TEST_F(DeribitOptionsWindowTest, GammaViewShowsTheStrongestStrikesHighestFirstWhenTruncated)
{
    auto panel = makePanel();
    // The book is filled by hand from here on, without waiting for the panel's own answers, so
    // that each figure drawn is known.
    DeribitBook& book = panel->btcBook;
    book.hasTerm = true;
    // Three days to expiry at 72.4 % volatility, with an open interest of 0 that the IV table
    // later shows as a dash.
    book.term = {AtmTermPoint{QStringLiteral("27JUN25"), 3, 72.4, 0.0}};
    book.frontAtmIv = 72.4;
    GammaLadder& ladder = book.ladder;
    ladder.status = LadderStatus::Ready;
    ladder.forward = 1005.0;
    for (int i = 0; i < 40; ++i) {
        // The sign alternates while the size grows: +10 at strike 1000, −20 at 1010, up to −400 at
        // 1390. The strongest strikes are therefore the highest ones, whatever their sign.
        const double net = (i % 2 ? -1.0 : 1.0) * (i + 1) * 10.0;
        ladder.rows.append(StrikeGamma{1000.0 + i * 10.0, net, std::max(net, 0.0), std::min(net, 0.0), 100.0});
        ladder.netTotal += net;
        ladder.maxAbsNet = std::max(ladder.maxAbsNet, std::abs(net));
    }
    // Replaces the rows' own sum of −200 with a value that shows the thousands format and the
    // negative colour.
    ladder.netTotal = -1234.5;
    // 12 rows: (H - (48 + 23) - 61) / 15 with H = height - 28.
    panel->resize(480, 28 + 48 + 23 + 61 + 12 * 15);
    PaintRecord record = paintOf(*panel, panel->size());
    // The height comes to 340, so H is 312 and (312 − 71 − 61) / 15 gives exactly 12.
    EXPECT_TRUE(record.hasContaining(QStringLiteral("showing 12 of 40 strikes")));
    EXPECT_TRUE(runTogether(record).contains(QStringLiteral("top strikes by |γ|")));
    EXPECT_TRUE(runTogether(record).contains(QStringLiteral("net γ −1.2K")));
    // The line is split around γ, so the run with the sign and digits is found by a part of its
    // text. The sign is the true minus character, not a hyphen.
    const auto* net = textContaining(record, QStringLiteral("−1.2"));
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->pen, uiPalette().negative);
    // The twelve largest |net| are strikes 1280..1390, drawn from the highest down.
    EXPECT_LT(record.indexOf(QStringLiteral("1390")), record.indexOf(QStringLiteral("▸1280")));
    // Strike 1270 has a size of 280, the thirteenth largest, and is the first one cut.
    EXPECT_FALSE(record.has(QStringLiteral("1270")));
    EXPECT_TRUE(record.has(QStringLiteral("▸1280")));  // nearest shown strike to the forward
    EXPECT_TRUE(record.has(QStringLiteral("—")));       // no majors or zero level set

    // Too short for any row.
    panel->resize(480, 300);
    // QWidget::resize is held to the minimum size, so that is lifted before the panel shrinks to
    // 174 pixels. This leaves 14 for the rows, one less than a row needs.
    panel->setMinimumSize(0, 0);
    panel->resize(480, 28 + 48 + 23 + 61 + 14);
    record = paintOf(*panel, panel->size());
    EXPECT_TRUE(record.hasContaining(QStringLiteral("showing 0 of 40 strikes")));
    EXPECT_TRUE(record.has(QStringLiteral("Panel too short for the ladder — make it taller")));
    EXPECT_FALSE(runTogether(record).contains(QStringLiteral("top strikes by")));

    // The IV view colours the front IV by its value.
    panel->resize(480, 520);
    panel->view = DeribitView::IvTerm;
    record = paintOf(*panel, panel->size());
    // The front figure is rounded to whole percent, while the table keeps one decimal, 72.4%.
    const auto* iv = record.find(QStringLiteral("IV 72%"));
    ASSERT_NE(iv, nullptr);
    EXPECT_EQ(iv->pen, uiPalette().negative);
    // The ETH book was left unfilled, so its forward reads as a dash.
    EXPECT_TRUE(record.has(QStringLiteral("ETH —")));
    const auto oi = record.after(QStringLiteral("72.4%"));
    ASSERT_TRUE(oi.has_value());
    EXPECT_EQ(oi->text, QStringLiteral("—"));
}

TEST(DeribitFormatsTest, CompactSignedAndForwardTexts)
{
    // Decimals fall as the size grows: 0.05 keeps two, 0.5 one and 35.4 none. −1234.5 becomes
    // −1.2K, and 2000 drops its zero decimal to read +2K. Zero takes the plus sign.
    struct Case {
        double value;
        const char* text;
    } signedCases[] = {{0.0, "+0.00"}, {0.05, "+0.05"}, {0.5, "+0.5"}, {35.4, "+35"}, {-1234.5, "−1.2K"}, {2000.0, "+2K"}};
    for (const Case& c : signedCases)
        EXPECT_EQ(formatSignedCompact(c.value), QString::fromUtf8(c.text)) << c.value;
    // A large forward is shown in whole dollars, one below a thousand with cents.
    EXPECT_EQ(formatForwardDollars(64210.4), "$64210");
    EXPECT_EQ(formatForwardDollars(999.456), "$999.46");
}

} // namespace
} // namespace veltrane
