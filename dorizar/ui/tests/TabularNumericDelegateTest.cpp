#include "ui/TabularNumericDelegate.h"

#include "StyleTestSupport.h"

#include <QLocale>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(TabularNumericDelegateTest, NumbersReadTheSameOnEveryMachine)
{
    const TabularNumericDelegate delegate(2);
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        QVariant value;
        const char* shown;
    } cases[] = {
        {QVariant(1234567), "1,234,567"},
        {QVariant(qint64(-9876543210)), "-9,876,543,210"},
        {QVariant(quint64(1000)), "1,000"},
        {QVariant(4521.256), "4521.26"},
        {QVariant(-0.5), "-0.50"},
        {QVariant(QStringLiteral("WORKING")), "WORKING"},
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
        initStyleOption(&option, index);
        return option.displayAlignment;
    }
};

TEST(TabularNumericDelegateTest, EveryCellIsRightAlignedAndCentred)
{
    test::styleTestApp();
    QStandardItemModel model(1, 2);
    model.setData(model.index(0, 0), QStringLiteral("ES"));
    model.setData(model.index(0, 1), 12.5);
    const AlignmentProbe delegate(1);
    for (int column : {0, 1})
        EXPECT_EQ(delegate.alignmentOf(model.index(0, column)), Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace
} // namespace veltrane
