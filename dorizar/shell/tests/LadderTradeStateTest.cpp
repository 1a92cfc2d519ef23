/*
 * Opens a ladder in five ways, in a fresh shell each time, and checks that its header and order
 * bar stay readable when it is squeezed to its minimum size. A table pairs each way of opening
 * with whether a click in that ladder trades. The loop docks a second ladder, loads a position and
 * a working order, arms the ladder, shrinks it and paints it into an image. The chip rectangles
 * are read from the header after that paint, so the order of those steps matters.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellTradeDockState.h"

#include "dom/DomFrameLayout.h"
#include "dom/DomV2Window.h"
#include "marketdata/SymbolBus.h"
#include "paper/PaperOrder.h"
#include "paper/PaperPosition.h"
#include "replay/GameFilmWindow.h"

#include "ShellTestSupport.h"

#include <DockWidget.h>

#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using LadderTradeStateTest = testing_support::SkippedStartupShellFixture;

// Every kind of ladder the terminal makes, each by the road the shell takes to it: its own
// dock, another ladder, a Minimal DOM, and the film window's ladder in review and in a drill.
struct LadderKind {
    const char* name;
    std::function<DomV2Window*(MainShellWindow&)> open;
    // Expected value of zorevavEnabled(). It also picks ARMED or SAFE as the arm chip's text and
    // decides whether the order bar is measured.
    bool trades;
};

// Null when the dock is null or holds some other widget, so a failed opening shows up as the
// ASSERT_NE in the loop and not as a crash.
DomV2Window* ladderOf(ads::CDockWidget* dock)
{
    return dock ? qobject_cast<DomV2Window*>(dock->widget()) : nullptr;
}

// Whatever the ladder is, wherever it stands: at its least size, with a position open, a working
// order and another ladder docked beside it, its header draws whether a click trades, the trade
// mode and the quantity, and its order bar's buttons show whole.
TEST_F(LadderTradeStateTest, EveryLadderKindSaysWhetherAClickTradesAtItsLeastSize)
{
    const LadderKind kinds[] = {
        {"the main ladder", [](MainShellWindow& s) { return ladderOf(s.createDomV2Dock()); }, true},
        {"another ladder", [](MainShellWindow& s) { return ladderOf(s.openExtraDomV2(false)); }, true},
        {"a Minimal DOM", [](MainShellWindow& s) { return ladderOf(s.openExtraDomV2(true)); }, false},
        {"the replay's ladder",
         [](MainShellWindow& s) {
             return s.ensureGameFilmDock(QStringLiteral("BTC-PERP"), false, QStringLiteral("Game Film"), false, 0)
                 ->ladder();
         },
         false},
        {"the drill's ladder",
         [](MainShellWindow& s) {
             return s.ensureGameFilmDock(QStringLiteral("BTC-PERP"), true, QStringLiteral("Vir Ado"), false, 0)
                 ->ladder();
         },
         true},
    };
    for (const LadderKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->symbolBus->setSymbol(QStringLiteral("BTC-PERP"));
        shell->resize(1366, 768);
        shell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
        DomV2Window* ladder = kind.open(*shell);
        ASSERT_NE(ladder, nullptr);
        // A second ladder docks beside it.
        ASSERT_NE(shell->openExtraDomV2(false), nullptr);
        testing_support::deliverQueuedCalls();
        ASSERT_EQ(ladder->parts().trading.zorevavEnabled(), kind.trades);

        PaperPosition position;
        position.qty = 1;
        position.avg = 37647;
        position.last = 37650;
        ladder->setPaperPosition(position);
        PaperOrder working;
        working.id = 7;
        working.symbol = ladder->symbol();
        working.buy = false;
        working.price = 37700;
        working.qty = 1;
        ladder->setWorkingOrders({working});
        // Armed for the non-trading kinds too: their arm chip must still read SAFE.
        testing_support::setLadderArmed(*ladder, true);

        ladder->resize(ladder->minimumSize());
        ladder->rebuildSurface();
        // Proves the resize took hold. A ladder kept wider by its dock would pass the overlap
        // checks with room that the least size does not have.
        ASSERT_EQ(ladder->width(), domLadderMinimumWidth());
        QImage frame(ladder->parts().surface.width, ladder->parts().surface.height,
                     QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&frame);
            ladder->renderScene(painter);
        }

        // Box 0 is the title, then 1 the arm chip, 2 the quantity and 3 the trade mode, which is
        // how to read the numbers in an overlap message.
        std::vector<QRectF> boxes{ladder->parts().header.title()};
        for (const int id : {ChipArm, ChipQty, ChipTradeMode}) {
            const QRectF box = ladder->parts().header.drawnRect(id);
            // Has to stop the test: an empty rectangle at the origin would pass both bounds and
            // overlap nothing.
            ASSERT_FALSE(box.isEmpty()) << "chip " << id << " (" << DomHeaderChips::textFor(ladder->headerState(), id).toStdString()
                                        << ") is not drawn";
            EXPECT_GE(box.left(), 0) << id;
            EXPECT_LE(box.right(), ladder->width()) << id;
            boxes.push_back(box);
        }
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i].intersects(boxes[j])) << "box " << i << " overlaps box " << j;
        EXPECT_EQ(DomHeaderChips::textFor(ladder->headerState(), ChipArm),
                  QString::fromLatin1(kind.trades ? "ARMED" : "SAFE"));

        if (!kind.trades)
            continue;
        const QList<QPushButton*> buttons = ladder->parts().orderBar.buttons();
        for (int i = 0; i < buttons.size(); ++i) {
            const QPushButton* button = buttons[i];
            const std::string name = button->text().toStdString();
            EXPECT_TRUE(button->isVisibleTo(ladder)) << name;
            // Text width plus 16 pixels of room: a label 40 pixels wide needs a button of at least
            // 56.
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()) + 16) << name;
            EXPECT_GE(button->x(), 0) << name;
            // QRect::right() is x + width - 1, hence the - 1 here; the chips' QRectF::right() is x
            // + width and compares with the full width.
            EXPECT_LE(button->geometry().right(), ladder->width() - 1) << name;
            EXPECT_GE(button->y(), ladder->parts().surface.height) << name << " lies over the ladder's frame";
            for (int j = 0; j < i; ++j)
                EXPECT_FALSE(button->geometry().intersects(buttons[j]->geometry()))
                    << name << " covers " << buttons[j]->text().toStdString();
        }
    }
}

} // namespace
} // namespace veltrane
