// Tables and trees as the whole terminal sees them: row metrics, the Copy key, the last
// focused view, and the text that copy and export take from a model.

#include "panels/framework/ModelToDelimitedText.h"
#include "panels/framework/TerminalPolish.h"

#include "FrameworkTestSupport.h"

#include "ui/TabularNumericDelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

using testing_support::frameworkTestApp;

// Installs the polish on the shared test application once, then drives real Qt widgets and
// compares what comes out. The text checks hand a model to a view and compare the exported string
// with a literal. The behaviour checks send polish, key and focus events through QApplication,
// where the installed handling can see them before the widget does. Clipboard and default locale
// are shared by the whole process, so tests set their own starting state and the fixture puts the
// locale back.
void ensureTerminalPolishInstalled()
{
    // The initialiser of a function-local static runs once per process, so a second fixture does
    // not install the polish again on the same application.
    static const bool installed = [] {
        installTerminalPolish(frameworkTestApp());
        return true;
    }();
    (void)installed;
}

// Rows of strings; an empty text leaves the cell without data.
std::unique_ptr<QStandardItemModel> stringModel(const QStringList& headers, const QList<QStringList>& rows)
{
    // Sized from the lists up front, so a skipped cell still has its place in the row but no item
    // behind it. The model owns the items given to setItem.
    auto model = std::make_unique<QStandardItemModel>(int(rows.size()), int(headers.size()));
    model->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].isEmpty())
                model->setItem(r, c, new QStandardItem(rows[r][c]));
    return model;
}

// Records the key presses that reach it, so a test sees whether the filter let one through.
class KeyRecordingTable : public QTableView {
public:
    int keysSeen = 0;

protected:
    // Runs when no event filter has consumed the press. The base call keeps Qt's own handling,
    // which for Ctrl+C copies the current cell's text if there is one.
    void keyPressEvent(QKeyEvent* event) override
    {
        ++keysSeen;
        QTableView::keyPressEvent(event);
    }
};

bool sendCopyKey(QWidget* target)
{
    // sendEvent delivers at once and passes the application's event filters, so the target needs
    // neither focus nor a visible window.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
    QApplication::sendEvent(target, &press);
    return press.isAccepted();
}

class TerminalPolishTest : public ::testing::Test {
protected:
    TerminalPolishTest() { ensureTerminalPolishInstalled(); }
    // QLocale::setDefault acts on the whole process. Resetting it in the destructor also covers a
    // test that stops at a failed assertion.
    ~TerminalPolishTest() override { QLocale::setDefault(QLocale::c()); }
};

TEST(CsvEscape, QuotesOnlyWhatACommaSeparatedReaderWouldSplit)
{
    // Two steps show in the expected texts. An apostrophe goes before text a spreadsheet would run
    // as a formula, while a signed number or percentage stays as it is. Quoting comes after, so
    // the apostrophe ends up inside the quotes. With a tab separator, a comma or a quote mark
    // alone needs no quoting, but an inner tab or a line feed does.
    const struct {
        const char* name;
        const char* text;
        QChar separator;
        const char* expected;
    } cases[] = {
        {"comma inside", "GC, spot", u',', "\"GC, spot\""},
        {"quotes doubled", "he said \"buy\"", u',', "\"he said \"\"buy\"\"\""},
        {"line feed", "two\nlines", u',', "\"two\nlines\""},
        {"bare carriage return", "a\rb", u',', "\"a\rb\""},
        {"empty", "", u',', ""},
        {"plain", "ES", u',', "ES"},
        {"number kept", "-1234.5", u',', "-1234.5"},
        {"signed percentage kept", "-1.25%", u',', "-1.25%"},
        {"plus percentage kept", "+0.5%", u',', "+0.5%"},
        {"formula shown, not run", "=SUM(A1:A9)", u',', "'=SUM(A1:A9)"},
        {"minus formula shown", "-2+3", u',', "'-2+3"},
        {"percent after a formula shown", "=A1%", u',', "'=A1%"},
        {"leading tab shown", "\t=1+2", u',', "'\t=1+2"},
        {"leading carriage return shown and quoted", "\r=1+2", u',', "\"'\r=1+2\""},
        {"leading tab before a number shown", "\t5", u',', "'\t5"},
        {"tab leaves comma", "GC, spot", u'\t', "GC, spot"},
        {"tab leaves quotes", "he said \"buy\"", u'\t', "he said \"buy\""},
        {"tab guards a formula", "=1+2", u'\t', "'=1+2"},
        {"tab guards a leading tab and quotes it", "\t=1+2", u'\t', "\"'\t=1+2\""},
        {"tab quotes a field its separator would split", "x\t=HYPERLINK(1)", u'\t', "\"x\t=HYPERLINK(1)\""},
        {"tab quotes a line break, doubling quotes", "say \"hi\"\n=1", u'\t', "\"say \"\"hi\"\"\n=1\""},
        {"tab keeps a number", "-20", u'\t', "-20"},
        {"semicolon guards a formula", "@SUM(A1)", u';', "'@SUM(A1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(csvEscape(QString::fromUtf8(c.text), c.separator), QString::fromUtf8(c.expected));
    }
}

TEST_F(TerminalPolishTest, WholeTableTextSkipsHiddenColumnsAndEscapesPerSeparator)
{
    auto model = stringModel({"Sym", "Qty", "P&L"},
                             {{"ES", "3", "+140.50"}, {"GC, spot", "1", ""}, {"say \"hi\"", "2", "multi\nline"}});
    QTableView view;
    view.setModel(model.get());
    view.setColumnHidden(1, true);

    // Column 1 is missing from header and rows alike. The row of GC, spot keeps its trailing
    // separator for the empty P&L cell, so its fields still line up with the header.
    const struct {
        const char* name;
        QChar separator;
        bool withHeader;
        const char* expected;
    } cases[] = {
        {"tab with header", u'\t', true, "Sym\tP&L\nES\t+140.50\nGC, spot\t\nsay \"hi\"\t\"multi\nline\""},
        {"comma with header", u',', true,
         "Sym,P&L\nES,+140.50\n\"GC, spot\",\n\"say \"\"hi\"\"\",\"multi\nline\""},
        {"tab without header", u'\t', false, "ES\t+140.50\nGC, spot\t\nsay \"hi\"\t\"multi\nline\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(viewToDelimitedText(&view, c.separator, c.withHeader), QString::fromUtf8(c.expected));
    }

    // A table without rows still exports its header line; without the header it has no text.
    auto headersOnly = stringModel({"Sym", "Qty"}, {});
    QTableView emptyView;
    emptyView.setModel(headersOnly.get());
    EXPECT_EQ(viewToDelimitedText(&emptyView, u',', true), QStringLiteral("Sym,Qty"));
    EXPECT_TRUE(viewToDelimitedText(&emptyView, u',', false).isEmpty());

    QTableView noModel;
    EXPECT_TRUE(viewToDelimitedText(&noModel, u'\t', true).isEmpty());
    EXPECT_TRUE(viewToDelimitedText(nullptr, u'\t', true).isEmpty());
}

// An export of a tree keeps every row: children follow their parent.
TEST_F(TerminalPolishTest, TreeTextKeepsChildRowsUnderTheirParent)
{
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({"Account", "Qty"});
    QList<QStandardItem*> parentRow{new QStandardItem("Main"), new QStandardItem("5")};
    parentRow.first()->appendRow({new QStandardItem("ES"), new QStandardItem("3")});
    parentRow.first()->appendRow({new QStandardItem("NQ"), new QStandardItem("2")});
    model.appendRow(parentRow);
    model.appendRow({new QStandardItem("Paper"), new QStandardItem("0")});
    QTreeView tree;
    tree.setModel(&model);

    // The tree is not expanded at any point, so collapsed children are exported as well. Their
    // rows carry no indentation: Main is followed by ES and NQ, then by Paper.
    EXPECT_EQ(viewToDelimitedText(&tree, u'\t', true), QStringLiteral("Account\tQty\nMain\t5\nES\t3\nNQ\t2\nPaper\t0"));
    tree.setColumnHidden(1, true);
    EXPECT_EQ(viewToDelimitedText(&tree, u',', false), QStringLiteral("Main\nES\nNQ\nPaper"));
}

TEST_F(TerminalPolishTest, NumbersAreCopiedAsTheModelHoldsThemWhateverTheLocale)
{
    // German formatting would swap the marks, giving 1.234,5 for 1234.5, so a locale-dependent
    // conversion would show up in the strings below.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QStandardItemModel model(1, 2);
    model.setHorizontalHeaderLabels({"Qty", "Px"});
    model.setData(model.index(0, 0), 1234567);
    model.setData(model.index(0, 1), 1234.5);
    QTableView view;
    view.setModel(&model);
    // setItemDelegate takes no ownership; the view frees the delegate as its parent.
    auto* delegate = new TabularNumericDelegate(&view, 2);
    view.setItemDelegate(delegate);

    EXPECT_EQ(delegate->displayText(model.index(0, 0).data(), view.locale()), QStringLiteral("1,234,567"));
    EXPECT_EQ(delegate->displayText(model.index(0, 1).data(), view.locale()), QStringLiteral("1,234.50"));
    // The display text 1,234.50 is bypassed: the export holds 1234.5, without grouping or padding,
    // so the value needs no quoting in a comma-separated line.
    EXPECT_EQ(viewToDelimitedText(&view, u',', true), QStringLiteral("Qty,Px\n1234567,1234.5"));
}

TEST_F(TerminalPolishTest, SelectionCopiesSelectedVisibleCellsOrElseTheCurrentRow)
{
    auto model = stringModel({"Sym", "Secret", "P&L"},
                             {{"ES", "a", "+140.50"}, {"NQ", "b", "-20"}, {"CL", "c", ""}, {"=cmd|' /C calc'!A0", "d", "x\ty"}});
    QTableView view;
    view.setModel(model.get());
    view.setColumnHidden(1, true);
    auto cell = [&](int row, int column) { return model->index(row, column); };

    // The first case selects out of order and comes back by row, then column; its second line is
    // just NQ because the P&L cell there was not selected. The current-row fallback differs: CL
    // keeps a trailing tab for its empty visible cell. A selection made up of hidden cells counts
    // as none, so row 1 is copied although the selected cell is in row 0.
    const struct {
        const char* name;
        QList<QPair<int, int>> selected;
        int currentRow;
        const char* expected;
    } cases[] = {
        {"cells of two rows, sorted", {{1, 0}, {0, 2}, {0, 0}}, -1, "ES\t+140.50\nNQ"},
        {"hidden column left out", {{0, 0}, {0, 1}}, -1, "ES"},
        {"only hidden cells: current row", {{0, 1}}, 1, "NQ\t-20"},
        {"nothing selected: current row with its empty cell", {}, 2, "CL\t"},
        {"nothing selected and no current index", {}, -1, ""},
        {"a formula and a split cell guarded", {{3, 0}, {3, 2}}, -1, "'=cmd|' /C calc'!A0\t\"x\ty\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // clear() drops the current index as well as the selection, so no case inherits a fallback
        // row from the one before.
        view.selectionModel()->clear();
        // NoUpdate moves the current index without selecting its cell, which keeps the fallback
        // apart from a real selection.
        if (c.currentRow >= 0)
            view.selectionModel()->setCurrentIndex(cell(c.currentRow, 0), QItemSelectionModel::NoUpdate);
        for (const auto& [row, column] : c.selected)
            view.selectionModel()->select(cell(row, column), QItemSelectionModel::Select);
        EXPECT_EQ(selectionToTsv(&view), QString::fromUtf8(c.expected));
    }

    QTableView noModel;
    EXPECT_TRUE(selectionToTsv(&noModel).isEmpty());
    EXPECT_TRUE(indexesToDelimitedText(model.get(), {}).isEmpty());
    EXPECT_TRUE(indexesToDelimitedText(nullptr, {cell(0, 0)}).isEmpty());
}

TEST_F(TerminalPolishTest, ViewsCreatedAfterStartUpGetTheRowMetrics)
{
    QTableView table;
    // A height other than the expected one is set first, so the check shows that polishing
    // overwrites it.
    table.verticalHeader()->setDefaultSectionSize(40);
    table.ensurePolished();
    EXPECT_EQ(table.verticalHeader()->defaultSectionSize(), kTableRowHeightPx);
    EXPECT_EQ(table.verticalHeader()->minimumSectionSize(), kTableMinimumRowHeightPx);
    EXPECT_EQ(table.verticalScrollMode(), QAbstractItemView::ScrollPerPixel);

    // Wide indentation is cut to 12 while narrower values stay: 15 becomes 12, but 14 is kept even
    // though it is above 12.
    const struct {
        int indentation;
        int expected;
    } trees[] = {{20, 12}, {15, 12}, {14, 14}, {8, 8}};
    for (const auto& c : trees) {
        SCOPED_TRACE(c.indentation);
        QTreeView tree;
        tree.setIndentation(c.indentation);
        tree.ensurePolished();
        EXPECT_EQ(tree.indentation(), c.expected);
        EXPECT_TRUE(tree.uniformRowHeights());
        EXPECT_EQ(tree.verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    }
}

TEST_F(TerminalPolishTest, ShownTableRowsAreSeventeenPixelsHigh)
{
    auto model = stringModel({"Sym"}, {{"ES"}, {"NQ"}});
    QTableView table;
    table.setModel(model.get());
    table.resize(200, 120);
    // Here show() brings the polish about, and the heights are read per row rather than from the
    // header's default.
    table.show();
    EXPECT_EQ(table.rowHeight(0), kTableRowHeightPx);
    EXPECT_EQ(table.rowHeight(1), kTableRowHeightPx);
}

TEST_F(TerminalPolishTest, CopyKeyPutsTheSelectionOnTheClipboardAndStopsThere)
{
    auto model = stringModel({"Sym", "P&L"}, {{"ES", "+140.50"}, {"NQ", "-20"}});
    KeyRecordingTable view;
    view.setModel(model.get());
    view.selectionModel()->select(model->index(0, 0), QItemSelectionModel::Select);
    view.selectionModel()->select(model->index(0, 1), QItemSelectionModel::Select);
    view.selectionModel()->select(model->index(1, 0), QItemSelectionModel::Select);
    // A known text beforehand shows that the key press replaced the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    sendCopyKey(&view);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ES\t+140.50\nNQ"));
    EXPECT_EQ(view.keysSeen, 0) << "a handled copy is consumed";
}

TEST_F(TerminalPolishTest, CopyKeyWithNothingToCopyReachesTheView)
{
    auto model = stringModel({"Sym"}, {{"ES"}});
    KeyRecordingTable view;
    view.setModel(model.get());
    view.selectionModel()->clear();
    // A current cell would give the copy a row to fall back on, and Qt's own table handling would
    // also copy that cell.
    ASSERT_FALSE(view.currentIndex().isValid());
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));

    sendCopyKey(&view);
    EXPECT_EQ(view.keysSeen, 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));

    KeyRecordingTable noModel;
    // Without a model there is no selection model either, and the key must still pass through to
    // the table.
    sendCopyKey(&noModel);
    EXPECT_EQ(noModel.keysSeen, 1);

    // A line edit's own copy is left to it.
    QLineEdit edit(QStringLiteral("typed"));
    edit.selectAll();
    sendCopyKey(&edit);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("typed"));
}

TEST_F(TerminalPolishTest, LastFocusedViewFollowsFocusIntoViewsOnlyAndClearsWhenGone)
{
    auto table = std::make_unique<QTableView>();
    QLineEdit edit;
    // One hand-made event serves for all the sends, and no window has to be active for it.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);

    QApplication::sendEvent(table.get(), &focusIn);
    EXPECT_EQ(lastFocusedItemView(), table.get());
    QApplication::sendEvent(&edit, &focusIn);
    EXPECT_EQ(lastFocusedItemView(), table.get()) << "focus in a non-view keeps the last table";

    QTreeView tree;
    QApplication::sendEvent(&tree, &focusIn);
    EXPECT_EQ(lastFocusedItemView(), &tree);
    // Focus goes back to the table so that the remembered view is the one destroyed next. The
    // result must then be null, neither a dangling pointer nor a return to the tree.
    QApplication::sendEvent(table.get(), &focusIn);
    table.reset();
    EXPECT_EQ(lastFocusedItemView(), nullptr);
}

} // namespace
} // namespace veltrane
