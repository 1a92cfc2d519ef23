#include "shell/DockStateRepair.h"

#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace veltrane {

namespace {

constexpr int kCompressionLevel = 9;
// Inflated payloads are bounded; a dock state is a few kilobytes.
constexpr quint32 kMaxInflatedBytes = 16u * 1024u * 1024u;

bool isPlainState(const QByteArray& state)
{
    return state.startsWith("<?xml");
}

// qCompress leads with the inflated size (32-bit big-endian). qUncompress allocates
// whatever that claims, up to 2 GiB for foreign bytes, so the claim is checked first.
bool claimsBoundedSize(const QByteArray& state)
{
    if (state.size() < 4)
        return false;
    const auto byte = [&state](int i) { return quint32(quint8(state[i])); };
    const quint32 claimed = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
    return claimed <= kMaxInflatedBytes;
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

} // namespace

// Damaged or foreign bytes inflate to nothing, which every caller treats as unreadable.
QByteArray inflateDockState(const QByteArray& state)
{
    if (state.isEmpty())
        return {};
    if (isPlainState(state))
        return state;
    return claimsBoundedSize(state) ? qUncompress(state) : QByteArray();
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
