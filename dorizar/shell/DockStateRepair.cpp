#include "shell/DockStateRepair.h"

#include "services/BoundedInflate.h"
#include "services/Logger.h"
#include "ui/Translate.h"

#include <QtGlobal>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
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

// A reason goes into a message the trader reads: in the language shown, filled after.
QString dockReasonText(const char* text)
{
    return translateUtf8(text);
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
// The library builds a window for each, and each costs it more than the one before.
constexpr int kMaxFloatingWindows = 32;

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
        return dockReasonText("its panels nest deeper than %1 levels").arg(kMaxDockXmlDepth);
    case DockXmlRead::TooMany:
        return dockReasonText("it holds more than %1 elements").arg(kMaxDockXmlElements);
    default:
        return dockReasonText("it is damaged or not a panel layout");
    }
}

// The docking library restores what its own save writes and trusts it: an element out of
// place misaligns its reader (a crash), a word among the sizes never ends its loop. So a
// state goes to it only when it has the shape that save gives it, as these check.
constexpr int kNewestDockStateVersion = 1;
// QWIDGETSIZE_MAX: no pane is larger.
constexpr int kMaxPaneSize = 16777215;
// Every dock area (left, right, top, bottom, centre) and every area flag the library has.
constexpr uint kAllDockAreas = 0x1f;
constexpr uint kAllDockAreaFlags = 0x1;

// A decimal number of digits only, as the library writes it; nothing for anything else.
std::optional<int> wholeNumber(QStringView text)
{
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return text.toInt();
}

bool isAsciiHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isHexWithin(QStringView text, uint mask)
{
    if (text.isEmpty() || text.size() > 8)
        return false;
    for (const QChar c : text) {
        if (!isAsciiHexDigit(c))
            return false;
    }
    return (text.toUInt(nullptr, 16) & ~mask) == 0;
}

QString quoted(const QString& value)
{
    return QStringLiteral("\"%1\"").arg(value.left(40));
}

QString strayTextFault(const DockXmlNode& node)
{
    if (node.text.isEmpty())
        return {};
    return dockReasonText("its %1 holds stray text").arg(node.name);
}

QString misplacedFault(const DockXmlNode& child, const DockXmlNode& parent)
{
    return dockReasonText("its %1 holds a misplaced element %2").arg(parent.name, child.name.left(40));
}

QString sizesFault(const DockXmlNode& sizes, int panes)
{
    if (!sizes.children.isEmpty())
        return misplacedFault(sizes.children.first(), sizes);
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList words = sizes.text.split(spaces, Qt::SkipEmptyParts);
    for (const QString& word : words) {
        const std::optional<int> size = wholeNumber(word);
        if (!size || *size > kMaxPaneSize)
            return dockReasonText("a pane size %1 is not a whole number of pixels").arg(quoted(word));
    }
    if (words.size() != panes)
        return dockReasonText("a Splitter lists %1 sizes for %2 panes")
            .arg(QString::number(words.size()), QString::number(panes));
    return {};
}

// The window being read (0 the main one), and the window each named dock was met in.
struct DockWalk {
    qsizetype window = 0;
    QHash<QString, qsizetype> places;
};

QString widgetFault(const DockXmlNode& widget, DockWalk& walk)
{
    if (!widget.children.isEmpty())
        return misplacedFault(widget.children.first(), widget);
    if (const QString fault = strayTextFault(widget); !fault.isEmpty())
        return fault;
    // A dock without a key is saved as one without a name; the library places none.
    const QString name = dockXmlAttribute(widget, u"Name");
    const QString closed = dockXmlAttribute(widget, u"Closed");
    if (closed != u"0" && closed != u"1")
        return dockReasonText("the Widget %1 is marked Closed=%2, not 0 or 1").arg(quoted(name), quoted(closed));
    if (name.isEmpty())
        return {};
    // A dock has one place: moved out of an area the library has placed, it leaves that
    // area dangling, and a dock in every floating window makes each of them anew.
    if (const auto met = walk.places.constFind(name); met != walk.places.cend()) {
        return dockReasonText(*met == walk.window ? "the Widget %1 appears twice in one window"
                                              : "the Widget %1 appears in two windows")
            .arg(quoted(name));
    }
    walk.places.insert(name, walk.window);
    return {};
}

QString areaAttributeFault(const DockXmlNode& area, const QStringList& docks)
{
    const QString tabs = dockXmlAttribute(area, u"Tabs");
    if (wholeNumber(tabs) != docks.size())
        return dockReasonText("an Area says Tabs=%1 but holds %2 Widgets")
            .arg(quoted(tabs), QString::number(docks.size()));
    const QString current = dockXmlAttribute(area, u"Current");
    if (!current.isEmpty() && !docks.contains(current))
        return dockReasonText("an Area's Current tab %1 is none of its Widgets").arg(quoted(current));
    const QString allowed = dockXmlAttribute(area, u"AllowedAreas");
    if (!allowed.isEmpty() && !isHexWithin(allowed, kAllDockAreas))
        return dockReasonText("an Area's AllowedAreas %1 are not dock areas").arg(quoted(allowed));
    const QString flags = dockXmlAttribute(area, u"Flags");
    if (!flags.isEmpty() && !isHexWithin(flags, kAllDockAreaFlags))
        return dockReasonText("an Area's Flags %1 are not area flags").arg(quoted(flags));
    return {};
}

QString areaFault(const DockXmlNode& area, DockWalk& walk)
{
    if (const QString fault = strayTextFault(area); !fault.isEmpty())
        return fault;
    QStringList docks;
    for (const DockXmlNode& child : area.children) {
        if (child.name != u"Widget")
            return misplacedFault(child, area);
        if (const QString fault = widgetFault(child, walk); !fault.isEmpty())
            return fault;
        docks.append(dockXmlAttribute(child, u"Name"));
    }
    return areaAttributeFault(area, docks);
}

QString paneFault(const DockXmlNode& pane, DockWalk& walk);

// Its panes, then their sizes: the order the library writes.
QString splitterFault(const DockXmlNode& splitter, DockWalk& walk)
{
    if (const QString fault = strayTextFault(splitter); !fault.isEmpty())
        return fault;
    const QString orientation = dockXmlAttribute(splitter, u"Orientation");
    if (orientation != u"|" && orientation != u"-")
        return dockReasonText("a Splitter's Orientation %1 is neither | nor -").arg(quoted(orientation));
    if (splitter.children.isEmpty() || splitter.children.last().name != u"Sizes")
        return dockReasonText("a Splitter does not end with its Sizes");
    const qsizetype panes = splitter.children.size() - 1;
    for (qsizetype i = 0; i < panes; ++i) {
        if (!isDockPane(splitter.children[i]))
            return misplacedFault(splitter.children[i], splitter);
        if (const QString fault = paneFault(splitter.children[i], walk); !fault.isEmpty())
            return fault;
    }
    const QString count = dockXmlAttribute(splitter, u"Count");
    if (wholeNumber(count) != panes)
        return dockReasonText("a Splitter says Count=%1 but holds %2 panes").arg(quoted(count), QString::number(panes));
    return sizesFault(splitter.children.last(), int(panes));
}

QString paneFault(const DockXmlNode& pane, DockWalk& walk)
{
    return pane.name == u"Splitter" ? splitterFault(pane, walk) : areaFault(pane, walk);
}

QString geometryFault(const DockXmlNode& geometry)
{
    if (!geometry.children.isEmpty())
        return misplacedFault(geometry.children.first(), geometry);
    static const QRegularExpression hexBytes(QStringLiteral("^[0-9a-fA-F\\s]*[0-9a-fA-F][0-9a-fA-F\\s]*$"));
    if (!hexBytes.match(geometry.text).hasMatch())
        return dockReasonText("a floating window's Geometry is not hexadecimal bytes");
    return {};
}

// The main window's container comes first; every later one is a floating window, which
// leads with its Geometry. Each holds one Splitter, or none for an empty window; a
// floating one with nothing at all the repair drops and the library declines.
QString containerFault(const DockXmlNode& container, DockWalk& walk)
{
    const bool isMain = walk.window == 0;
    if (const QString fault = strayTextFault(container); !fault.isEmpty())
        return fault;
    const QString floating = dockXmlAttribute(container, u"Floating");
    if (floating != (isMain ? u"0" : u"1")) {
        return dockReasonText(isMain ? "its first Container says Floating=%1" : "its floating Container says Floating=%1")
            .arg(quoted(floating));
    }
    if (!isMain && container.children.isEmpty())
        return {};
    qsizetype next = 0;
    if (!isMain) {
        if (container.children.isEmpty() || container.children.first().name != u"Geometry")
            return dockReasonText("a floating window has no Geometry");
        if (const QString fault = geometryFault(container.children.first()); !fault.isEmpty())
            return fault;
        next = 1;
    }
    if (container.children.size() == next)
        return {};
    if (container.children.size() > next + 1 || container.children[next].name != u"Splitter")
        return dockReasonText("a Container holds more than its one Splitter");
    return splitterFault(container.children[next], walk);
}

QString rootAttributeFault(const DockXmlNode& root)
{
    const QString version = dockXmlAttribute(root, u"Version");
    if (const std::optional<int> number = wholeNumber(version); !number || *number > kNewestDockStateVersion)
        return dockReasonText("its Version %1 is not one this terminal reads").arg(quoted(version));
    // Both only counts: the library reads neither Containers nor, when absent, UserVersion.
    for (const QStringView name : {u"UserVersion", u"Containers"}) {
        const QString value = dockXmlAttribute(root, name);
        if (!value.isEmpty() && !wholeNumber(value))
            return dockReasonText("its %1 %2 is not a number").arg(name.toString(), quoted(value));
    }
    return {};
}

// Why the library would misread the document; empty when it has the shape the library
// writes.
QString dockLayoutFault(const DockXmlNode& root)
{
    if (const QString fault = rootAttributeFault(root); !fault.isEmpty())
        return fault;
    if (const QString fault = strayTextFault(root); !fault.isEmpty())
        return fault;
    if (root.children.isEmpty())
        return dockReasonText("it holds no Container");
    // Every Container after the main window's is a floating window.
    if (root.children.size() - 1 > kMaxFloatingWindows)
        return dockReasonText("it opens more than %1 floating windows").arg(kMaxFloatingWindows);
    DockWalk walk;
    for (qsizetype i = 0; i < root.children.size(); ++i) {
        const DockXmlNode& child = root.children[i];
        if (child.name != u"Container")
            return misplacedFault(child, root);
        walk.window = i;
        if (const QString fault = containerFault(child, walk); !fault.isEmpty())
            return fault;
    }
    return {};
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
        return refuse(dockReasonText("it inflates past %1 MiB").arg(kMaxInflatedBytes >> 20));
    if (xml.isEmpty())
        return refuse(dockXmlRefusalText(DockXmlRead::Damaged));
    if (const QString why = dockLayoutRefusal(xml); !why.isEmpty())
        return refuse(why);
    return xml;
}

QString dockLayoutRefusal(const QByteArray& xml)
{
    DockXmlRead why = DockXmlRead::Damaged;
    const std::optional<DockXmlNode> root = readDockXmlDocument(xml, &why);
    if (!root)
        return dockXmlRefusalText(why);
    return dockLayoutFault(*root);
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
