#include "services/CsvFormulaGuard.h"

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

} // namespace veltrane
