/*
 * Fills a three by three model and compares the text built from it with expected strings, first
 * from the model directly and then through a table view. The whole-model export runs through a
 * writer passed in by the caller, so the same checks can be run on another writer. The view checks
 * share one view and depend on their order, as each starts from the selection and hidden column
 * left by the one before.
 */
#include "selftest/TableCopySelfTest.h"

#include "panels/framework/ModelToDelimitedText.h"
#include "selftest/CheckReporter.h"

#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTableView>

namespace veltrane {

namespace tablecopymode {
namespace {

void fillFixture(QStandardItemModel& model)
{
    model.setHorizontalHeaderLabels({QStringLiteral("Sym"), QStringLiteral("Qty"), QStringLiteral("P&L")});
    const char* const cells[3][3] = {
        {"ES", "2", "+140.50"},
        {"NQ", "-1", "-85.00"},
        {"GC, spot", "1", "he said \"buy\""},
    };
    // The model takes ownership of each item, so nothing is deleted here.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            model.setItem(row, column, new QStandardItem(QString::fromUtf8(cells[row][column])));
    }
}

// The parameter hides the library function of the same name, so the three export checks on the
// model use the given writer. The selection and view checks call the library directly and don't
// depend on it.
void runChecks(CheckReporter& tablecopyCheck, const ModelTextWriter& modelToDelimitedText)
{
    QStandardItemModel model(3, 3);
    fillFixture(model);

    // Row 0 is picked without its middle cell. The expected text closes that gap instead of
    // leaving an empty field: ES, tab, +140.50, then NQ on a line of its own.
    const QModelIndexList picked{model.index(0, 0), model.index(0, 2), model.index(1, 0)};
    tablecopyCheck.check(indexesToDelimitedText(&model, picked) == QLatin1String("ES\t+140.50\nNQ"),
                         QStringLiteral("selection-tsv-groups-rows"));
    // The predicate answers true for a column to leave out, so Qty goes missing from the header as
    // well as from the rows.
    const QString allTsv = modelToDelimitedText(&model, QLatin1Char('\t'), true, [](int column) { return column == 1; });
    tablecopyCheck.check(allTsv.startsWith(QLatin1String("Sym\tP&L\n")) && allTsv.contains(QLatin1String("ES\t+140.50")),
                         QStringLiteral("all-tsv-headers-and-hidden-skip"));
    const QString csv = modelToDelimitedText(&model, QLatin1Char(','), true, {});
    tablecopyCheck.check(csv.contains(QLatin1String("\"GC, spot\"")), QStringLiteral("csv-quotes-comma-cell"));
    // The cell he said "buy" must come out with each inner quote doubled and one more pair around
    // the whole, which gives three quotes in a row at its end.
    tablecopyCheck.check(csv.contains(QLatin1String("\"he said \"\"buy\"\"\"")), QStringLiteral("csv-doubles-embedded-quotes"));

    QTableView view;
    view.setModel(&model);
    view.setColumnHidden(1, true);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.selectRow(0);
    tablecopyCheck.check(selectionToTsv(&view) == QLatin1String("ES\t+140.50"), QStringLiteral("view-row-copy-skips-hidden"));
    view.selectionModel()->clearSelection();
    // NoUpdate moves the current cell without selecting it. The selection stays empty, so the copy
    // has to fall back to the current row, NQ.
    view.selectionModel()->setCurrentIndex(model.index(1, 0), QItemSelectionModel::NoUpdate);
    tablecopyCheck.check(selectionToTsv(&view) == QLatin1String("NQ\t-85.00"), QStringLiteral("view-current-row-fallback"));
    // This view has no model set, so the copy must cope with that and return empty text.
    const QTableView empty;
    tablecopyCheck.check(selectionToTsv(&empty).isEmpty(), QStringLiteral("empty-view-safe"));
    tablecopyCheck.check(viewToDelimitedText(&view, QLatin1Char('\t'), true).startsWith(QLatin1String("Sym\tP&L\n")),
                         QStringLiteral("view-all-respects-hidden"));
}

} // namespace
} // namespace tablecopymode

int tableCopySelfTest(const QString& selectorValue, std::FILE* out)
{
    return tableCopySelfTest(selectorValue, modelToDelimitedText, out);
}

int tableCopySelfTest(const QString& selectorValue, const ModelTextWriter& writer, std::FILE* out)
{
    CheckReporter tablecopyCheck(QStringLiteral("tablecopy"), out);
    tablecopyCheck.appendLinesToFileNamedBy(selectorValue);
    tablecopymode::runChecks(tablecopyCheck, writer);
    const int failures = tablecopyCheck.failures();
    std::fprintf(out, "tablecopy: %s (%d failure(s))\n", failures == 0 ? "ALL PASS" : "FAILED", failures);
    std::fflush(out);
    return failures;
}

} // namespace veltrane
