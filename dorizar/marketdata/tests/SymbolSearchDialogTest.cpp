#include "marketdata/SymbolSearchDialog.h"

#include "marketdata/SymbolBus.h"
#include "marketdata/SymbolCatalog.h"

#include "CoreApp.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class SymbolSearchDialogTest : public test::QtFixture {
protected:
    ~SymbolSearchDialogTest() override { SymbolSearchDialog::setExecHookForTests({}); }

    // Answers the next exec() by typing into the field and pressing Enter.
    static void answerByTyping(const QString& typed)
    {
        SymbolSearchDialog::setExecHookForTests([typed](SymbolSearchDialog& dialog) {
            QTest::keyClicks(dialog.edit, typed);
            QTest::keyClick(dialog.edit, Qt::Key_Return);
            return dialog.result();
        });
    }
};

TEST_F(SymbolSearchDialogTest, OpensOnTheWholeCatalogueWithTheFirstRowCurrent)
{
    SymbolSearchDialog dialog(nullptr);
    const QStringList& catalogue = symbolCatalog();

    ASSERT_EQ(dialog.list->count(), catalogue.size());
    EXPECT_EQ(dialog.list->currentRow(), 0);
    const QListWidgetItem* first = dialog.list->item(0);
    EXPECT_EQ(first->text(), QStringLiteral("  ") + catalogue.first());
    EXPECT_EQ(first->data(Qt::UserRole).toString(), catalogue.first());
    EXPECT_EQ(dialog.footer->text(), QStringLiteral("69 of 69 match"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Symbol Search"));
    EXPECT_TRUE(dialog.isModal());
}

TEST_F(SymbolSearchDialogTest, TypingRefiltersTheListAndTheCount)
{
    struct Case {
        const char* name;
        const char* typed;
        int rows;
        const char* firstSymbol; // nullptr: no row current
        const char* footer;
    };
    const Case cases[] = {
        {"lower case finds the exact symbol first", "nq", -1, "NQ", nullptr},
        {"a word of the name", "gold", 2, "GC", "2 of 69 match"},
        {"blanks list everything", "   ", 69, nullptr, "69 of 69 match"},
        {"nothing matches", "QQQQZ", 0, nullptr, "0 of 69 match"},
    };
    for (const Case& c : cases) {
        SymbolSearchDialog dialog(nullptr);
        dialog.edit->setText(QString::fromUtf8(c.typed));
        if (c.rows >= 0) {
            EXPECT_EQ(dialog.list->count(), c.rows) << c.name;
        }
        if (c.firstSymbol) {
            ASSERT_NE(dialog.list->currentItem(), nullptr) << c.name;
            EXPECT_EQ(dialog.list->currentRow(), 0) << c.name;
            EXPECT_EQ(dialog.list->currentItem()->data(Qt::UserRole).toString(), QString::fromUtf8(c.firstSymbol))
                << c.name;
        } else if (c.rows == 0) {
            EXPECT_EQ(dialog.list->currentItem(), nullptr) << c.name;
        }
        if (c.footer) {
            EXPECT_EQ(dialog.footer->text(), QString::fromUtf8(c.footer)) << c.name;
        }
    }
}

TEST_F(SymbolSearchDialogTest, EnterPicksTheCurrentRowAndPublishesUnlessPickOnly)
{
    struct Case {
        const char* name;
        bool pickOnly;
        bool withBus;
        const char* typed;
        const char* picked;
        const char* busAfter;
    };
    const Case cases[] = {
        {"publishes on the bus", false, true, "aapl", "AAPL", "AAPL"},
        {"pick-only leaves the bus alone", true, true, "nq", "NQ", "ES"},
        {"without a bus the pick is only kept", false, false, "nq", "NQ", "ES"},
    };
    for (const Case& c : cases) {
        SymbolBus bus;
        bus.setSymbol(QStringLiteral("ES"));
        QSignalSpy busSpy(&bus, &SymbolBus::symbolChanged);
        answerByTyping(QString::fromUtf8(c.typed));

        SymbolSearchDialog dialog(c.withBus ? &bus : nullptr);
        dialog.pickOnly = c.pickOnly;
        QSignalSpy pickedSpy(&dialog, &SymbolSearchDialog::picked);
        const int result = dialog.exec();

        EXPECT_EQ(result, QDialog::Accepted) << c.name;
        EXPECT_EQ(dialog.pickedSymbol, QString::fromUtf8(c.picked)) << c.name;
        ASSERT_EQ(pickedSpy.count(), 1) << c.name;
        EXPECT_EQ(pickedSpy.at(0).at(0).toString(), QString::fromUtf8(c.picked)) << c.name;
        EXPECT_EQ(bus.symbol(), QString::fromUtf8(c.busAfter)) << c.name;
        EXPECT_EQ(busSpy.count(), bus.symbol() == QStringLiteral("ES") ? 0 : 1) << c.name;
    }
}

TEST_F(SymbolSearchDialogTest, PickTrimsAndUpperCasesTheRowSymbol)
{
    struct Case {
        const char* name;
        const char* text;
        const char* data; // nullptr: the row carries no symbol data
        const char* expected;
    };
    const Case cases[] = {
        {"text of a row without data", " zn ", nullptr, "ZN"},
        {"data wins over the text", "  6E  Euro FX", "6e ", "6E"},
    };
    for (const Case& c : cases) {
        SymbolBus bus;
        SymbolSearchDialog dialog(&bus);
        dialog.list->clear();
        auto* row = new QListWidgetItem(QString::fromUtf8(c.text), dialog.list);
        if (c.data)
            row->setData(Qt::UserRole, QString::fromUtf8(c.data));
        dialog.list->setCurrentItem(row);
        QSignalSpy pickedSpy(&dialog, &SymbolSearchDialog::picked);

        dialog.onPickCurrent();

        EXPECT_EQ(dialog.pickedSymbol, QString::fromUtf8(c.expected)) << c.name;
        ASSERT_EQ(pickedSpy.count(), 1) << c.name;
        EXPECT_EQ(pickedSpy.at(0).at(0).toString(), QString::fromUtf8(c.expected)) << c.name;
        EXPECT_EQ(bus.symbol(), QString::fromUtf8(c.expected)) << c.name;
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.name;
    }
}

TEST_F(SymbolSearchDialogTest, EnterWithoutARowPicksNothingAndLeavesTheDialogOpen)
{
    SymbolBus bus;
    bus.setSymbol(QStringLiteral("ES"));
    answerByTyping(QStringLiteral("QQQQZ"));
    SymbolSearchDialog dialog(&bus);
    QSignalSpy pickedSpy(&dialog, &SymbolSearchDialog::picked);
    QSignalSpy acceptedSpy(&dialog, &QDialog::accepted);

    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(pickedSpy.count(), 0);
    EXPECT_EQ(acceptedSpy.count(), 0);
    EXPECT_TRUE(dialog.pickedSymbol.isEmpty());
    EXPECT_EQ(bus.symbol(), QStringLiteral("ES"));
}

TEST_F(SymbolSearchDialogTest, ExecRunsTheHookOnTheDialogAndAnEmptyHookRestoresTheModalLoop)
{
    int hookCalls = 0;
    const SymbolSearchDialog* seen = nullptr;
    SymbolSearchDialog::setExecHookForTests([&](SymbolSearchDialog& dialog) {
        ++hookCalls;
        seen = &dialog;
        return 42;
    });
    SymbolSearchDialog hooked(nullptr);
    EXPECT_EQ(hooked.exec(), 42);
    EXPECT_EQ(seen, &hooked);

    SymbolSearchDialog::setExecHookForTests({});
    SymbolSearchDialog modal(nullptr);
    QTimer::singleShot(0, &modal, [&modal] {
        EXPECT_TRUE(modal.isVisible());
        modal.reject();
    });
    EXPECT_EQ(modal.exec(), QDialog::Rejected);
    EXPECT_EQ(hookCalls, 1);
}

TEST_F(SymbolSearchDialogTest, UpAndDownInTheFieldMoveTheCurrentRowWithinTheList)
{
    struct Case {
        const char* name;
        int startRow; // -1: the last row
        Qt::Key key;
        int expectedRow; // -1: the last row
    };
    const Case cases[] = {
        {"down moves one row", 0, Qt::Key_Down, 1},
        {"up moves one row", 2, Qt::Key_Up, 1},
        {"up on the first row stays", 0, Qt::Key_Up, 0},
        {"down on the last row stays", -1, Qt::Key_Down, -1},
    };
    for (const Case& c : cases) {
        SymbolSearchDialog dialog(nullptr);
        const int last = dialog.list->count() - 1;
        dialog.list->setCurrentRow(c.startRow < 0 ? last : c.startRow);

        QTest::keyClick(dialog.edit, c.key);

        EXPECT_EQ(dialog.list->currentRow(), c.expectedRow < 0 ? last : c.expectedRow) << c.name;
    }
}

} // namespace
} // namespace veltrane
