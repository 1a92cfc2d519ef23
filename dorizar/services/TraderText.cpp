#include "services/TraderText.h"

#include "services/PlaceholderFill.h"

#include <utility>

namespace veltrane {

namespace {

CountedFormReader countedFormReader = nullptr;

} // namespace

void setCountedFormReader(CountedFormReader reader)
{
    countedFormReader = reader;
}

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

TraderText TraderText::counted(const char* singular, const char* plural, qint64 count, std::vector<TraderText> values,
                               int countAt)
{
    Q_ASSERT(values.size() < size_t(kMaxValues) && countAt >= 1 && size_t(countAt) <= values.size() + 1);
    return TraderText{QString::fromUtf8(singular), std::move(values), false, QString::fromUtf8(plural), count, countAt};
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
    return shown(&translated);
}

QString TraderText::english() const
{
    return shown(nullptr);
}

QString TraderText::shown(const std::function<QString(const QString&)>* translated) const
{
    if (asIs)
        return phrase;
    QStringList filling;
    for (const TraderText& value : values)
        filling << value.shown(translated);
    if (isCounted())
        filling.insert(countAt - 1, QString::number(count));
    const QString english = isCounted() && count != 1 ? plural : phrase;
    if (translated == nullptr)
        return fillPlaceholders(english, filling);
    if (isCounted() && countedFormReader != nullptr)
        return fillPlaceholders(countedFormReader(phrase, plural, count, {}), filling);
    return fillPlaceholders((*translated)(english), filling);
}

} // namespace veltrane
