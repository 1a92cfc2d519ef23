#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> spokenRows_it()
{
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
        {"Europe is open. London and Frankfurt are trading.", "it", "L'Europa è aperta. Londra e Francoforte sono in contrattazione."},
        {"Fetching yesterday's receipt…", "it", "Recupero della ricevuta di ieri…"},
        {"Fifteen minutes to the cash open.", "it", "Quindici minuti all'apertura del cash."},
        {"Fifth", "it", "Quinto"},
        {"First hour is done.", "it", "La prima ora è finita."},
        {"Flat — %1, %2.", "it", "Flat — %1, %2."},
        {"Fourth", "it", "Quarto"},
        {"Globex is closed for the weekend. Back Sunday at six.", "it", "Globex è chiuso per il fine settimana. Riapre domenica alle sei."},
        {"Globex is open. The overnight session has started.", "it", "Globex è aperto. La sessione overnight è iniziata."},
        {"Globex pauses for the hour. Back at six.", "it", "Globex si ferma per un'ora. Riapre alle sei."},
        {"Headline. %1.", "it", "Titolo. %1."},
        {"Heads up. %1 in %2.", "it", "Attenzione. %1 tra %2."},
        {"Hong Kong is open.", "it", "Hong Kong è aperta."},
        {"It is a holiday session. Volume is going to be thin today.", "it", "È una sessione festiva. Oggi i volumi saranno sottili."},
        {"It is moving on its own.", "it", "Si sta muovendo da solo."},
        {"Last hour.", "it", "Ultima ora."},
        {"Micro Crude", "it", "Micro greggio"},
        {"Micro Gold", "it", "Micro oro"},
        {"New session high.", "it", "Nuovo massimo di sessione."},
        {"New session low.", "it", "Nuovo minimo di sessione."},
    };
    return kRows;
}

} // namespace veltrane::phrase_files
