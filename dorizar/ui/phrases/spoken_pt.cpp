#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> spokenRows_pt()
{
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
        {"Europe is open. London and Frankfurt are trading.", "pt", "A Europa está aberta. Londres e Frankfurt estão negociando."},
        {"Fetching yesterday's receipt…", "pt", "Buscando o recibo de ontem…"},
        {"Fifteen minutes to the cash open.", "pt", "Quinze minutos para a abertura do pregão regular."},
        {"Fifth", "pt", "Quinto"},
        {"First hour is done.", "pt", "A primeira hora acabou."},
        {"Flat — %1, %2.", "pt", "Zerado — %1, %2."},
        {"Fourth", "pt", "Quarto"},
        {"Globex is closed for the weekend. Back Sunday at six.", "pt", "O Globex está fechado no fim de semana. Volta domingo às seis."},
        {"Globex is open. The overnight session has started.", "pt", "O Globex está aberto. A sessão overnight começou."},
        {"Globex pauses for the hour. Back at six.", "pt", "O Globex pausa por uma hora. Volta às seis."},
        {"Headline. %1.", "pt", "Manchete. %1."},
        {"Heads up. %1 in %2.", "pt", "Atenção. %1 em %2."},
        {"Hong Kong is open.", "pt", "Hong Kong está aberto."},
        {"It is a holiday session. Volume is going to be thin today.", "pt", "É uma sessão de feriado. O volume vai ser fraco hoje."},
        {"It is moving on its own.", "pt", "Está se movendo sozinho."},
        {"Last hour.", "pt", "Última hora."},
        {"Micro Crude", "pt", "Micro petróleo"},
        {"Micro Gold", "pt", "Micro ouro"},
        {"New session high.", "pt", "Nova máxima da sessão."},
        {"New session low.", "pt", "Nova mínima da sessão."},
    };
    return kRows;
}

} // namespace veltrane::phrase_files
