/*
 * Checks that the numeric table delegate shows US style numbers whatever locale is passed in or
 * set as default. Text is checked through displayText, alignment through a subclass that opens a
 * protected method, and painting by comparing a grabbed one-cell table with one that Qt paints
 * from ready-made text. There is no fixture, so the tests that go beyond plain text make the
 * shared application themselves.
 */
#include "ui/TabularNumericDelegate.h"

#include "StyleTestSupport.h"

#include <QDate>
#include <QLocale>
#include <QStandardItemModel>
#include <QHeaderView>
#include <QImage>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(TabularNumericDelegateTest, NumbersReadTheSameOnEveryMachine)
{
    // The 2 is the number of decimals for floating-point values, so 4521.256 reads 4,521.26.
    // Integers get grouping but no decimals, and text passes through unchanged.
    const TabularNumericDelegate delegate(nullptr, 2);
    // German would swap the two separators, so any use of the passed locale shows up in the text.
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        QVariant value;
        const char* shown;
    } cases[] = {
        {QVariant(1234567), "1,234,567"},
        {QVariant(qint64(-9876543210)), "-9,876,543,210"},
        {QVariant(quint64(1000)), "1,000"},
        {QVariant(4521.256), "4,521.26"},
        {QVariant(1234.5), "1,234.50"},
        {QVariant(1234.5f), "1,234.50"},
        {QVariant(-1234567.891), "-1,234,567.89"},
        {QVariant(-0.5), "-0.50"},
        {QVariant(QStringLiteral("WORKING")), "WORKING"},
        {QVariant(QDate(2026, 3, 4)), "3/4/26"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(delegate.displayText(c.value, german), QString::fromLatin1(c.shown)) << c.shown;
}

class AlignmentProbe : public TabularNumericDelegate {
public:
    using TabularNumericDelegate::TabularNumericDelegate;
    Qt::Alignment alignmentOf(const QModelIndex& index) const
    {
        QStyleOptionViewItem option;
        // initStyleOption is protected, so only a derived class can ask the delegate for the
        // alignment it sets.
        initStyleOption(&option, index);
        return option.displayAlignment;
    }
};

TEST(TabularNumericDelegateTest, EveryCellIsRightAlignedAndCentred)
{
    test::styleTestApp();
    QStandardItemModel model(1, 2);
    // The model holds no alignment role, so the result comes from the delegate, for text as well
    // as numbers.
    model.setData(model.index(0, 0), QStringLiteral("ES"));
    model.setData(model.index(0, 1), 12.5);
    const AlignmentProbe delegate(nullptr, 1);
    for (int column : {0, 1})
        EXPECT_EQ(delegate.alignmentOf(model.index(0, column)), Qt::AlignRight | Qt::AlignVCenter);
}

// One cell, no headers, no grid: what the delegate paints and nothing else.
QImage paintedCell(const QVariant& value, QStyledItemDelegate* delegate)
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), value);
    // Without the delegate, the model has to supply the same alignment, or the reference would
    // differ in position.
    if (!delegate)
        model.setData(model.index(0, 0), int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
    QTableView view;
    view.setModel(&model);
    view.horizontalHeader()->hide();
    view.verticalHeader()->hide();
    view.setShowGrid(false);
    view.setFrameShape(QFrame::NoFrame);
    view.setFocusPolicy(Qt::NoFocus);
    if (delegate) {
        // setItemDelegate does not take ownership, so the view is made the parent and deletes the
        // delegate on return. Callers must pass one made with new and not use it again.
        delegate->setParent(&view);
        view.setItemDelegate(delegate);
    }
    // The single cell fills the whole 160 by 30 view.
    view.resize(160, 30);
    view.setColumnWidth(0, 160);
    view.setRowHeight(0, 30);
    return view.grab().toImage();
}

TEST(TabularNumericDelegateTest, PaintsUsDigitsRightAlignedUnderAGermanLocale)
{
    test::styleTestApp();
    // Set before the delegate and the view exist, so both are created under the German default.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QImage painted = paintedCell(1234.5, new TabularNumericDelegate(nullptr, 2));
    const QImage us = paintedCell(QStringLiteral("1,234.50"), nullptr);
    const QImage german = paintedCell(QStringLiteral("1.234,50"), nullptr);
    // The default locale belongs to the whole process and must not stay German for later tests.
    QLocale::setDefault(QLocale::c());

    EXPECT_EQ(painted, us);
    // Also guards the check above, which blank cells would pass.
    EXPECT_NE(painted, german);
}

} // namespace
} // namespace veltrane
