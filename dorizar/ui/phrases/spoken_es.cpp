/*
 * Gives the Spanish wording for a set of market phrases, as rows of English text, language code
 * and translation in a constant table. The function only exposes the table; it neither searches it
 * nor fills the markers.
 */
#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> spokenRows_es()
{
    // The markers keep their numbers in translation: with A, B and C for %1, %2 and %3, "%1
    // crossed %2 %3." reads "A cruzó B C."
    static constexpr PhraseRow kRows[] = {
        {"%1 %2 %3 percent on the day.", "es", "%1 %2 %3 por ciento en el día."},
        {"%1 %2 %3 percent. %4 %5 %6.", "es", "%1 %2 %3 por ciento. %4 %5 %6."},
        {"%1 %2 off %3 percent %4 %5 %6", "es", "%1 %2 baja %3 por ciento %4 %5 %6"},
        {"%1 %2 up %3 percent %4 %5 %6", "es", "%1 %2 sube %3 por ciento %4 %5 %6"},
        {"%1 %2, %3 at %4.", "es", "%1 %2, %3 a %4."},
        {"%1 - %2 %3 at %4.", "es", "%1 - %2 %3 a %4."},
        {"%1 crossed %2 %3.", "es", "%1 cruzó %2 %3."},
        {"%1 in sixty seconds.", "es", "%1 en sesenta segundos."},
        {"%1 is %2 %3 percent and %4 is %5 %6. They are pulling apart. A turn could be setting up.", "es", "%1 está %2 %3 por ciento y %4 está %5 %6. Se están separando. Podría estar gestándose un giro."},
        {"%1 minutes", "es", "%1 minutos"},
        {"%1 push into %2 and it has not gone through.", "es", "%1 empuja contra %2 y no consigue pasar."},
        {"%1, %2 outweigh %3, %4 to one.", "es", "%1, %2 superan a %3, %4 a uno."},
        {"Alert set — %1 %2.", "es", "Alerta fijada — %1 %2."},
        {"Another", "es", "Otro"},
        {"Buyers are taking over.", "es", "Los compradores toman el control."},
        {"Clean fill.", "es", "Ejecución limpia."},
    };
    // The span takes its length from the array, so a new row needs no count changed.
    return kRows;
}

} // namespace veltrane::phrase_files
