#pragma once

// Dock-state blobs in the docking library's XML, built from a list of areas.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace veltrane::testing_support {

struct DockAreaSpec {
    QStringList docks;
    QString current; // the area's current tab
};

// One main container, its areas side by side in one splitter, the first 900 pixels wide
// and the others 500, as the library saves them (sizes "900 500 " for two areas).
inline QByteArray dockStateXml(const std::vector<DockAreaSpec>& areas, const QByteArray& extraContainers = {})
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<QtAdvancedDockingSystem Version=\"1\" UserVersion=\"0\" Containers=\"1\">\n"
                     " <Container Floating=\"0\">\n";
    xml += "  <Splitter Orientation=\"|\" Count=\"" + QByteArray::number(qsizetype(areas.size())) + "\">\n";
    for (const DockAreaSpec& area : areas) {
        xml += "   <Area Tabs=\"" + QByteArray::number(area.docks.size()) + "\" Current=\"" + area.current.toUtf8()
            + "\">\n";
        for (const QString& dock : area.docks)
            xml += "    <Widget Name=\"" + dock.toUtf8() + "\" Closed=\"0\"/>\n";
        xml += "   </Area>\n";
    }
    QByteArray sizes;
    for (std::size_t i = 0; i < areas.size(); ++i)
        sizes += i == 0 ? "900 " : "500 ";
    xml += "   <Sizes>" + sizes + "</Sizes>\n  </Splitter>\n </Container>\n" + extraContainers
        + "</QtAdvancedDockingSystem>\n";
    return xml;
}

inline QByteArray nestedSplitterXml(int depth, const QByteArray& dock, const QByteArray& splitterEnd)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<QtAdvancedDockingSystem Version=\"1\" UserVersion=\"0\" Containers=\"1\">\n"
                     " <Container Floating=\"0\">\n";
    xml += QByteArray("<Splitter Orientation=\"|\" Count=\"1\">").repeated(depth);
    xml += "<Area Tabs=\"1\" Current=\"" + dock + "\"><Widget Name=\"" + dock + "\" Closed=\"0\"/></Area>";
    xml += splitterEnd.repeated(depth);
    xml += " </Container>\n</QtAdvancedDockingSystem>\n";
    return qCompress(xml, 9);
}

// A state the docking library cannot restore: `depth` splitters nested one in the next
// around one area, compressed as the terminal stores it. 50,000 of them take a few KB.
inline QByteArray nestedSplitterState(int depth, const QByteArray& dock = "chartCanvasV3")
{
    return nestedSplitterXml(depth, dock, "</Splitter>");
}

// The same nesting as the library writes it, each splitter closing with its sizes.
inline QByteArray nestedSplitterLayout(int depth, const QByteArray& dock = "chartCanvasV3")
{
    return nestedSplitterXml(depth, dock, "<Sizes>0 </Sizes></Splitter>");
}

// `count` floating windows, each holding one dock: `dock` in every one of them, or a dock
// of its own ("float-0", "float-1", ...) when none is named. To follow the main container.
inline QByteArray floatingWindowsXml(int count, const QByteArray& dock = {})
{
    QByteArray xml;
    for (int i = 0; i < count; ++i) {
        const QByteArray name = dock.isEmpty() ? "float-" + QByteArray::number(i) : dock;
        xml += " <Container Floating=\"1\"><Geometry>01 d9 d0 cb 00 03</Geometry>"
               "<Splitter Orientation=\"-\" Count=\"1\"><Area Tabs=\"1\" Current=\""
            + name + "\"><Widget Name=\"" + name + "\" Closed=\"0\"/></Area><Sizes>27 </Sizes></Splitter></Container>\n";
    }
    return xml;
}

// The saved layout of the old chart: the chart (current) with the tape, and a ladder.
inline QByteArray chartClassicLayout()
{
    return dockStateXml({{{QStringLiteral("chart-canvas-skia-spike"), QStringLiteral("time-and-sales-panel")},
                          QStringLiteral("chart-canvas-skia-spike")},
                         {{QStringLiteral("dom-v2-panel")}, QStringLiteral("dom-v2-panel")}});
}

} // namespace veltrane::testing_support
