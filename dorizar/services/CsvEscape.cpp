#include "services/CsvEscape.h"

namespace veltrane {

namespace {

// A number, a percentage among them ("-1.25%"), is shown as it is.
bool csvIsNumber(const QString& field)
{
    bool numeric = false;
    (field.endsWith(u'%') ? field.chopped(1) : field).toDouble(&numeric);
    return numeric;
}

// A spreadsheet runs a field starting with one of these; a tab or carriage return may
// stand before the formula.
bool csvLooksLikeFormula(const QString& field)
{
    if (field.isEmpty())
        return false;
    const QChar first = field.front();
    if (first == u'\t' || first == u'\r')
        return true;
    if (first != u'=' && first != u'+' && first != u'-' && first != u'@')
        return false;
    return !csvIsNumber(field);
}

} // namespace

QString csvEscape(const QString& text, QChar separator)
{
    if (separator != u',')
        return text;
    QString field = text;
    if (csvLooksLikeFormula(field))
        field.prepend(u'\'');
    // A bare carriage return splits the row in spreadsheet imports too, so it is quoted.
    if (field.contains(u',') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r')) {
        field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return u'"' + field + u'"';
    }
    return field;
}

} // namespace veltrane
