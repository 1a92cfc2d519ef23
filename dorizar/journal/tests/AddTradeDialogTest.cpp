/*
 * Checks the hand-entered trade dialog from typing to journal: a symbol sets the price steps, the
 * typed figures feed the preview line, and OK either writes fills to the TradeStore or shows a
 * refusal. The step table is tested directly. The dialog cases sit in AddTradeDialogChild, which
 * skips itself unless the process is an entry child, and AddTradeDialogTest starts a child for
 * each of their names, because the store is one instance per process and the cases count what is
 * in it. Closed trades reach the book through a writer, so cases that expect one call flushWrites
 * before reading it.
 */
#include "journal/AddTradeDialog.h"

#include "journal/TradeStore.h"
#include "ui/Translate.h"

#include "JournalEntryTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

using testing_support::inEntryChild;
using testing_support::runEntryChild;
using testing_support::startEntryChild;

// One row of the table: the text as typed, the price step expected for it and the decimals needed
// to show that step exactly. name becomes the suffix of the test's name, so it must be unique and
// free of spaces and punctuation.
struct ManualStepCase {
    const char* name;
    const char* symbol;
    double step;
    int decimals;
};

class ManualPriceStepTest : public ::testing::TestWithParam<ManualStepCase> {};

TEST_P(ManualPriceStepTest, StepAndDecimalsOfTheSymbol)
{
    const ManualStepCase& c = GetParam();
    EXPECT_DOUBLE_EQ(manualPriceStep(QString::fromLatin1(c.symbol)), c.step);
    // The decimals are derived from the step, not looked up by symbol: 1/64 is 0.015625 and needs
    // 6, 1/256 is 0.00390625 and needs 8. A spin box rounds to its decimals, so with fewer it
    // could not land on the tick.
    EXPECT_EQ(manualPriceDecimals(manualPriceStep(QString::fromLatin1(c.symbol))), c.decimals);
}

// Case and outer spaces don't matter, and a root matches bare (nq) or with month and year (NQZ5,
// ZNH6). ESPN and ESTC begin with ES yet step by a cent, so matching on the first letters alone
// would fail here. Empty text and plain stocks get 0.01.
INSTANTIATE_TEST_SUITE_P(
    Symbols, ManualPriceStepTest,
    ::testing::Values(ManualStepCase{"LowerCaseNq", "nq", 0.25, 2}, ManualStepCase{"NqContract", "NQZ5", 0.25, 2},
                      ManualStepCase{"MicroEsContract", " MESZ5 ", 0.25, 2},
                      ManualStepCase{"Yen", "6J", 0.0000005, 7}, ManualStepCase{"TwoYear", "ZT", 1.0 / 256, 8},
                      ManualStepCase{"TenYear", "ZNH6", 1.0 / 64, 6}, ManualStepCase{"Gas", "NG", 0.001, 3},
                      ManualStepCase{"Copper", "HG", 0.0005, 4}, ManualStepCase{"Stock", "AAPL", 0.01, 2},
                      ManualStepCase{"StockIsNotItsPrefix", "ESPN", 0.01, 2},
                      ManualStepCase{"StockNamedLikeARoot", "ESTC", 0.01, 2}, ManualStepCase{"Empty", "", 0.01, 2},
                      ManualStepCase{"Dow", "YM", 1.0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// The dialog itself, each case in a child process on a fresh journal.

class AddTradeDialogChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so outside a child neither store nor dialog is
        // created. TearDown still runs and deletes a null pointer, which does nothing.
        if (!inEntryChild())
            GTEST_SKIP() << "runs only as a child of AddTradeDialogTest";
        // Kept ahead of the store and the dialog, so that both are first used in a child that is
        // already set up.
        startEntryChild();
        store = &TradeStore::instance();
        dialog = new AddTradeDialog;
        // Makes acceptance observable: closing the dialog schedules its deletion, and the QPointer
        // turns null once that is carried out.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // A widget counts as visible only while its window is shown, so the checks on errorLabel
        // need the dialog up.
        dialog->show();
    }
    // Takes care of a dialog that was refused, or closed with its deletion still queued;
    // destroying it also drops the queued event.
    void TearDown() override { delete dialog.data(); }

    // LONG 1 ES from 5000 to 5010 with 4.50 fees; exit ten minutes after entry.
    void fillEsTrade()
    {
        // The symbol goes first, so the price boxes have its step and decimals before the values
        // arrive. Side, quantity, account, stop, target and the still-open tick are left as they
        // were; a case that reuses the dialog must reset those itself.
        dialog->symbolEdit->setText(QStringLiteral("ES"));
        dialog->entryPriceSpin->setValue(5000);
        dialog->exitPriceSpin->setValue(5010);
        dialog->feesSpin->setValue(4.5);
        const QDateTime entry(QDate(2026, 6, 10), QTime(14, 30));
        dialog->entryTimeEdit->setDateTime(entry);
        dialog->exitTimeEdit->setDateTime(entry.addSecs(600));
    }
    // Clicks the real button, so the dialog's own connections decide between accepting and
    // refusing, and the handler has run when click returns.
    void pressOk() { dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); }

    TradeStore* store = nullptr;
    QPointer<AddTradeDialog> dialog;
};

TEST_F(AddTradeDialogChild, PriceBoxesTakeTheStepOfTheTypedSymbol)
{
    // The preview needs a price as well as a symbol, so one is there before the symbol is typed.
    dialog->entryPriceSpin->setValue(18000);
    dialog->symbolEdit->setText(QStringLiteral("nq"));
    for (QDoubleSpinBox* box : {dialog->entryPriceSpin, dialog->exitPriceSpin, dialog->stopSpin, dialog->targetSpin}) {
        EXPECT_DOUBLE_EQ(box->singleStep(), 0.25);
        EXPECT_EQ(box->decimals(), 2);
    }
    // The symbol shows in upper case although nq was typed, and the dollars per point are those of
    // the contract. The stock AAPL further down counts $1 a point.
    EXPECT_TRUE(dialog->previewLabel->text().startsWith(QString::fromUtf8("<span style=\"color:#a0a5aa\">NQ ×$20/pt</span>")))
        << dialog->previewLabel->text().toStdString();
    // The boxes have to follow a change of symbol both ways: up to 7 decimals for 6J, then back to
    // 2 for AAPL.
    dialog->symbolEdit->setText(QStringLiteral("6J"));
    EXPECT_DOUBLE_EQ(dialog->stopSpin->singleStep(), 0.0000005);
    EXPECT_EQ(dialog->stopSpin->decimals(), 7);
    dialog->symbolEdit->setText(QStringLiteral("AAPL"));
    EXPECT_DOUBLE_EQ(dialog->targetSpin->singleStep(), 0.01);
    EXPECT_EQ(dialog->targetSpin->decimals(), 2);
    EXPECT_TRUE(dialog->previewLabel->text().startsWith(QString::fromUtf8("<span style=\"color:#a0a5aa\">AAPL ×$1/pt</span>")));
}

TEST_F(AddTradeDialogChild, PreviewShowsNetRiskAndR)
{
    EXPECT_EQ(dialog->previewLabel->text(),
              QString::fromUtf8("<span style=\"color:#707780\">enter a symbol and entry price…</span>"));
    fillEsTrade();
    // Ten points at $50 make $500, less 4.50 in fees $495.50. The stop lies 5 points below the
    // entry, so the risk is 5 × $50 = $250 and R is 495.5 / 250 = 1.982, shown as 1.98.
    dialog->stopSpin->setValue(4995);
    EXPECT_EQ(dialog->previewLabel->text(),
              QString::fromUtf8("<span style=\"color:#a0a5aa\">ES ×$50/pt</span> &nbsp;·&nbsp; net <span "
                                "style=\"color:#3b82f6\">+$495.50</span> &nbsp;·&nbsp; <span "
                                "style=\"color:#a0a5aa\">risk $250.00 · 1.98R</span>"));

    // What it paints: the net in the positive tone.
    const QImage shot = dialog->previewLabel->grab().toImage();
    // Glyph edges blend with the background, so the search asks for a single pixel of the exact
    // colour and stops at the first one found.
    bool positivePixel = false;
    for (int y = 0; y < shot.height() && !positivePixel; ++y) {
        for (int x = 0; x < shot.width() && !positivePixel; ++x)
            positivePixel = shot.pixelColor(x, y) == QColor(0x3b, 0x82, 0xf6);
    }
    EXPECT_TRUE(positivePixel);

    // Index 1 is the short side: the same ten points now lose $500 and the fees add to the loss,
    // which gives -$504.50.
    dialog->sideCombo->setCurrentIndex(1);
    EXPECT_TRUE(dialog->previewLabel->text().contains(QStringLiteral("<span style=\"color:#ef4444\">-$504.50</span>")));
    // A stop on the entry measures no R once there is an exit, and $0.00 while open.
    dialog->stopSpin->setValue(5000);
    EXPECT_FALSE(dialog->previewLabel->text().contains(QStringLiteral("risk")));
    // An open trade has no exit, so both exit boxes are disabled and the preview ends with the
    // note that R tracks live.
    dialog->stillOpenCheck->setChecked(true);
    EXPECT_FALSE(dialog->exitPriceSpin->isEnabled());
    EXPECT_FALSE(dialog->exitTimeEdit->isEnabled());
    EXPECT_TRUE(dialog->previewLabel->text().endsWith(
        QStringLiteral("<span style=\"color:#a0a5aa\">risk $0.00 (R tracks live)</span>")));
}

// The preview's spans are filled with the typed trade's figures, and a refusal comes after
// the dialog was shown; both read in the language shown.
TEST_F(AddTradeDialogChild, ThePreviewAndARefusalReadInTheLanguageShown)
{
    // Runs on every way out of the test, also when the ASSERT in the loop returns early.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    // closed is compared with the whole preview, open with its ending, refusal with the whole
    // error text. The amounts and the R figure keep one form in each language; just the words
    // around them change.
    const struct {
        const char* language;
        const char* closed;
        const char* open;
        const char* refusal;
    } cases[] = {
        {"de",
         "<span style=\"color:#a0a5aa\">ES ×$50/Pkt.</span> &nbsp;·&nbsp; netto <span style=\"color:#3b82f6\">+$495.50"
         "</span> &nbsp;·&nbsp; <span style=\"color:#a0a5aa\">Risiko $250.00 · 1.98R</span>",
         "<span style=\"color:#a0a5aa\">Risiko $250.00 (R läuft live mit)</span>", "Symbol ist erforderlich"},
        {"ja",
         "<span style=\"color:#a0a5aa\">ES ×$50/ポイント</span> &nbsp;·&nbsp; 純損益 <span style=\"color:#3b82f6\">"
         "+$495.50</span> &nbsp;·&nbsp; <span style=\"color:#a0a5aa\">リスク $250.00 · 1.98R</span>",
         "<span style=\"color:#a0a5aa\">リスク $250.00（R はリアルタイムで追跡）</span>", "銘柄は必須です"},
        {"ar",
         "<span style=\"color:#a0a5aa\">ES ×$50/نقطة</span> &nbsp;·&nbsp; الصافي <span style=\"color:#3b82f6\">"
         "+$495.50</span> &nbsp;·&nbsp; <span style=\"color:#a0a5aa\">المخاطرة $250.00 · 1.98R</span>",
         "<span style=\"color:#a0a5aa\">المخاطرة $250.00 (تُتابَع R مباشرةً)</span>", "الرمز مطلوب"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        // One dialog serves all three rounds, so the tick left by the round before has to go, or
        // the first comparison would meet the open form of the preview.
        dialog->stillOpenCheck->setChecked(false);
        fillEsTrade();
        dialog->stopSpin->setValue(4995);
        EXPECT_EQ(dialog->previewLabel->text(), QString::fromUtf8(c.closed));
        dialog->stillOpenCheck->setChecked(true);
        EXPECT_TRUE(dialog->previewLabel->text().endsWith(QString::fromUtf8(c.open)))
            << dialog->previewLabel->text().toStdString();
        // Blanks count as no symbol. This step ends the round because it takes away what the
        // preview is built from; fillEsTrade types ES again in the next one.
        dialog->symbolEdit->setText(QStringLiteral("  "));
        pressOk();
        ASSERT_FALSE(dialog.isNull());
        EXPECT_EQ(dialog->errorLabel->text(), QString::fromUtf8(c.refusal));
    }
}

TEST_F(AddTradeDialogChild, TypedTextsReachThePreviewEscaped)
{
    // With a trip already open under these names the preview prints the account too, so both typed
    // texts end up in it.
    store->recordFill(QStringLiteral("<I>"), QStringLiteral("BUY"), 1, 10.0, 0.0, QString(), 0.0,
                      QStringLiteral("<B>"), 1'781'101'800'000, QString(), QString(), 0, QString());
    dialog->symbolEdit->setText(QStringLiteral("<i>"));
    dialog->accountEdit->setText(QStringLiteral("<b>"));
    dialog->entryPriceSpin->setValue(10);
    const QString preview = dialog->previewLabel->text();
    // The label renders rich text, where an unescaped angle bracket would start markup instead of
    // showing as typed.
    EXPECT_TRUE(preview.contains(QString::fromUtf8("&lt;I&gt; ×$1/pt"))) << preview.toStdString();
    EXPECT_TRUE(preview.contains(QString::fromUtf8("⚠ an OPEN &lt;I&gt; trade exists on &lt;B&gt;")))
        << preview.toStdString();
    EXPECT_FALSE(preview.contains(QStringLiteral("<I>")));
}

TEST_F(AddTradeDialogChild, OkWritesOneClosedManualTradeWithItsPlan)
{
    // Listens before OK is pressed, so the count covers the whole write and must come to exactly
    // one.
    QSignalSpy closed(store, &TradeStore::tradeClosed);
    fillEsTrade();
    dialog->stopSpin->setValue(4995);
    // An account of blanks falls back to MANUAL, as the stored trade shows below.
    dialog->accountEdit->setText(QStringLiteral("  "));
    pressOk();
    // No event loop runs in the test, so the deletion queued by the close is delivered by hand;
    // until then the QPointer would not be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << "accepted and deleted";
    // Told once the writer has committed it.
    store->flushWrites();

    ASSERT_EQ(store->closedTrades().size(), 1);
    const JournalTrade& trade = store->closedTrades().first();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(trade.account, QStringLiteral("MANUAL"));
    EXPECT_EQ(trade.symbol, QStringLiteral("ES"));
    EXPECT_DOUBLE_EQ(trade.netPnl, 495.5);
    // The same division as in the preview, 495.5 / 250, but stored unrounded.
    EXPECT_NEAR(trade.rMultiple, 1.982, 1e-9);
    EXPECT_DOUBLE_EQ(trade.plannedStop, 4995.0);
    // A target that was never typed is stored as NaN, which no real price can be confused with.
    EXPECT_TRUE(std::isnan(trade.plannedTarget));
    ASSERT_EQ(trade.entryFills.size(), 1);
    ASSERT_EQ(trade.exitFills.size(), 1);
    EXPECT_EQ(trade.entryFills.first().qty, 1);
    // Fill quantities carry their direction: +1 for the buy, -1 for the sell that closes it.
    EXPECT_EQ(trade.exitFills.first().qty, -1);
    EXPECT_EQ(trade.exitFills.first().unixMs - trade.entryFills.first().unixMs, 600'000);
    EXPECT_TRUE(trade.entryFills.first().source.isEmpty());
    EXPECT_TRUE(store->openTrips().isEmpty());
}

// The bound is strict: an exit at the entry's own second passes, while one second earlier is the
// ExitBeforeEntry refusal in the next test.
TEST_F(AddTradeDialogChild, EqualEntryAndExitTimesAreAccepted)
{
    fillEsTrade();
    dialog->exitTimeEdit->setDateTime(dialog->entryTimeEdit->dateTime());
    pressOk();
    // In the book once the writer has committed it.
    store->flushWrites();
    EXPECT_EQ(store->closedTrades().size(), 1);
}

TEST_F(AddTradeDialogChild, EachRefusalShowsItsTextAndWritesNothing)
{
    struct Refusal {
        const char* name;
        // Takes the dialog as an argument, so the table's lambdas need no capture. Each breaks one
        // field of an otherwise valid trade, which ties the message to that field.
        std::function<void(AddTradeDialog&)> edit;
        const char* message;
    };
    const Refusal refusals[] = {
        {"NoSymbol", [](AddTradeDialog& d) { d.symbolEdit->setText(QStringLiteral("  ")); }, "symbol is required"},
        {"NoEntry", [](AddTradeDialog& d) { d.entryPriceSpin->setValue(0); }, "entry price must be > 0"},
        {"NoExit", [](AddTradeDialog& d) { d.exitPriceSpin->setValue(0); },
         "exit price must be > 0 (or tick \"still open\")"},
        {"ExitBeforeEntry",
         [](AddTradeDialog& d) { d.exitTimeEdit->setDateTime(d.entryTimeEdit->dateTime().addSecs(-1)); },
         "exit time is before entry time"},
        {"ImportAccount", [](AddTradeDialog& d) { d.accountEdit->setText(QStringLiteral(" Import ")); },
         "account IMPORT is reserved for the CSV importer — pick another label (e.g. MANUAL)"},
        {"ImportLowerCase", [](AddTradeDialog& d) { d.accountEdit->setText(QStringLiteral("import")); },
         "account IMPORT is reserved for the CSV importer — pick another label (e.g. MANUAL)"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        // Repairs what the round before broke, except the account, which fillEsTrade doesn't touch
        // and the next line restores.
        fillEsTrade();
        dialog->accountEdit->setText(QStringLiteral("MANUAL"));
        r.edit(*dialog);
        pressOk();
        ASSERT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->errorLabel->isVisible());
        EXPECT_EQ(dialog->errorLabel->text(), QString::fromUtf8(r.message));
        EXPECT_TRUE(store->closedTrades().isEmpty());
        EXPECT_TRUE(store->openTrips().isEmpty());
        // The value has to differ, since a spin box reports no change when set to what it already
        // holds. The quantity thus grows by 1 each round, which disturbs nothing because no round
        // writes a trade.
        dialog->qtySpin->setValue(dialog->qtySpin->value() + 1);
        EXPECT_FALSE(dialog->errorLabel->isVisible()) << "the next edit hides the message";
    }
}

TEST_F(AddTradeDialogChild, ATradeTheJournalRefusesLeavesNoPlanAndKeepsTheDialogOpen)
{
    fillEsTrade();
    dialog->stopSpin->setValue(4995);
    dialog->targetSpin->setValue(5020);
    // Makes the store turn the fills down after the dialog's own checks have passed. It is
    // switched off again right after OK, as the recordFill further down must succeed.
    store->setRefuseFillsForTests(true);
    pressOk();
    store->setRefuseFillsForTests(false);
    // Delivers any queued deletion first, so a dialog that had closed would be gone and the null
    // check would catch it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(dialog->errorLabel->isVisible());
    EXPECT_EQ(dialog->errorLabel->text(), QString::fromUtf8("The journal refused this trade — nothing was saved"));
    EXPECT_TRUE(store->closedTrades().isEmpty());
    EXPECT_TRUE(store->openTrips().isEmpty());

    // The next fill of the key opens a trip of its own: no plan of the refused trade waits for it.
    ASSERT_TRUE(store->recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5001.0, 0.0, QString(), 0.0,
                                  QStringLiteral("MANUAL"), 1'781'101'000'000, QString(), QString(), 0, QString()));
    const TradeStore::OpenTrip* trip = store->openTrip(TradeStore::tripKey(QStringLiteral("MANUAL"),
                                                                           QStringLiteral("ES"), QString()));
    ASSERT_NE(trip, nullptr);
    EXPECT_TRUE(std::isnan(trip->trade.plannedStop));
    EXPECT_TRUE(std::isnan(trip->trade.plannedTarget));
}

TEST_F(AddTradeDialogChild, StillOpenWritesThePlanAndTheEntryWithTheWholeFee)
{
    fillEsTrade();
    dialog->stillOpenCheck->setChecked(true);
    dialog->stopSpin->setValue(4990);
    dialog->targetSpin->setValue(5020);
    pressOk();
    EXPECT_TRUE(store->closedTrades().isEmpty());
    // Read without a flush: the open trip is expected in the store as soon as OK returns.
    const TradeStore::OpenTrip* trip = store->openTrip(TradeStore::tripKey(QStringLiteral("MANUAL"),
                                                                           QStringLiteral("ES"), QString()));
    ASSERT_NE(trip, nullptr);
    ASSERT_EQ(trip->trade.entryFills.size(), 1);
    EXPECT_TRUE(trip->trade.exitFills.isEmpty());
    // There is no exit fill to carry a share, so the typed 4.50 rests on the entry alone.
    EXPECT_DOUBLE_EQ(trip->trade.entryFills.first().fee, 4.5);
    EXPECT_DOUBLE_EQ(trip->trade.plannedStop, 4990.0);
    EXPECT_DOUBLE_EQ(trip->trade.plannedTarget, 5020.0);
}

TEST_F(AddTradeDialogChild, AnOpenTradeOnTheKeyIsAnnouncedAndTakesTheFills)
{
    store->recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 4990.0, 0.0, QString(), 0.0,
                      QStringLiteral("MANUAL"), 1'781'101'000'000, QString(), QString(), 0, QString());
    fillEsTrade();
    // No account was typed, so the text shows that the untouched dialog already stands for MANUAL,
    // the account of the fill above.
    EXPECT_TRUE(dialog->previewLabel->text().endsWith(QString::fromUtf8(
        "<span style=\"color:#ff6b35\">⚠ an OPEN ES trade exists on MANUAL — these fills merge into it</span>")))
        << dialog->previewLabel->text().toStdString();
    // A trip is keyed by account and symbol, with a third part left empty here. Another account is
    // another key, so the warning goes; manual in lower case leads back to the first key, as the
    // position below proves.
    dialog->accountEdit->setText(QStringLiteral("OTHER"));
    EXPECT_FALSE(dialog->previewLabel->text().contains(QStringLiteral("OPEN")));
    dialog->accountEdit->setText(QStringLiteral("manual"));
    pressOk();
    // The entry scales the open trip to 2; the exit takes 1 of it off.
    const TradeStore::OpenTrip* trip = store->openTrip(TradeStore::tripKey(QStringLiteral("MANUAL"),
                                                                           QStringLiteral("ES"), QString()));
    ASSERT_NE(trip, nullptr);
    // 1 held + 1 bought - 1 sold = 1, so the trip stays open and keeps both entries, at 4990 and
    // 5000.
    EXPECT_EQ(trip->posQty, 1);
    EXPECT_EQ(trip->trade.entryFills.size(), 2);
}

// ---------------------------------------------------------------------------------------

// Every case of the child suite, each in a child of its own on a fresh journal.
class AddTradeDialogTest : public ::testing::TestWithParam<std::string> {};

// Hands the case name to a child process, the one place where the fixture's SetUp doesn't skip.
TEST_P(AddTradeDialogTest, InAFreshJournal)
{
    runEntryChild("AddTradeDialogChild", GetParam());
}

// The child suite's case names serve as parameter and as suffix, so a failure is listed under the
// case that caused it.
INSTANTIATE_TEST_SUITE_P(Cases, AddTradeDialogTest,
                         ::testing::ValuesIn(testing_support::childTestNames("AddTradeDialogChild")),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace veltrane
