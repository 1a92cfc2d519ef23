#include "selftest/DockStateModes.h"

#include "selftest/CheckReporter.h"
#include "shell/DockStateRepair.h"

#include <QFile>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>

namespace veltrane {

namespace {

constexpr char kClassicChartKey[] = "chart-canvas-skia-spike";
constexpr char kChartV3Key[] = "chartCanvasV3";

struct OpenElement {
    QString name;
    int children = 0;
    bool floating = false;
    int widgets = 0;
};

OpenElement* nearest(QList<OpenElement>& stack, QLatin1String name)
{
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (it->name == name)
            return &*it;
    }
    return nullptr;
}

} // namespace

DockXmlSummary dockXmlSummary(const QByteArray& state)
{
    DockXmlSummary summary;
    const QByteArray xml = inflateDockState(state);
    if (xml.isEmpty())
        return summary;
    QXmlStreamReader reader(xml);
    QList<OpenElement> stack;
    QStringList names;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QString name = reader.name().toString();
            if (name == QLatin1String("Splitter") || name == QLatin1String("Area")) {
                if (OpenElement* splitter = nearest(stack, QLatin1String("Splitter")))
                    ++splitter->children;
            } else if (name == QLatin1String("Widget")) {
                names.append(reader.attributes().value(QLatin1String("Name")).toString());
                if (OpenElement* container = nearest(stack, QLatin1String("Container")))
                    ++container->widgets;
            }
            OpenElement element{name};
            element.floating = name == QLatin1String("Container")
                               && reader.attributes().value(QLatin1String("Floating")) == QLatin1String("1");
            stack.append(element);
        } else if (reader.isEndElement() && !stack.isEmpty()) {
            const OpenElement element = stack.takeLast();
            if (element.name == QLatin1String("Splitter") && element.children == 1)
                ++summary.singleChildSplitters;
            if (element.name == QLatin1String("Container") && element.floating && element.widgets == 0)
                ++summary.emptyFloatingContainers;
            if (OpenElement* container = nearest(stack, QLatin1String("Container")))
                container->widgets += element.widgets;
        }
    }
    if (reader.hasError())
        return DockXmlSummary{};
    std::sort(names.begin(), names.end());
    summary.widgetNames = names;
    summary.parsed = true;
    return summary;
}

QByteArray makeDockXmlFixture(const QString& first, const QString& second, const QString& current)
{
    const auto at = [](int level, const QString& line) { return QString(level, QLatin1Char(' ')) + line + u'\n'; };
    const auto widget = [](const QString& name) {
        return QStringLiteral("<Widget Name=\"%1\" Closed=\"0\"/>").arg(name.toHtmlEscaped());
    };
    QString xml;
    xml += at(0, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    xml += at(0, QStringLiteral("<QtAdvancedDockingSystem Version=\"1\" UserVersion=\"0\" Containers=\"1\">"));
    xml += at(1, QStringLiteral("<Container Floating=\"0\">"));
    xml += at(2, QStringLiteral("<Splitter Orientation=\"|\" Count=\"2\">"));
    xml += at(3, QStringLiteral("<Area Tabs=\"2\" Current=\"%1\">").arg(current.toHtmlEscaped()));
    xml += at(4, widget(first));
    xml += at(4, widget(second));
    xml += at(3, QStringLiteral("</Area>"));
    xml += at(3, QStringLiteral("<Area Tabs=\"1\" Current=\"dom-v2-panel\">"));
    xml += at(4, widget(QStringLiteral("dom-v2-panel")));
    xml += at(3, QStringLiteral("</Area>"));
    xml += at(3, QStringLiteral("<Sizes>900 500 </Sizes>"));
    xml += at(2, QStringLiteral("</Splitter>"));
    xml += at(1, QStringLiteral("</Container>"));
    xml += at(0, QStringLiteral("</QtAdvancedDockingSystem>"));
    return xml.toUtf8();
}

int runDockSanMode(const QString& path, std::FILE* out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(out, "docksan: FAIL cannot open %s\n", path.toLocal8Bit().constData());
        std::fflush(out);
        return 1;
    }
    const QByteArray input = file.readAll();
    file.close();

    QStringList log;
    CheckReporter report(QStringLiteral("docksan"), out);
    report.keepLinesIn(&log);

    const DockXmlSummary before = dockXmlSummary(input);
    DockStateRepairReport repair;
    const QByteArray repaired = repairDockState(input, &repair);
    report.note(QStringLiteral("docksan: stats parsed=%1 changed=%2 collapsed=%3 droppedFloats=%4 containers=%5->%6 "
                               "widgets=%7->%8 depth=%9->%10 bytes=%11->%12")
                    .arg(QString::number(int(repair.parsed)), QString::number(int(repair.changed)),
                         QString::number(repair.collapsed), QString::number(repair.droppedFloats),
                         QString::number(repair.containersBefore), QString::number(repair.containersAfter),
                         QString::number(repair.widgetsBefore), QString::number(repair.widgetsAfter),
                         QString::number(repair.depthBefore), QString::number(repair.depthAfter),
                         QString::number(input.size()), QString::number(repaired.size())));
    const DockXmlSummary after = dockXmlSummary(repaired);
    DockStateRepairReport second;
    const QByteArray again = repairDockState(repaired, &second);

    report.check(before.parsed, QStringLiteral("input parses as an ADS dock state"));
    report.check(repair.parsed, QStringLiteral("sanitizer parsed the blob"));
    report.check(after.parsed, QStringLiteral("sanitized output re-parses"));
    report.check(before.widgetNames == after.widgetNames,
                 QStringLiteral("every DockWidget id preserved (Widget Name multiset identical)"));
    report.check(repair.droppedFloats == before.emptyFloatingContainers,
                 QStringLiteral("dropped-floats count == the empty floats actually in the input"));
    report.check(after.emptyFloatingContainers == 0, QStringLiteral("zero empty floating containers remain"));
    report.check(after.singleChildSplitters <= repair.containersAfter,
                 QStringLiteral("wrapper splitter chains fully collapsed (only root unit wrappers may remain)"));
    report.check(!second.changed && again == repaired,
                 QStringLiteral("idempotent (second pass is a byte-identical no-op)"));

    report.note(QStringLiteral("docksan: RESULT %1 (%2 failure(s))")
                    .arg(report.failures() == 0 ? QStringLiteral("ALL PASS") : QStringLiteral("FAILED"),
                         QString::number(report.failures())));
    // Best effort: the lines above already reached standard error.
    QFile logFile(path + QStringLiteral(".docksan.txt"));
    if (logFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        logFile.write((log.join(u'\n') + u'\n').toUtf8());
    return report.failures();
}

int runDockRenameMode(std::FILE* out)
{
    const QString classic = QString::fromLatin1(kClassicChartKey);
    const QString v3 = QString::fromLatin1(kChartV3Key);
    const QString tape = QStringLiteral("time-and-sales-panel");
    const QString footprint = QStringLiteral("footprint-v2-panel");
    CheckReporter report(QStringLiteral("dockrename"), out);

    const QByteArray classicOnly = makeDockXmlFixture(classic, tape, classic);
    bool changed = false;
    const QByteArray renamed = renameDockInState(classicOnly, classic, v3, &changed);
    const QSet<QString> names = dockNamesInState(renamed);
    report.check(changed && names.contains(v3) && !names.contains(classic),
                 QStringLiteral("Classic-only layout: V3 named, Classic gone"));
    report.check(names == QSet<QString>{v3, tape, QStringLiteral("dom-v2-panel")},
                 QStringLiteral("every other dock kept, none invented"));
    report.check(renamed.contains("Current=\"chartCanvasV3\"") && !renamed.contains("skia-spike"),
                 QStringLiteral("the area's current tab follows the rename"));
    report.check(renamed.startsWith("<?xml") && renamed.contains("<Sizes>900 500 </Sizes>"),
                 QStringLiteral("plain XML stays plain, splitter sizes untouched"));
    DockStateRepairReport repair;
    repairDockState(renamed, &repair);
    report.check(repair.parsed && repair.widgetsAfter == 3, QStringLiteral("the result parses as an ADS state (3 docks)"));

    bool compressedChanged = false;
    const QByteArray compressed = renameDockInState(qCompress(classicOnly, 9), classic, v3, &compressedChanged);
    report.check(compressedChanged && !compressed.startsWith("<?xml") && dockNamesInState(compressed).contains(v3),
                 QStringLiteral("compressed blob renamed and still compressed"));

    const QByteArray bothCharts = makeDockXmlFixture(classic, v3, v3);
    bool bothChanged = true;
    report.check(renameDockInState(bothCharts, classic, v3, &bothChanged) == bothCharts && !bothChanged,
                 QStringLiteral("layout with both charts: bytes untouched"));

    const QByteArray noClassic = makeDockXmlFixture(tape, footprint, footprint);
    report.check(renameDockInState(noClassic, classic, v3) == noClassic,
                 QStringLiteral("layout without Classic: bytes untouched"));

    bool secondChanged = true;
    report.check(renameDockInState(renamed, classic, v3, &secondChanged) == renamed && !secondChanged,
                 QStringLiteral("second pass is a byte-identical no-op"));

    const QByteArray corrupt("not a dock state");
    report.check(renameDockInState(corrupt, classic, v3) == corrupt, QStringLiteral("corrupt blob returned as is"));

    std::fprintf(out, "dockrename: %s (%d failure(s))\n", report.failures() == 0 ? "PASSED" : "FAILED",
                 report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
