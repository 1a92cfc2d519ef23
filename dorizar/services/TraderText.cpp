#include "services/TraderText.h"

#include <utility>

namespace veltrane {

namespace {

// One arg call with every value: a value holding "%1" is never filled in again.
QString fillOnce(const QString& text, const QStringList& v)
{
    switch (v.size()) {
    case 0: return text;
    case 1: return text.arg(v[0]);
    case 2: return text.arg(v[0], v[1]);
    case 3: return text.arg(v[0], v[1], v[2]);
    case 4: return text.arg(v[0], v[1], v[2], v[3]);
    case 5: return text.arg(v[0], v[1], v[2], v[3], v[4]);
    default: return text.arg(v[0], v[1], v[2], v[3], v[4], v[5]);
    }
}

} // namespace

TraderText TraderText::phrased(const char* utf8, std::vector<TraderText> values)
{
    Q_ASSERT(values.size() <= size_t(kMaxValues));
    return TraderText{QString::fromUtf8(utf8), std::move(values), false};
}

TraderText TraderText::shownAsIs(const QString& value)
{
    return TraderText{value, {}, true};
}

TraderText TraderText::number(qint64 value)
{
    return shownAsIs(QString::number(value));
}

TraderText TraderText::joined(std::vector<TraderText> items, const QString& separator)
{
    Q_ASSERT(items.size() <= size_t(kMaxValues));
    QStringList markers;
    for (size_t i = 0; i < items.size(); ++i)
        markers << QLatin1Char('%') + QString::number(i + 1);
    // Markers and separator only: no language has a row for it, so it stands as it is.
    return TraderText{markers.join(separator), std::move(items), false};
}

QString TraderText::filled(const std::function<QString(const QString&)>& translated) const
{
    if (asIs)
        return phrase;
    QStringList shown;
    for (const TraderText& value : values)
        shown << value.filled(translated);
    return fillOnce(translated(phrase), shown);
}

QString TraderText::english() const
{
    return filled([](const QString& text) { return text; });
}

} // namespace veltrane
