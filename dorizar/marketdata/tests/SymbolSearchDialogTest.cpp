#include "marketdata/SymbolSearchDialog.h"

#include "marketdata/SymbolBus.h"
#include "marketdata/SymbolCatalog.h"

#include "CoreApp.h"
#include "services/tests/TestHttpServer.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Points the backend at a local stand-in for one test and restores the old address after.
class SymbolSearchBackendAddress {
public:
    explicit SymbolSearchBackendAddress(const QString& base)
        : had_(qEnvironmentVariableIsSet(kName)), old_(qgetenv(kName))
    {
        qputenv(kName, base.toUtf8());
    }
    ~SymbolSearchBackendAddress()
    {
        if (had_)
            qputenv(kName, old_);
        else
            qunsetenv(kName);
    }
    SymbolSearchBackendAddress(const SymbolSearchBackendAddress&) = delete;
    SymbolSearchBackendAddress& operator=(const SymbolSearchBackendAddress&) = delete;

private:
    static constexpr const char* kName = "VELTRANE_BACKEND_URL";
    bool had_;
    QByteArray old_;
};

QStringList rowSymbols(const QListWidget& list)
{
    QStringList symbols;
    for (int i = 0; i < list.count(); ++i)
        symbols.append(list.item(i)->data(Qt::UserRole).toString());
    return symbols;
}

QString rowTextOf(const QListWidget& list, const QString& symbol)
{
    for (int i = 0; i < list.count(); ++i) {
        if (list.item(i)->data(Qt::UserRole).toString() == symbol)
            return list.item(i)->text();
    }
    return {};
}

class SymbolSearchDialogTest : public test::QtFixture {
protected:
    SymbolSearchDialogTest() { forgetRemoteSymbolSearchForTests(); }
    ~SymbolSearchDialogTest() override
    {
        SymbolSearchDialog::setExecHookForTests({});
        forgetRemoteSymbolSearchForTests();
    }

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
    EXPECT_EQ(first->text(), QStringLiteral("  6B      British Pound"));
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

TEST_F(SymbolSearchDialogTest, RowsShowTheSymbolInAColumnThenItsName)
{
    SymbolSearchDialog dialog(nullptr);
    registerSymbolNames({{QStringLiteral("GOOGLEX"), QStringLiteral("Long Ticker Co")}});
    setRemoteSearchResults(QStringLiteral("G"), {QStringLiteral("GOOGLEX"), QStringLiteral("GZZ")});
    dialog.edit->setText(QStringLiteral("g"));

    const struct {
        const char* symbol;
        const char* text;
    } cases[] = {
        {"GC", "  GC      Gold"},
        {"GOOGL", "  GOOGL   Alphabet (Google)"},
        {"GOOGLEX", "  GOOGLEX  Long Ticker Co"}, // a longer symbol is not cut
        {"GZZ", "  GZZ"},                         // no name known
    };
    for (const auto& c : cases)
        EXPECT_EQ(rowTextOf(*dialog.list, QString::fromLatin1(c.symbol)), QString::fromUtf8(c.text)) << c.symbol;
}

TEST_F(SymbolSearchDialogTest, BackendAnswerAddsListedCompaniesAfterTheCatalogue)
{
    test::TestHttpServer server;
    ASSERT_TRUE(server.listen());
    const SymbolSearchBackendAddress backend(server.baseUrl());
    server.script("/api/panels/symbol-search",
                  {test::replyWithBody(R"({"query":"pl","rows":[{"ticker":"pltr","name":"Palantir"},)"
                                       R"({"ticker":"","name":"skipped"},{"ticker":"PLD","name":"Prologis"},)"
                                       R"({"ticker":"PLTK"}]})")});

    SymbolSearchDialog dialog(nullptr);
    const QStringList local = searchSymbolCatalog(QStringLiteral("pl"));
    dialog.edit->setText(QStringLiteral("pl"));
    EXPECT_EQ(rowSymbols(*dialog.list), local);
    EXPECT_EQ(dialog.footer->text(), QStringLiteral("%1 of 69 match").arg(local.size()));

    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.list->count() > local.size(); }, 5000));
    ASSERT_EQ(server.requestsTo("/api/panels/symbol-search").size(), 1);
    EXPECT_EQ(server.requests().first().query, QByteArray("q=pl&limit=25"));
    const QStringList expected = local + QStringList{QStringLiteral("PLTR"), QStringLiteral("PLD"), QStringLiteral("PLTK")};
    EXPECT_EQ(rowSymbols(*dialog.list), expected);
    EXPECT_EQ(rowTextOf(*dialog.list, QStringLiteral("PLTR")), QStringLiteral("  PLTR    Palantir"));
    EXPECT_EQ(rowTextOf(*dialog.list, QStringLiteral("PLTK")), QStringLiteral("  PLTK"));
    EXPECT_EQ(dialog.footer->text(),
              QStringLiteral("%1 match · futures, FX, crypto + listed companies").arg(expected.size()));
    EXPECT_EQ(symbolDisplayName(QStringLiteral("pld")), QStringLiteral("Prologis"));
}

TEST_F(SymbolSearchDialogTest, QueryIsPercentEncodedAndABlankFieldSendsNothing)
{
    test::TestHttpServer server;
    ASSERT_TRUE(server.listen());
    const SymbolSearchBackendAddress backend(server.baseUrl());
    server.script("/api/panels/symbol-search", {test::replyWithBody(R"({"query":"x","rows":[]})")});

    SymbolSearchDialog dialog(nullptr);
    dialog.edit->setText(QStringLiteral("   "));
    dialog.debounceTimer->stop();
    dialog.onDebounceElapsed();
    // The debounce sends this one; a request for the blank field would have come first.
    dialog.edit->setText(QStringLiteral(" s&p 5/é "));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 5000));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().query, QByteArray("q=s%26p%205%2F%C3%A9&limit=25"));
}

TEST_F(SymbolSearchDialogTest, AnswersForAnotherQueryOrNotAnObjectAreIgnored)
{
    const struct {
        const char* name;
        const char* field;
        const char* body;
        bool taken;
    } cases[] = {
        {"the user typed on", "pltr", R"({"query":"pl","rows":[{"ticker":"ZZZQ","name":"Z"}]})", false},
        {"an array", "pl", R"([{"ticker":"ZZZQ"}])", false},
        {"not JSON", "pl", "<html>", false},
        {"same query in another case and blanks", "  Pl ", R"({"query":"pL ","rows":[{"ticker":"ZZZQ","name":"Z"}]})",
         true},
    };
    for (const auto& c : cases) {
        forgetRemoteSymbolSearchForTests();
        SymbolSearchDialog dialog(nullptr);
        dialog.edit->setText(QString::fromUtf8(c.field));
        const int before = dialog.list->count();

        dialog.onSearchReply(QByteArray(c.body));

        EXPECT_EQ(rowSymbols(*dialog.list).contains(QStringLiteral("ZZZQ")), c.taken) << c.name;
        EXPECT_EQ(dialog.list->count(), before + (c.taken ? 1 : 0)) << c.name;
        EXPECT_EQ(hasRegisteredSymbolNames(), c.taken) << c.name;
    }
}

} // namespace
} // namespace veltrane
