// Text that comes from data (a desk's or layout's title, a symbol, a screen's name) as Qt
// reads it in a menu, an action or a button, where a lone "&" marks a mnemonic.
#pragma once

#include <QString>

namespace veltrane {

// Every "&" doubled, so "MA & Catalysts" shows as typed, never as "MA _Catalysts".
inline QString literalMenuText(QString text)
{
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    return text;
}

// The translation of a menu text that may hold a data text shown literally: the row of the
// text as written when there is one ("&Backup && Export…"), else the row of its literal
// form, shown literally again, so "Credit && Funding" reads "Kredit && Funding" in German.
QString translateMenuText(const QString& text);

} // namespace veltrane
