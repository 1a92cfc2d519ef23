#include "ui/InterfaceTexts.h"

#include "StyleTestSupport.h"

#include <QLabel>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace veltrane {
namespace {

// A headline panel: a caption, a headline label that came with the feed and a table whose
// company column came with it too, marked each as the house marks data.
struct HeadlinePanel {
    QWidget window;
    QLabel* headline = nullptr;
    QStandardItemModel model{2, 2};
    QTableView* table = nullptr;

    HeadlinePanel()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("LATEST HEADLINE"), &window));
        headline = new QLabel(QStringLiteral("Granmoor Brands beats estimates"), &window);
        layout->addWidget(headline);
        table = new QTableView(&window);
        table->setModel(&model);
        model.setHorizontalHeaderLabels({QStringLiteral("Company"), QStringLiteral("Move")});
        model.setItem(0, 0, new QStandardItem(QStringLiteral("Ironvale Materials plc")));
        model.setItem(0, 1, new QStandardItem(QStringLiteral("Gap up")));
        model.setItem(1, 0, new QStandardItem(QStringLiteral("Orrin Energy Inc")));
        model.setItem(1, 1, new QStandardItem(QStringLiteral("Halted")));
        table->setWordWrap(false);
        table->setColumnWidth(0, 240);
        layout->addWidget(table);
        window.resize(480, 260);
        window.show();
    }
};

struct DataMarkCase {
    const char* name;
    std::function<void(HeadlinePanel&)> mark;
    QStringList left;   // data the mark leaves out
    QStringList kept;   // what stays read
};

void PrintTo(const DataMarkCase& mark, std::ostream* out)
{
    *out << mark.name;
}

class InterfaceTextsDataTest : public ::testing::TestWithParam<DataMarkCase> {};

// What came with the data is not the interface, whichever way it is marked; the words of the
// interface beside it (the caption, the column heads, a cell of the interface's) stay read.
TEST_P(InterfaceTextsDataTest, DataMarkedTextsAreLeftOutAndTheInterfaceBesideThemIsRead)
{
    test::styleTestApp();
    HeadlinePanel panel;
    GetParam().mark(panel);
    const QStringList texts = interfaceTexts(panel.window);
    for (const QString& text : GetParam().left)
        EXPECT_FALSE(texts.contains(text)) << text.toStdString();
    for (const QString& text : GetParam().kept + QStringList{QStringLiteral("LATEST HEADLINE"), QStringLiteral("Company"),
                                                             QStringLiteral("Move"), QStringLiteral("Gap up")})
        EXPECT_TRUE(texts.contains(text)) << text.toStdString() << " in " << texts.join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Marks, InterfaceTextsDataTest,
    ::testing::Values(
        DataMarkCase{"Label", [](HeadlinePanel& p) { markShownAsData(*p.headline); },
                     {QStringLiteral("Granmoor Brands beats estimates")}, {QStringLiteral("Ironvale Materials plc")}},
        DataMarkCase{"Cell",
                     [](HeadlinePanel& p) { p.model.item(0, 0)->setData(true, kShownAsDataRole); },
                     {QStringLiteral("Ironvale Materials plc")},
                     {QStringLiteral("Orrin Energy Inc"), QStringLiteral("Granmoor Brands beats estimates")}},
        DataMarkCase{"Column",
                     [](HeadlinePanel& p) { p.model.setHeaderData(0, Qt::Horizontal, true, kShownAsDataRole); },
                     {QStringLiteral("Ironvale Materials plc"), QStringLiteral("Orrin Energy Inc")},
                     {QStringLiteral("Halted")}},
        // A model that answers a role it does not know with its alignment marks nothing.
        DataMarkCase{"NotABool",
                     [](HeadlinePanel& p) { p.model.item(0, 1)->setData(int(Qt::AlignCenter), kShownAsDataRole); },
                     {}, {QStringLiteral("Ironvale Materials plc")}}),
    [](const auto& info) { return std::string(info.param.name); });


// A row of a painted tape: its caption is the interface's, the recipient it names the feed's.
class PaintedAwardRow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        drawText(painter, QRect(0, 0, 120, 20), Qt::AlignLeft, QStringLiteral("LARGEST AWARDS"));
        drawDataText(painter, QRect(0, 20, 300, 20), Qt::AlignLeft, QStringLiteral("Westmarch Point Construction Inc"));
        drawText(painter, QRect(0, 40, 120, 20), Qt::AlignLeft, QStringLiteral("$4.2M"));
    }
};

TEST(InterfaceTextsTest, APainterHoldingPaintingDataLeavesItsTextOutAndReadsTheRest)
{
    test::styleTestApp();
    PaintedAwardRow row;
    row.resize(320, 70);
    row.show();
    EXPECT_EQ(interfaceTexts(row), (QStringList{QStringLiteral("LARGEST AWARDS"), QStringLiteral("$4.2M")}));
}

} // namespace
} // namespace veltrane
