#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace veltrane {

// A sentence a lower area tells the trader, kept as its English template and the values of its
// %1..%n, so that the window showing it translates the whole template and fills it in one pass.
// A value is shown as it stands (an order id, a count, a path, the broker's own words) or is
// itself such a sentence, translated on its own. The areas below the phrase tables (services,
// the broker session) hand their texts up this way; the log keeps english().
struct TraderText {
    QString phrase;
    std::vector<TraderText> values;
    bool asIs = false;

    // The most values one template takes.
    static constexpr int kMaxValues = 6;

    static TraderText phrased(const char* utf8, std::vector<TraderText> values = {});
    static TraderText shownAsIs(const QString& value);
    static TraderText number(qint64 value);
    // The items one after another, `separator` between them; the separator is shown as it stands.
    static TraderText joined(std::vector<TraderText> items, const QString& separator);

    bool isEmpty() const { return phrase.isEmpty(); }
    // Every template passed through `translated`, then filled with its values.
    QString filled(const std::function<QString(const QString&)>& translated) const;
    // The sentence as the session writes it, for the log and for callers without languages.
    QString english() const;
};

} // namespace veltrane

Q_DECLARE_METATYPE(veltrane::TraderText)
