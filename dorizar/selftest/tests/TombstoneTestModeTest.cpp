#include "selftest/TombstoneTestMode.h"

#include <QStringList>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The layout must be one the docking library reads: well-formed, with the retired chart
// sharing its area with the tape.
TEST(TombstoneTestModeTest, TheSeededLayoutIsWellFormedAndPutsTheRetiredChartBesideTheTape)
{
    QXmlStreamReader xml(tombstoneDockState());
    QList<QStringList> areas;
    QString sizes;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("Area"))
            areas.append(QStringList());
        else if (xml.name() == QLatin1String("Widget") && !areas.isEmpty())
            areas.last().append(xml.attributes().value(QLatin1String("Name")).toString());
        else if (xml.name() == QLatin1String("Sizes"))
            sizes = xml.readElementText();
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    ASSERT_EQ(areas.size(), 2);
    EXPECT_EQ(areas[0], QStringList{QStringLiteral("audit-log-panel")});
    EXPECT_EQ(areas[1], (QStringList{QStringLiteral("chart-canvas-skia-spike"), QStringLiteral("time-and-sales-panel")}));
    EXPECT_EQ(sizes, QStringLiteral("300 900 "));
}

} // namespace
} // namespace veltrane
