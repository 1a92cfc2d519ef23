/*
 * Gives the Italian wording for the same English phrases, in the same order, as spokenRows_es()
 * and spokenRows_pt(). The rows sit in a constant table that the function returns as a view, with
 * the numbered markers still in the text.
 */
#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> spokenRows_it()
{
    // static keeps the array alive after the return; as an ordinary local it would be gone and the
    // span would point at dead memory.
    static constexpr PhraseRow kRows[] = {
        {"%1 %2 %3 percent on the day.", "it", "%1 %2 %3 per cento nella giornata."},
        {"%1 %2 %3 percent. %4 %5 %6.", "it", "%1 %2 %3 per cento. %4 %5 %6."},
        {"%1 %2 off %3 percent %4 %5 %6", "it", "%1 %2 in calo del %3 per cento %4 %5 %6"},
        {"%1 %2 up %3 percent %4 %5 %6", "it", "%1 %2 in rialzo del %3 per cento %4 %5 %6"},
        {"%1 %2, %3 at %4.", "it", "%1 %2, %3 a %4."},
        {"%1 - %2 %3 at %4.", "it", "%1 - %2 %3 a %4."},
        {"%1 crossed %2 %3.", "it", "%1 ha incrociato %2 %3."},
        {"%1 in sixty seconds.", "it", "%1 tra sessanta secondi."},
        {"%1 is %2 %3 percent and %4 is %5 %6. They are pulling apart. A turn could be setting up.", "it", "%1 è %2 %3 per cento e %4 è %5 %6. Stanno divergendo. Potrebbe prepararsi un'inversione."},
        {"%1 minutes", "it", "%1 minuti"},
        {"%1 push into %2 and it has not gone through.", "it", "%1 spinge contro %2 e non passa."},
        {"%1, %2 outweigh %3, %4 to one.", "it", "%1, %2 superano %3, %4 a uno."},
        {"Alert set — %1 %2.", "it", "Alert impostato — %1 %2."},
        {"Another", "it", "Un altro"},
        {"Buyers are taking over.", "it", "I compratori prendono il controllo."},
        {"Clean fill.", "it", "Eseguito pulito."},
    };
    return kRows;
}

} // namespace veltrane::phrase_files
