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
    // A counted template's plural (`phrase` being its singular), its count and the count's
    // placeholder: the window shows the form its language gives that count, the values filling
    // the other placeholders in order.
    QString plural;
    qint64 count = 0;
    int countAt = 1;

    // The most values one template takes.
    static constexpr int kMaxValues = 6;

    static TraderText phrased(const char* utf8, std::vector<TraderText> values = {});
    static TraderText shownAsIs(const QString& value);
    static TraderText number(qint64 value);
    // "%1 message" / "%1 messages" with `count` as %`countAt`; English writing "(s)" passes one
    // text twice.
    static TraderText counted(const char* singular, const char* plural, qint64 count,
                              std::vector<TraderText> values = {}, int countAt = 1);
    // The items one after another, `separator` between them; the separator is shown as it stands.
    static TraderText joined(std::vector<TraderText> items, const QString& separator);

    bool isEmpty() const { return phrase.isEmpty(); }
    bool isCounted() const { return !plural.isEmpty(); }
    // Every template passed through `translated`, then filled with its values; a counted one takes
    // the form the language in force gives its count (see setCountedFormReader).
    QString filled(const std::function<QString(const QString&)>& translated) const;
    // The sentence as the session writes it, for the log and for callers without languages.
    QString english() const;

private:
    // English where `translated` is null.
    QString shown(const std::function<QString(const QString&)>* translated) const;
};

// The language in force's form of a counted template for its count (ui's countedForm, whose
// arguments these are). The phrase tables sit above this area and hand their reader down; without
// one a counted template is read as English picks it, through the window's translation.
using CountedFormReader = QString (*)(const QString& singular, const QString& plural, qint64 count,
                                      const QString& pluralKey);
void setCountedFormReader(CountedFormReader reader);

} // namespace veltrane

Q_DECLARE_METATYPE(veltrane::TraderText)
