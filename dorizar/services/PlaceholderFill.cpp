#include "services/PlaceholderFill.h"

#include <QRegularExpression>

#include <algorithm>

namespace veltrane {

namespace {

// QString::arg gives its first value to the lowest placeholder the text holds, the next to the next.
QString fillInOrder(const QString& text, const QStringList& v)
{
    switch (v.size()) {
    case 0: return text;
    case 1: return text.arg(v[0]);
    case 2: return text.arg(v[0], v[1]);
    case 3: return text.arg(v[0], v[1], v[2]);
    case 4: return text.arg(v[0], v[1], v[2], v[3]);
    case 5: return text.arg(v[0], v[1], v[2], v[3], v[4]);
    case 6: return text.arg(v[0], v[1], v[2], v[3], v[4], v[5]);
    case 7: return text.arg(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    case 8: return text.arg(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    default: return text.arg(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    }
}

} // namespace

QString fillPlaceholders(const QString& text, const QStringList& values)
{
    // Placeholders as QString::arg reads them: %1 to %99, %L1 the localized kind.
    static const QRegularExpression marker(QStringLiteral("%L?([1-9][0-9]?)"));
    QList<int> held;
    for (auto it = marker.globalMatch(text); it.hasNext();) {
        const int n = it.next().captured(1).toInt();
        if (!held.contains(n))
            held << n;
    }
    std::sort(held.begin(), held.end());
    QStringList inOrder;
    for (const int n : std::as_const(held))
        inOrder << (n <= values.size() ? values[n - 1] : QLatin1Char('%') + QString::number(n));
    return fillInOrder(text, inOrder);
}

} // namespace veltrane
