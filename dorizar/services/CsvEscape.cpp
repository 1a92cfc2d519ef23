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

} // namespace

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

QString guardCsvFormula(const QString& field)
{
    return csvLooksLikeFormula(field) ? u'\'' + field : field;
}

QString csvEscape(const QString& text, QChar separator)
{
    if (separator != u',')
        return text;
    QString field = guardCsvFormula(text);
    // A bare carriage return splits the row in spreadsheet imports too, so it is quoted.
    if (field.contains(u',') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r')) {
        field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return u'"' + field + u'"';
    }
    return field;
}

} // namespace veltrane
