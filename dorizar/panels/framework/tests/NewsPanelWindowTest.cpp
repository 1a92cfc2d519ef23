// The news panel: its importance and active-symbol filters, the detail pane, the model's
// columns, and the reader of the backend's headline answers.
#include "panels/framework/NewsPanelWindow.h"

#include "marketdata/SymbolBus.h"

#include "FrameworkTestSupport.h"

#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The summary is built from the headline, so a detail pane text shows which item it came from. The
// importance goes in unchecked, which lets tests pass values outside 0 to 2, such as -1 and 3.
NewsItem newsTestItem(const QString& headline, int importance, const QStringList& symbols = {})
{
    NewsItem item;
    item.time = QDateTime(QDate(2026, 3, 2), QTime(15, 30), Qt::UTC);
    item.source = QStringLiteral("Wire");
    item.importance = importance;
    item.headline = headline;
    item.summary = QStringLiteral("Summary of ") + headline;
    item.symbols = symbols;
    return item;
}

// Wraps the array under the "headlines" key and returns compact JSON bytes, so the parser tests
// start from a raw body instead of ready-made items.
QByteArray newsTestBody(const QJsonArray& headlines)
{
    return QJsonDocument(QJsonObject{{"headlines", headlines}}).toJson(QJsonDocument::Compact);
}

class NewsPanelWindowTest : public ::testing::Test {
protected:
    // Qt needs an application object before the first widget is constructed, so this runs ahead of
    // the test bodies that create panels.
    NewsPanelWindowTest() { testing_support::frameworkTestApp(); }

    // Finds a button by its exact visible text, case included. A label that matches nothing
    // records a test failure and yields null.
    static QPushButton* button(const NewsPanelWindow& panel, const char* label)
    {
        for (QPushButton* candidate : panel.findChildren<QPushButton*>()) {
            if (candidate->text() == QLatin1String(label))
                return candidate;
        }
        ADD_FAILURE() << "no button " << label;
        return nullptr;
    }

    // The headlines the table shows, top to bottom.
    static QStringList shown(const NewsPanelWindow& panel)
    {
        QStringList headlines;
        // This is the view's own model, not newsModel(), so the rows read here are those left
        // after the filters. Column 4 is the headline column.
        const QAbstractItemModel* view = panel.tableView()->model();
        for (int row = 0; row < view->rowCount(); ++row)
            headlines.append(view->index(row, 4).data().toString());
        return headlines;
    }

    // Plain text drops markup: a tag that Qt had interpreted would vanish from this string, while
    // an escaped one stays readable in it.
    static QString detailText(const NewsPanelWindow& panel) { return panel.detailPane()->toPlainText(); }
};

TEST_F(NewsPanelWindowTest, ImportanceButtonsActAsOneGroup)
{
    NewsPanelWindow panel;
    // One item for each importance from -1 to 3, so both sides of the 0 to 2 range are covered.
    // The filters are lower bounds without an upper one: 3 passes High, while -1 fails even All.
    panel.newsModel()->setItems({newsTestItem("negative", -1), newsTestItem("low", 0), newsTestItem("medium", 1),
                                 newsTestItem("high", 2), newsTestItem("beyond", 3)});
    struct Case {
        const char* click;
        QStringList headlines;
        const char* checked;
    };
    // The cases run in order on one panel, and the second High click depends on the first having
    // already checked that button.
    const Case cases[] = {
        {"High", {"high", "beyond"}, "High"},
        {"High", {"high", "beyond"}, "High"},  // clicking the checked one keeps it
        {"Med+", {"medium", "high", "beyond"}, "Med+"},
        {"All", {"low", "medium", "high", "beyond"}, "All"},
    };
    // Before any click the panel must show what All shows. This reads the All case by its index,
    // so that case has to stay fourth.
    EXPECT_EQ(shown(panel), cases[3].headlines);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click);
        QTest::mouseClick(button(panel, c.click), Qt::LeftButton);
        EXPECT_EQ(shown(panel), c.headlines);
        // Checking all three buttons after each click proves that the clicked one became checked
        // and that the other two were released.
        for (const char* label : {"All", "Med+", "High"})
            EXPECT_EQ(button(panel, label)->isChecked(), qstrcmp(label, c.checked) == 0) << label;
    }
}

TEST_F(NewsPanelWindowTest, ActiveSymbolFilterMatchesWholeTagsIgnoringCase)
{
    // The bus is declared before the panel that holds its address, so it is destroyed after the
    // panel.
    SymbolBus bus;
    NewsPanelWindow panel(&bus);
    // "upper" and "lower" differ in the case of the tag. NVDAX and NVDA.L both begin with NVDA, so
    // a prefix or substring match would wrongly let them through.
    panel.newsModel()->setItems({newsTestItem("upper", 0, {"AMD", "NVDA"}), newsTestItem("lower", 1, {"nvda"}),
                                 newsTestItem("longer", 0, {"NVDAX"}), newsTestItem("listed", 0, {"NVDA.L"}),
                                 newsTestItem("untagged", 2)});
    const QStringList all{"upper", "lower", "longer", "listed", "untagged"};

    // Without a symbol the toggle passes everything the importance filter passes.
    QTest::mouseClick(button(panel, "Active sym only"), Qt::LeftButton);
    EXPECT_EQ(shown(panel), all);
    // This second click switches the toggle off again, so the symbol set next arrives while the
    // filter is inactive.
    QTest::mouseClick(button(panel, "Active sym only"), Qt::LeftButton);

    // A symbol change with the toggle off changes nothing; on, it filters by the bus.
    bus.setSymbol(QStringLiteral("NVDA"));
    EXPECT_EQ(shown(panel), all);
    QTest::mouseClick(button(panel, "Active sym only"), Qt::LeftButton);
    EXPECT_EQ(shown(panel), (QStringList{"upper", "lower"}));
    // The toggle is still on, so the change on the bus alone must filter the rows again, without
    // another click.
    bus.setSymbol(QStringLiteral("AMD"));
    EXPECT_EQ(shown(panel), QStringList{"upper"});
    // Both filters apply together: AMD leaves just "upper", whose importance is 0, and Med+ needs
    // at least 1, so no row remains.
    QTest::mouseClick(button(panel, "Med+"), Qt::LeftButton);
    EXPECT_TRUE(shown(panel).isEmpty());
}

TEST_F(NewsPanelWindowTest, EmptyModelShowsTheAwaitingBlockBeforeAndAfterRefresh)
{
    NewsPanelWindow panel;
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("News"));
    // The text ends in an ellipsis character outside ASCII, so it is decoded from UTF-8
    // explicitly.
    const QString awaiting = QString::fromUtf8("No headlines\nAwaiting news feed…");
    EXPECT_EQ(detailText(panel), awaiting);
    // With no items in the model, Refresh must neither add rows nor replace the awaiting text.
    QTest::mouseClick(button(panel, "Refresh"), Qt::LeftButton);
    EXPECT_EQ(detailText(panel), awaiting);
    EXPECT_EQ(panel.tableView()->model()->rowCount(), 0);
}

TEST_F(NewsPanelWindowTest, DetailShowsTheHeadlineSourceSymbolsAndSummaryLiterally)
{
    NewsPanelWindow panel;
    // The %5 and %1 would be swallowed or replaced if the headline became part of a QString::arg
    // template, and the tags would format the text if they were not escaped.
    NewsItem item = newsTestItem(QStringLiteral("<b>Fed</b> holds at %5 and %1"), 2, {"ES", "<i>NQ</i>"});
    item.source = QStringLiteral("<i>Wire</i>");
    item.summary = QStringLiteral("Rates <unchanged> for now");
    panel.newsModel()->setItems({newsTestItem("first", 0), item});
    // Row 0 becomes current when items arrive, so the marked-up item in row 1 has to be selected
    // explicitly.
    panel.tableView()->selectRow(1);

    // 15:30 UTC is 10:30 on the exchange clock in March before daylight time; the rule
    // under the head reads as an empty line, and the markup folds the double blanks.
    EXPECT_EQ(detailText(panel).toStdString(),
              "<b>Fed</b> holds at %5 and %1\n2026-03-02 10:30 - <i>Wire</i> - ES, <i>NQ</i>\n\n"
              "Rates <unchanged> for now");
    // Plain text carries no style, so the HTML is searched as well: an interpreted <i> from the
    // source or symbols would appear as an italic font style.
    const QString html = panel.detailPane()->toHtml();
    EXPECT_FALSE(html.contains(QStringLiteral("font-style:italic"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("#f0f0f0"))) << html.toStdString();

    // The selection and the current index are separate in Qt, so both are cleared. The model still
    // holds two items, which shows that the awaiting block depends on having no current row, not
    // on an empty model.
    panel.tableView()->clearSelection();
    panel.tableView()->setCurrentIndex({});
    EXPECT_TRUE(detailText(panel).startsWith(QStringLiteral("No headlines")));
}

TEST_F(NewsPanelWindowTest, ColumnsShowTimeSourceImportanceSymbolsAndHeadline)
{
    NewsModel model;
    model.setItems({newsTestItem("calm", 0, {"ES", "NQ"}), newsTestItem("hot", 2), newsTestItem("odd", 3)});
    const QStringList headers{"Time", "Src", "Imp", "Symbols", "Headline"};
    // The loop below runs over the expected headers, so a differing column count stops the test
    // first.
    ASSERT_EQ(model.columnCount(), headers.size());
    for (int column = 0; column < headers.size(); ++column)
        EXPECT_EQ(model.headerData(column, Qt::Horizontal).toString(), headers[column]);
    // Header text exists for the horizontal display role alone; a vertical header or a tooltip
    // request gets an invalid value.
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

    struct Case {
        int row;
        int column;
        int role;
        // An invalid QVariant means the model gives nothing for that role, which is different from
        // a valid but empty string.
        QVariant value;
    };
    QFont bold;
    bold.setWeight(QFont::Bold);
    // Row 0 has importance 0, row 1 has 2, row 2 has 3, and row 3 does not exist. Importance 3 has
    // an empty label and neither colour nor bold, although the High filter lets it pass. Symbols
    // are joined by a bare comma here, but by a comma and a space in the detail pane.
    const Case cases[] = {
        {0, 0, Qt::DisplayRole, QStringLiteral("10:30")},
        {0, 0, Qt::ForegroundRole, QColor(144, 144, 154)},
        {0, 1, Qt::DisplayRole, QStringLiteral("Wire")},
        {0, 2, Qt::DisplayRole, QStringLiteral("low")},
        {0, 2, Qt::ForegroundRole, QColor(128, 128, 134)},
        {0, 2, Qt::TextAlignmentRole, int(Qt::AlignCenter)},
        {0, 3, Qt::DisplayRole, QStringLiteral("ES,NQ")},
        {0, 4, Qt::FontRole, QVariant()},
        {1, 2, Qt::DisplayRole, QStringLiteral("HIGH")},
        {1, 2, Qt::ForegroundRole, QColor(255, 138, 0)},
        {1, 4, Qt::FontRole, bold},
        {2, 2, Qt::DisplayRole, QString()},
        {2, 2, Qt::ForegroundRole, QVariant()},
        {2, 4, Qt::FontRole, QVariant()},
        {3, 4, Qt::DisplayRole, QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column << " role " << c.role);
        const QVariant value = model.index(c.row, c.column).data(c.role);
        // Validity is compared on its own so that an empty label, which is a valid value, cannot
        // be mistaken for no value at all.
        EXPECT_EQ(value.isValid(), c.value.isValid());
        if (c.value.isValid()) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST_F(NewsPanelWindowTest, NewHeadlinesKeepTheOneBeingRead)
{
    NewsPanelWindow panel;
    panel.newsModel()->setItems({newsTestItem("alpha", 0), newsTestItem("bravo", 0), newsTestItem("charlie", 0)});
    // Filling an empty panel makes the first row current.
    EXPECT_EQ(panel.tableView()->currentIndex().row(), 0);
    panel.tableView()->selectRow(1);

    // The new list pushes "bravo" from row 1 to row 2. The current row must follow the headline,
    // even though the items are freshly built objects.
    panel.newsModel()->setItems({newsTestItem("new", 2), newsTestItem("alpha", 0), newsTestItem("bravo", 0)});
    EXPECT_EQ(panel.tableView()->currentIndex().row(), 2);
    EXPECT_TRUE(detailText(panel).startsWith(QStringLiteral("bravo\n")));

    // "bravo" is gone from this list, so there is nothing to follow and the panel falls back to
    // the first row.
    panel.newsModel()->setItems({newsTestItem("newer", 1), newsTestItem("new", 2)});
    EXPECT_EQ(panel.tableView()->currentIndex().row(), 0);
    EXPECT_TRUE(detailText(panel).startsWith(QStringLiteral("newer\n")));

    panel.newsModel()->setItems({});
    EXPECT_TRUE(detailText(panel).startsWith(QStringLiteral("No headlines")));
}

TEST_F(NewsPanelWindowTest, AnswersThatAreNotObjectsKeepTheRowsAndBadElementsAreSkipped)
{
    struct Case {
        const char* name;
        QByteArray body;
        // No value means the answer could not be used at all; 0 means it was a readable object
        // that gave no headlines. A caller needs the difference to decide between keeping its rows
        // and clearing them.
        std::optional<int> rows;
    };
    const QJsonObject titled{{"title", "Fed holds"}};
    // 250 titled elements exceed the cap of 200, so the result must be cut to kNewsMaxItems.
    QJsonArray many;
    for (int i = 0; i < 250; ++i)
        many.append(QJsonObject{{"title", QStringLiteral("headline %1").arg(i)}});
    // In the mixed array the number, the string and the object with a blank title are skipped one
    // by one, and the titled object still gives its row.
    const Case cases[] = {
        {"empty body", QByteArray(), std::nullopt},
        {"not JSON", QByteArrayLiteral("<html>busy</html>"), std::nullopt},
        {"an array", QByteArrayLiteral("[{\"title\":\"x\"}]"), std::nullopt},
        {"no headlines key", QByteArrayLiteral("{}"), 0},
        {"headlines not an array", QByteArrayLiteral("{\"headlines\":5}"), 0},
        {"untitled and non-object elements", newsTestBody({5, "text", QJsonObject{{"title", "  "}}, titled}), 1},
        {"first 200 kept", newsTestBody(many), kNewsMaxItems},
        {"over 16 MiB", QByteArray(kNewsMaxBodyBytes + 1, ' '), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto items = parseNewsHeadlines(c.body);
        // This must stop the test on a mismatch, because the expected count is dereferenced below
        // whenever items came back.
        ASSERT_EQ(items.has_value(), c.rows.has_value());
        if (items) {
            EXPECT_EQ(int(items->size()), *c.rows);
        }
    }
}

TEST_F(NewsPanelWindowTest, HeadlineFieldsAreReadToleratingOddValues)
{
    // 5000 characters are longer than the headline limit, so this title has to be shortened.
    const QString longTitle(5000, QLatin1Char('x'));
    const QJsonArray headlines{
        QJsonObject{{"title", longTitle},
                    {"time", "2026-03-02T15:30:00Z"},
                    {"source", "Wire"},
                    {"importance", "HIGH"},
                    {"summary", "Rates hold."},
                    {"symbols", QJsonArray{" es ", 7, "", "NQ"}}},
        QJsonObject{{"title", "fraction"}, {"importance", 1.5}, {"time", "yesterday"}},
        QJsonObject{{"title", "huge"}, {"importance", 1e300}, {"time", "2026-03-02T10:30:00.250-05:00"}},
        QJsonObject{{"title", "medium word"}, {"importance", "medium"}, {"symbols", "ES"}},
        QJsonObject{{"title", "beyond"}, {"importance", 3}},
    };
    const auto items = parseNewsHeadlines(newsTestBody(headlines));
    ASSERT_TRUE(items);
    // An odd field must not cost the element its row, so all five remain. The check also guards
    // the indexing below.
    ASSERT_EQ(items->size(), 5u);
    const NewsItem& first = (*items)[0];
    // The shortened title is exactly at the limit with its closing ellipsis included, so the
    // ellipsis takes the place of a character.
    EXPECT_EQ(first.headline.size(), kNewsMaxHeadlineChars);
    EXPECT_TRUE(first.headline.endsWith(QChar(0x2026)));
    EXPECT_EQ(first.time, QDateTime(QDate(2026, 3, 2), QTime(15, 30), Qt::UTC));
    // Importance may be a word: "HIGH" reads as 2 here, and the lower-case "medium" reads as 1
    // further down.
    EXPECT_EQ(first.importance, 2);
    // " es " is trimmed but keeps its case, while the number 7 and the empty string are dropped.
    EXPECT_EQ(first.symbols, (QStringList{"es", "NQ"}));
    EXPECT_EQ(first.summary, QStringLiteral("Rates hold."));
    // A fractional 1.5 is not rounded or truncated to a neighbour; it falls back to 0.
    EXPECT_EQ((*items)[1].importance, 0);
    // An unreadable time leaves the field invalid and the item in place.
    EXPECT_FALSE((*items)[1].time.isValid());
    // 1e300 does not fit an int, so it also becomes 0.
    EXPECT_EQ((*items)[2].importance, 0);
    // 10:30:00.250 at -05:00 is 15:30:00.250 UTC, a quarter of a second after the first item, so
    // both the offset and the milliseconds are honoured.
    EXPECT_EQ((*items)[2].time.toMSecsSinceEpoch(), first.time.toMSecsSinceEpoch() + 250);
    EXPECT_EQ((*items)[3].importance, 1);
    // Symbols given as a bare string instead of an array are ignored.
    EXPECT_TRUE((*items)[3].symbols.isEmpty());
    // An integer above 2 is kept as it is, not clamped.
    EXPECT_EQ((*items)[4].importance, 3);
}

} // namespace
} // namespace veltrane
