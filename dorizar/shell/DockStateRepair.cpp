#include "shell/DockStateRepair.h"

#include "services/BoundedInflate.h"
#include "services/Logger.h"

#include <QtGlobal>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <optional>

namespace veltrane {

namespace {

constexpr int kCompressionLevel = 9;
// qCompress's length header ahead of the zlib stream.
constexpr qsizetype kCompressedHeaderBytes = 4;

bool isPlainState(const QByteArray& state)
{
    return state.startsWith("<?xml");
}

// qCompress leads with the inflated size (32-bit big-endian). A claim past the bound is
// refused without inflating; one within it proves nothing, so the inflate counts as well.
bool claimsBoundedSize(const QByteArray& state)
{
    const auto byte = [&state](int i) { return quint32(quint8(state[i])); };
    const quint32 claimed = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
    return claimed <= quint32(kMaxInflatedBytes);
}

// In the form the input had.
QByteArray inInputForm(const QByteArray& xml, const QByteArray& input)
{
    return isPlainState(input) ? xml : qCompress(xml, kCompressionLevel);
}

// The attribute that names the dock in this element: a widget's `Name`, an area's
// `Current` tab; empty for other elements.
QString dockKeyAttribute(QStringView element)
{
    if (element == u"Widget")
        return QStringLiteral("Name");
    if (element == u"Area")
        return QStringLiteral("Current");
    return {};
}

// Copies the current start tag, the named attribute's value replaced.
void writeRenamedStartElement(QXmlStreamWriter& writer, const QXmlStreamReader& reader, const QString& attribute,
                              const QString& newValue)
{
    writer.writeStartElement(reader.namespaceUri().toString(), reader.name().toString());
    for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations())
        writer.writeNamespace(declaration.namespaceUri().toString(), declaration.prefix().toString());
    for (const QXmlStreamAttribute& source : reader.attributes()) {
        const QString value = source.qualifiedName() == attribute ? newValue : source.value().toString();
        if (source.namespaceUri().isEmpty())
            writer.writeAttribute(source.qualifiedName().toString(), value);
        else
            writer.writeAttribute(source.namespaceUri().toString(), source.name().toString(), value);
    }
}


constexpr char kNoDockStateSanitizeEnv[] = "VELTRANE_NO_DOCKSTATE_SANITIZE";
constexpr char kDockStateRootElement[] = "QtAdvancedDockingSystem";
// The library nests a few levels per split; anything deeper is foreign and would only
// exhaust the stack of the recursive reader.
constexpr int kMaxDockXmlDepth = 256;
// A few elements per dock; a layout of every panel the terminal has stays far below.
constexpr int kMaxDockXmlElements = 100000;

enum class DockXmlRead { Read, Damaged, TooDeep, TooMany };

struct DockXmlReading {
    QXmlStreamReader& reader;
    int elements = 0;
    DockXmlRead result = DockXmlRead::Read;

    bool refuse(DockXmlRead why)
    {
        result = why;
        return false;
    }
};

bool readDockXmlElement(DockXmlReading& reading, DockXmlNode& node, int depth)
{
    if (depth > kMaxDockXmlDepth)
        return reading.refuse(DockXmlRead::TooDeep);
    if (++reading.elements > kMaxDockXmlElements)
        return reading.refuse(DockXmlRead::TooMany);
    QXmlStreamReader& reader = reading.reader;
    node.name = reader.name().toString();
    for (const QXmlStreamAttribute& attribute : reader.attributes())
        node.attributes.append({attribute.qualifiedName().toString(), attribute.value().toString()});
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            DockXmlNode child;
            if (!readDockXmlElement(reading, child, depth + 1))
                return false;
            node.children.append(std::move(child));
            break;
        }
        case QXmlStreamReader::Characters:
            if (!reader.isWhitespace())
                node.text += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            return true;
        case QXmlStreamReader::Invalid:
            return reading.refuse(DockXmlRead::Damaged);
        default:
            break;
        }
    }
    return reading.refuse(DockXmlRead::Damaged);
}

void writeDockXmlElement(QXmlStreamWriter& writer, const DockXmlNode& node)
{
    writer.writeStartElement(node.name);
    for (const auto& [name, value] : node.attributes)
        writer.writeAttribute(name, value);
    if (!node.children.isEmpty()) {
        for (const DockXmlNode& child : node.children)
            writeDockXmlElement(writer, child);
    } else if (!node.text.isEmpty()) {
        writer.writeCharacters(node.text);
    }
    writer.writeEndElement();
}

int dockWidgetCount(const DockXmlNode& node)
{
    int count = node.name == u"Widget" ? 1 : 0;
    for (const DockXmlNode& child : node.children)
        count += dockWidgetCount(child);
    return count;
}

int dockSplitterDepth(const DockXmlNode& node)
{
    int deepest = 0;
    for (const DockXmlNode& child : node.children)
        deepest = std::max(deepest, dockSplitterDepth(child));
    return deepest + (node.name == u"Splitter" ? 1 : 0);
}

int dockContainerCount(const DockXmlNode& root)
{
    return int(std::count_if(root.children.cbegin(), root.children.cend(),
                             [](const DockXmlNode& child) { return child.name == u"Container"; }));
}

QString dockXmlAttribute(const DockXmlNode& node, QStringView name)
{
    for (const auto& [key, value] : node.attributes) {
        if (key == name)
            return value;
    }
    return {};
}

bool isEmptyFloatingContainer(const DockXmlNode& node)
{
    return node.name == u"Container" && dockXmlAttribute(node, u"Floating") == u"1" && dockWidgetCount(node) == 0;
}

bool isDockPane(const DockXmlNode& node)
{
    return node.name == u"Splitter" || node.name == u"Area";
}

// Chains fold from the inside out; a splitter with exactly one pane gives way to it.
DockXmlNode foldWrapperSplitter(DockXmlNode splitter, int& collapsed)
{
    for (DockXmlNode& child : splitter.children) {
        if (child.name == u"Splitter")
            child = foldWrapperSplitter(std::move(child), collapsed);
    }
    if (std::count_if(splitter.children.cbegin(), splitter.children.cend(), isDockPane) != 1)
        return splitter;
    ++collapsed;
    return *std::find_if(splitter.children.cbegin(), splitter.children.cend(), isDockPane);
}

// A container's top layout keeps one splitter level around a lone area.
DockXmlNode unitWrapperSplitter(DockXmlNode area)
{
    DockXmlNode sizes;
    sizes.name = QStringLiteral("Sizes");
    sizes.text = QStringLiteral("0 ");
    DockXmlNode wrapper;
    wrapper.name = QStringLiteral("Splitter");
    wrapper.attributes = {{QStringLiteral("Orientation"), QStringLiteral("|")}, {QStringLiteral("Count"), QStringLiteral("1")}};
    wrapper.children = {std::move(area), std::move(sizes)};
    return wrapper;
}

void foldContainerSplitters(DockXmlNode& container, int& collapsed)
{
    for (DockXmlNode& child : container.children) {
        if (child.name != u"Splitter")
            continue;
        DockXmlNode folded = foldWrapperSplitter(std::move(child), collapsed);
        if (folded.name == u"Area") {
            child = unitWrapperSplitter(std::move(folded));
            --collapsed;
        } else {
            child = std::move(folded);
        }
    }
}

void setDockXmlAttribute(DockXmlNode& node, const QString& name, const QString& value)
{
    for (auto& [key, current] : node.attributes) {
        if (key == name) {
            current = value;
            return;
        }
    }
    node.attributes.append({name, value});
}

// The whole document, or nothing (and why in `why`) when it is not a complete dock-state
// document within the bounds.
std::optional<DockXmlNode> readDockXmlDocument(const QByteArray& xml, DockXmlRead* why = nullptr)
{
    QXmlStreamReader reader(xml);
    DockXmlReading reading{reader};
    const auto refused = [&](DockXmlRead reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    while (!reader.atEnd() && !reader.isStartElement())
        reader.readNext();
    if (!reader.isStartElement() || reader.name() != QLatin1String(kDockStateRootElement))
        return refused(DockXmlRead::Damaged);
    DockXmlNode root;
    if (!readDockXmlElement(reading, root, 0))
        return refused(reading.result);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        return refused(DockXmlRead::Damaged);
    if (why)
        *why = DockXmlRead::Read;
    return root;
}

// A compressed state inflated within the bound; empty, the outcome saying why, when it is
// oversized or damaged.
QByteArray inflateDockStateFor(const QByteArray& state, InflateOutcome* outcome)
{
    *outcome = InflateOutcome::Damaged;
    if (state.isEmpty())
        return {};
    if (isPlainState(state)) {
        *outcome = InflateOutcome::Inflated;
        return state;
    }
    if (state.size() <= kCompressedHeaderBytes)
        return {};
    if (!claimsBoundedSize(state)) {
        *outcome = InflateOutcome::OverLimit;
        return {};
    }
    return inflateBounded(QByteArrayView(state).sliced(kCompressedHeaderBytes), kMaxInflatedBytes, outcome);
}

QString dockXmlRefusalText(DockXmlRead why)
{
    switch (why) {
    case DockXmlRead::TooDeep:
        return QStringLiteral("its panels nest deeper than %1 levels").arg(kMaxDockXmlDepth);
    case DockXmlRead::TooMany:
        return QStringLiteral("it holds more than %1 elements").arg(kMaxDockXmlElements);
    default:
        return QStringLiteral("it is damaged or not a panel layout");
    }
}

QByteArray writeDockXmlDocument(const DockXmlNode& root)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writeDockXmlElement(writer, root);
    writer.writeEndDocument();
    return xml;
}

} // namespace

bool dockStateRepairDisabled()
{
    return qEnvironmentVariableIsSet(kNoDockStateSanitizeEnv);
}

QByteArray repairDockState(const QByteArray& state, DockStateRepairReport* report)
{
    DockStateRepairReport local;
    DockStateRepairReport& out = report ? *report : local;
    out = DockStateRepairReport{};
    if (state.isEmpty())
        return state;
    const QByteArray xml = inflateDockState(state);
    if (xml.isEmpty())
        return state;
    std::optional<DockXmlNode> root = readDockXmlDocument(xml);
    if (!root)
        return state;

    out.parsed = true;
    out.widgetsBefore = dockWidgetCount(*root);
    out.depthBefore = dockSplitterDepth(*root);
    out.containersBefore = dockContainerCount(*root);

    const qsizetype childrenBefore = root->children.size();
    root->children.removeIf(isEmptyFloatingContainer);
    out.droppedFloats = int(childrenBefore - root->children.size());
    for (DockXmlNode& child : root->children) {
        if (child.name == u"Container")
            foldContainerSplitters(child, out.collapsed);
    }

    out.widgetsAfter = dockWidgetCount(*root);
    out.depthAfter = dockSplitterDepth(*root);
    out.containersAfter = dockContainerCount(*root);
    if (out.widgetsAfter != out.widgetsBefore) {
        out = DockStateRepairReport{};
        out.parsed = true;
        return state;
    }
    if (out.collapsed == 0 && out.droppedFloats == 0)
        return state;

    setDockXmlAttribute(*root, QStringLiteral("Containers"), QString::number(out.containersAfter));
    out.changed = true;
    return inInputForm(writeDockXmlDocument(*root), state);
}

// Damaged or foreign bytes inflate to nothing, which every caller treats as unreadable.
QByteArray inflateDockState(const QByteArray& state)
{
    InflateOutcome outcome = InflateOutcome::Damaged;
    QByteArray xml = inflateDockStateFor(state, &outcome);
    if (outcome == InflateOutcome::OverLimit)
        logFormat(LogLevel::Warn, "dock state: refused, {} bytes that inflate past {} bytes", state.size(),
                  kMaxInflatedBytes);
    return xml;
}

QByteArray dockXmlForLibrary(const QByteArray& state, QString* refusal)
{
    if (refusal)
        refusal->clear();
    if (state.isEmpty())
        return {};
    const auto refuse = [&](const QString& why) {
        logFormat(LogLevel::Warn, "dock state: refused before the docking library ({} bytes): {}", state.size(),
                  why.toStdString());
        if (refusal)
            *refusal = why;
        return QByteArray();
    };
    InflateOutcome outcome = InflateOutcome::Damaged;
    const QByteArray xml = inflateDockStateFor(state, &outcome);
    if (outcome == InflateOutcome::OverLimit)
        return refuse(QStringLiteral("it inflates past %1 MiB").arg(kMaxInflatedBytes >> 20));
    if (xml.isEmpty())
        return refuse(dockXmlRefusalText(DockXmlRead::Damaged));
    DockXmlRead why = DockXmlRead::Damaged;
    if (!readDockXmlDocument(xml, &why))
        return refuse(dockXmlRefusalText(why));
    return xml;
}

QSet<QString> dockNamesInState(const QByteArray& state)
{
    QSet<QString> names;
    QXmlStreamReader reader(inflateDockState(state));
    while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::Invalid) {
        if (!reader.isStartElement() || reader.name() != u"Widget")
            continue;
        const QString name = reader.attributes().value(QLatin1String("Name")).toString();
        if (!name.isEmpty())
            names.insert(name);
    }
    return names;
}

QByteArray renameDockInState(const QByteArray& state, const QString& oldName, const QString& newName,
                             bool* changed)
{
    if (changed)
        *changed = false;
    if (state.isEmpty() || oldName.isEmpty() || newName.isEmpty() || oldName == newName)
        return state;
    const QSet<QString> names = dockNamesInState(state);
    if (!names.contains(oldName) || names.contains(newName))
        return state;
    const QByteArray xml = inflateDockState(state);
    if (xml.isEmpty())
        return state;

    QByteArray copy;
    QXmlStreamWriter writer(&copy);
    writer.setAutoFormatting(true);
    QXmlStreamReader reader(xml);
    int rewrites = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError())
            return state;
        if (reader.isCharacters() && reader.isWhitespace())
            continue;
        const QString attribute = reader.isStartElement() ? dockKeyAttribute(reader.name()) : QString();
        if (!attribute.isEmpty() && reader.attributes().value(attribute) == oldName) {
            writeRenamedStartElement(writer, reader, attribute, newName);
            ++rewrites;
            continue;
        }
        writer.writeCurrentToken(reader);
    }
    if (rewrites == 0)
        return state;
    if (changed)
        *changed = true;
    return inInputForm(copy, state);
}

} // namespace veltrane
