#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> menuRows_de()
{
    static constexpr PhraseRow kRows[] = {
        {"&Account", "de", "&Konto"},
        {"&Add Panel", "de", "&Panel hinzufügen"},
        {"&Add Study", "de", "&Studie hinzufügen"},
        {"&Chart", "de", "&Chart"},
        {"&Chart (add another)", "de", "&Chart (weiteren hinzufügen)"},
        {"&Charts", "de", "&Charts"},
        {"&Clear All Studies", "de", "Alle Studien &entfernen"},
    };
    return kRows;
}

} // namespace veltrane::phrase_files
