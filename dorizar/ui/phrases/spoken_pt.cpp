/*
 * Gives the Portuguese wording for market phrases as a constant table, exposed through a read-only
 * span. Markers stay in the text, and each translation repeats the full set its English phrase
 * has.
 */
#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> spokenRows_pt()
{
    // Some rows carry as many as six markers. A translation that dropped %5, say, would leave that
    // value unplaced, and one that added %7 would leave a marker with no value.
    static constexpr PhraseRow kRows[] = {
        {"%1 %2 %3 percent on the day.", "pt", "%1 %2 %3 por cento no dia."},
        {"%1 %2 %3 percent. %4 %5 %6.", "pt", "%1 %2 %3 por cento. %4 %5 %6."},
        {"%1 %2 off %3 percent %4 %5 %6", "pt", "%1 %2 em queda de %3 por cento %4 %5 %6"},
        {"%1 %2 up %3 percent %4 %5 %6", "pt", "%1 %2 em alta de %3 por cento %4 %5 %6"},
        {"%1 %2, %3 at %4.", "pt", "%1 %2, %3 a %4."},
        {"%1 - %2 %3 at %4.", "pt", "%1 - %2 %3 a %4."},
        {"%1 crossed %2 %3.", "pt", "%1 cruzou %2 %3."},
        {"%1 in sixty seconds.", "pt", "%1 em sessenta segundos."},
        {"%1 is %2 %3 percent and %4 is %5 %6. They are pulling apart. A turn could be setting up.", "pt", "%1 está %2 %3 por cento e %4 está %5 %6. Estão se afastando. Uma virada pode estar se formando."},
        {"%1 minutes", "pt", "%1 minutos"},
        {"%1 push into %2 and it has not gone through.", "pt", "%1 empurra contra %2 e não passa."},
        {"%1, %2 outweigh %3, %4 to one.", "pt", "%1, %2 superam %3, %4 para um."},
        {"Alert set — %1 %2.", "pt", "Alerta definido — %1 %2."},
        {"Another", "pt", "Mais um"},
        {"Buyers are taking over.", "pt", "Os compradores estão assumindo."},
        {"Clean fill.", "pt", "Execução limpa."},
    };
    return kRows;
}

} // namespace veltrane::phrase_files
