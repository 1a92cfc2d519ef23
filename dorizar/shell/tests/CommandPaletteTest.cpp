#include "shell/CommandPalette.h"

#include "marketdata/SymbolBus.h"
#include "shell/CommandFrecency.h"
#include "shell/CommandRegistry.h"
#include "ui/Translate.h"
#include "ui/PaintedTexts.h"
#include "ui/UiPalette.h"

#include "ShellTestApp.h"
#include "TemporaryCommands.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QLayout>
#include <QListWidget>
#include <QScreen>
#include <QSettings>
#include <QScopeGuard>
#include <QTest>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

class CommandPaletteTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        frecencyStore().clear();
        owner = std::make_unique<QWidget>();
        owner->resize(900, 600);
        owner->show();
        palette = new CommandPalette(&bus, owner.get());
        commands.add(QStringLiteral("view.panel.watchlist"), QStringLiteral("View: Toggle Watchlist"),
                     QStringLiteral("View"), QStringLiteral("Ctrl+Shift+W"), [this] { ++watchlistRuns; });
        commands.add(QStringLiteral("aaa.probe"), QStringLiteral("AAA: Probe"), QStringLiteral("AAA"), {},
                     [this] { ++probeRuns; });
    }

    void TearDown() override
    {
        owner.reset();
        frecencyStore().clear();
        ShellFixture::TearDown();
    }

    void open()
    {
        palette->popup();
        // Shown with the search field focused is what the palette promises; whether the
        // platform reports the popup exposed depends on windows earlier tests left behind.
        ASSERT_TRUE(palette->isVisible());
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == palette->searchField(); }, 5000));
    }

    void type(const QString& text) { QTest::keyClicks(palette->searchField(), text); }
    void press(Qt::Key key) { QTest::keyClick(palette->searchField(), key); }

    QListWidget* list() const { return palette->resultList(); }
    QListWidgetItem* current() const { return list()->currentItem(); }
    QStringList rowTexts() const
    {
        QStringList texts;
        for (int i = 0; i < list()->count(); ++i)
            texts << list()->item(i)->text();
        return texts;
    }
    QStringList commandIds() const
    {
        QStringList ids;
        for (int i = 0; i < list()->count(); ++i) {
            if (list()->item(i)->flags() != Qt::NoItemFlags)
                ids << list()->item(i)->data(PaletteIdRole).toString();
        }
        return ids;
    }

    SymbolBus bus;
    std::unique_ptr<QWidget> owner;
    CommandPalette* palette = nullptr;
    testing_support::TemporaryCommands commands;
    int watchlistRuns = 0;
    int probeRuns = 0;
};

TEST_F(CommandPaletteTest, OpensOnAHeaderSoReturnWaitsUntilTheUserMovesDown)
{
    palette->searchField()->setText(QStringLiteral("left over"));
    open();
    EXPECT_TRUE(palette->searchField()->text().isEmpty());
    const QRect area = palette->screen()->availableGeometry();
    EXPECT_EQ(palette->x(), area.x() + (area.width() - palette->width()) / 2);
    EXPECT_EQ(palette->y(), area.top() + CommandPalette::kTopOffset);

    ASSERT_GT(list()->count(), 2);
    EXPECT_EQ(list()->currentRow(), 0);
    EXPECT_EQ(current()->flags(), Qt::NoItemFlags) << "no recent uses: the first category header";
    EXPECT_EQ(current()->text(), QStringLiteral("AAA"));
    EXPECT_FALSE(current()->data(PaletteKindRole).isValid());
    press(Qt::Key_Return);
    EXPECT_TRUE(palette->isVisible());
    EXPECT_EQ(probeRuns, 0);

    press(Qt::Key_Up);
    EXPECT_EQ(list()->currentRow(), 0) << "nothing selectable above: no wrap";
    press(Qt::Key_Down);
    EXPECT_EQ(current()->data(PaletteIdRole).toString(), QStringLiteral("aaa.probe"));
    press(Qt::Key_Return);
    EXPECT_EQ(probeRuns, 1);
    EXPECT_FALSE(palette->isVisible());
    EXPECT_EQ(palette->result(), QDialog::Accepted);
}

TEST_F(CommandPaletteTest, TheFirstCharacterChoosesTheMode)
{
    open();
    const QStringList browse = rowTexts();
    type(QStringLiteral(">"));
    EXPECT_EQ(rowTexts(), browse) << "\">\" alone browses like an empty query";

    palette->searchField()->setText(QStringLiteral("#"));
    const QStringList panels = commandIds();
    ASSERT_FALSE(panels.isEmpty());
    for (const QString& id : panels)
        EXPECT_TRUE(id.startsWith(QStringLiteral("view.panel."))) << id.toStdString();

    struct Case {
        const char* query;
        int rows;          // headers included
        const char* first; // text of the first symbol row, if any
    };
    const std::vector<Case> cases{
        {"@", 1 + 40, "10Y"},
        {"@ es", 0, "ES"},
        {"@qzxj", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        palette->searchField()->setText(QString::fromUtf8(c.query));
        ASSERT_GE(list()->count(), 1);
        EXPECT_EQ(list()->item(0)->text(), QStringLiteral("SYMBOLS"));
        EXPECT_EQ(list()->item(0)->flags(), Qt::NoItemFlags);
        if (c.rows > 0) {
            EXPECT_EQ(list()->count(), c.rows);
        }
        if (c.first) {
            ASSERT_NE(current(), nullptr);
            EXPECT_EQ(list()->currentRow(), 1);
            EXPECT_EQ(current()->text(), QString::fromUtf8(c.first));
            EXPECT_EQ(current()->data(PaletteKindRole).toInt(), int(PaletteSymbolRow));
            EXPECT_EQ(current()->data(PaletteSymbolRole).toString(), QString::fromUtf8(c.first));
        } else {
            EXPECT_EQ(list()->count(), 1) << "the header stays when nothing matches";
            EXPECT_EQ(current(), nullptr);
        }
    }
}

TEST_F(CommandPaletteTest, RecentComesFirstAndIsListedAgainUnderItsCategory)
{
    frecencyStore().insert(QStringLiteral("view.panel.watchlist"), {2, QDateTime::currentMSecsSinceEpoch()});
    open();
    EXPECT_EQ(list()->item(0)->text(), QStringLiteral("RECENT"));
    EXPECT_EQ(list()->item(1)->data(PaletteIdRole).toString(), QStringLiteral("view.panel.watchlist"));
    EXPECT_EQ(commandIds().count(QStringLiteral("view.panel.watchlist")), 2);
    palette->searchField()->setText(QStringLiteral("#"));
    EXPECT_EQ(list()->item(0)->text(), QStringLiteral("RECENT"));
}

TEST_F(CommandPaletteTest, RowsShowTheShortcutInForceAndSearchRowsCarryTheirMatchedLetters)
{
    struct Case {
        const char* name;
        std::optional<QString> override; // nullopt: none stored
        const char* text;
    };
    const std::vector<Case> cases{
        {"default", std::nullopt, "View: Toggle Watchlist   (Ctrl+Shift+W)"},
        {"override", QStringLiteral("F6"), "View: Toggle Watchlist   (F6)"},
        {"empty override unbinds", QString(), "View: Toggle Watchlist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings settings;
        settings.remove(QStringLiteral("hotkeys"));
        if (c.override)
            settings.setValue(QStringLiteral("hotkeys/view.panel.watchlist"), *c.override);
        settings.sync();
        open();
        type(QStringLiteral("watch"));
        ASSERT_NE(current(), nullptr);
        EXPECT_EQ(current()->data(PaletteIdRole).toString(), QStringLiteral("view.panel.watchlist"));
        EXPECT_EQ(current()->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(current()->data(PaletteMatchPositionsRole).value<QList<int>>(), (QList<int>{13, 14, 15, 16, 17}));
        palette->reject();
    }

    palette->searchField()->clear();
    for (int i = 0; i < list()->count(); ++i)
        EXPECT_FALSE(list()->item(i)->data(PaletteMatchPositionsRole).isValid()) << "browse rows are plain";
}

TEST_F(CommandPaletteTest, SelectionStopsAtEitherEndOfTheSearchResults)
{
    commands.add(QStringLiteral("aaa.watchProbe"), QStringLiteral("AAA: Watch Probe"), QStringLiteral("AAA"));
    open();
    type(QStringLiteral("watch"));
    const int last = list()->count() - 1;
    ASSERT_GE(last, 1);
    EXPECT_EQ(list()->currentRow(), 0);
    press(Qt::Key_Up);
    EXPECT_EQ(list()->currentRow(), 0);
    for (int i = 0; i < last + 3; ++i)
        press(Qt::Key_Down);
    EXPECT_EQ(list()->currentRow(), last);
    palette->moveSelection(-1);
    EXPECT_EQ(list()->currentRow(), last - 1);
}

TEST_F(CommandPaletteTest, ASymbolRowSetsTheActiveSymbolAndCloses)
{
    open();
    type(QStringLiteral("@nq"));
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->text(), QStringLiteral("NQ"));
    press(Qt::Key_Return);
    EXPECT_EQ(bus.symbol(), QStringLiteral("NQ"));
    EXPECT_FALSE(palette->isVisible());

    // Without a bus the row still closes the palette and changes nothing.
    CommandPalette busless(nullptr, owner.get());
    busless.popup();
    busless.searchField()->setText(QStringLiteral("@gold"));
    ASSERT_NE(busless.resultList()->currentItem(), nullptr);
    EXPECT_EQ(busless.resultList()->currentItem()->text(), QStringLiteral("GC"));
    busless.onItemActivated();
    EXPECT_FALSE(busless.isVisible());
    EXPECT_EQ(bus.symbol(), QStringLiteral("NQ"));
}

TEST_F(CommandPaletteTest, EscapeClosesWithoutRunningAndAVanishedCommandStillCloses)
{
    open();
    type(QStringLiteral("probe"));
    press(Qt::Key_Escape);
    EXPECT_FALSE(palette->isVisible());
    EXPECT_EQ(palette->result(), QDialog::Rejected);
    EXPECT_EQ(probeRuns, 0);

    open();
    type(QStringLiteral("probe"));
    ASSERT_EQ(current()->data(PaletteIdRole).toString(), QStringLiteral("aaa.probe"));
    CommandRegistry::instance()->unregisterCommand(QStringLiteral("aaa.probe"));
    press(Qt::Key_Enter);
    EXPECT_FALSE(palette->isVisible());
    EXPECT_EQ(probeRuns, 0);
}

// Matched letters are drawn in the accent colour on rows that are not selected.
// The search field's hint is read whole in the longest language: the palette widens for it.
TEST_F(CommandPaletteTest, TheHintFitsTheSearchFieldInEveryLanguage)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    for (const char* language : {"en", "fr", "de", "ar"}) {
        SCOPED_TRACE(language);
        setLanguage(QString::fromLatin1(language));
        open();
        const QString hint = translate(QStringLiteral("Search commands  —  > commands  # panels  @ symbols  —  Enter / Esc"));
        palette->layout()->activate();
        QLineEdit* field = palette->searchField();
        // Up to the screen's width less a margin (the test screen is 800 pixels wide).
        const int needed = QFontMetrics(field->font()).horizontalAdvance(hint) + 16;
        const int room = palette->screen()->availableGeometry().width() - 40 - 16;
        EXPECT_GE(field->width(), std::min(needed, room)) << hint.toStdString();
        palette->hide();
    }
}

TEST_F(CommandPaletteTest, MatchedLettersPaintInTheAccentColour)
{
    commands.add(QStringLiteral("aaa.watchProbe"), QStringLiteral("AAA: Watch Probe"), QStringLiteral("AAA"));
    open();
    palette->resize(CommandPalette::kWidth, CommandPalette::kMaxHeight);
    const auto accentPixelsInRow = [this](int row) {
        const QRect rect = list()->visualItemRect(list()->item(row));
        const QImage image = list()->viewport()->grab(rect).toImage();
        const QColor accent = uiPalette().accent;
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (std::abs(pixel.red() - accent.red()) < 40 && std::abs(pixel.green() - accent.green()) < 40 &&
                    std::abs(pixel.blue() - accent.blue()) < 40)
                    ++count;
            }
        }
        return count;
    };
    type(QStringLiteral("watch"));
    ASSERT_GE(list()->count(), 2);
    int unselected = 1;
    ASSERT_TRUE(list()->item(unselected)->data(PaletteMatchPositionsRole).isValid());
    EXPECT_GT(accentPixelsInRow(unselected), 10);

    palette->searchField()->clear();
    int plainRow = -1;
    for (int i = 0; i < list()->count() && plainRow < 0; ++i) {
        if (list()->item(i)->flags() != Qt::NoItemFlags && i != list()->currentRow())
            plainRow = i;
    }
    ASSERT_GE(plainRow, 0);
    EXPECT_EQ(accentPixelsInRow(plainRow), 0);
}

// A searched row is drawn from a text layout with its matched letters marked: an Arabic
// title there runs right to left from the row's left edge, its Latin word at its left end,
// its figure whole and the matched letters still the ones marked.
TEST_F(CommandPaletteTest, AnArabicTitleOfASearchedRowReadsRightToLeftFromItsLeftEdge)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    setLanguage(QStringLiteral("ar"));
    commands.add(QStringLiteral("aaa.vixBoard"), QStringLiteral("فتح لوحة +4.00% VIX"), QStringLiteral("AAA"));
    open();
    palette->resize(CommandPalette::kWidth, CommandPalette::kMaxHeight);
    type(QStringLiteral("vix"));
    ASSERT_TRUE(rowTexts().join(u'\n').contains(QStringLiteral("VIX")));
    QWidget* viewport = list()->viewport();
    TextPlacingDevice device(viewport->size());
    viewport->render(&device);
    std::vector<QRectF> latin;
    std::vector<QRectF> arabic;
    for (const PlacedText& placed : device.placed()) {
        if (placed.text.contains(QStringLiteral("VIX")))
            latin.push_back(placed.rect);
        if (placed.text.contains(QStringLiteral("لوحة")))
            arabic.push_back(placed.rect);
    }
    ASSERT_FALSE(latin.empty());
    ASSERT_FALSE(arabic.empty());
    EXPECT_TRUE(std::any_of(device.placed().begin(), device.placed().end(),
                            [](const PlacedText& placed) { return placed.text == QStringLiteral("+4.00%"); }));
    for (const QRectF& word : arabic) {
        EXPECT_LE(word.right(), viewport->width());
        for (const QRectF& mark : latin)
            EXPECT_LT(mark.left(), word.left());
    }
}

TEST(PaletteDisplayTitle, EnglishTitlesAreShownAsRegistered)
{
    testing_support::shellTestApp();
    for (const char* title : {"View: Toggle Watchlist", "Workspace: Apply Template (Scalper/Swing/Options/Macro)",
                              "No category", ": Leading separator", "App: Toggle "})
        EXPECT_EQ(paletteDisplayTitle(QString::fromUtf8(title)), QString::fromUtf8(title));
}

} // namespace
} // namespace veltrane
