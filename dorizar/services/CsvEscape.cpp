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
    QString field = guardCsvFormula(text);
    // A field the separator or a line break would split is quoted, whatever the separator:
    // the piece after the split would start a cell of its own, unguarded. A bare carriage
    // return splits the row in spreadsheet imports too. A quote opening a field is read as
    // quoting under any separator, and what it quotes would reach the cell unguarded
    // ("=1+2" becomes =1+2); a quote further in only quotes between commas.
    const bool splits = field.contains(separator) || field.contains(u'\n') || field.contains(u'\r');
    const bool readAsQuoting = field.startsWith(u'"') || (separator == u',' && field.contains(u'"'));
    if (!splits && !readAsQuoting)
        return field;
    field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + field + u'"';
}

} // namespace veltrane
