#include "ui/PhraseRows.h"

#include <array>

namespace veltrane {

namespace {

using RowsOf = std::span<const PhraseRow> (*)();

struct LanguageFiles {
    std::string_view code;
    RowsOf spoken;
    RowsOf shared;
    RowsOf menu;
};

constexpr std::array kLanguageFiles = {
    LanguageFiles{"es", phrase_files::spokenRows_es, phrase_files::sharedRows_es, phrase_files::menuRows_es},
    LanguageFiles{"zh", phrase_files::spokenRows_zh, phrase_files::sharedRows_zh, phrase_files::menuRows_zh},
    LanguageFiles{"ko", phrase_files::spokenRows_ko, phrase_files::sharedRows_ko, phrase_files::menuRows_ko},
    LanguageFiles{"de", phrase_files::spokenRows_de, phrase_files::sharedRows_de, phrase_files::menuRows_de},
    LanguageFiles{"fr", phrase_files::spokenRows_fr, phrase_files::sharedRows_fr, phrase_files::menuRows_fr},
    LanguageFiles{"ja", phrase_files::spokenRows_ja, phrase_files::sharedRows_ja, phrase_files::menuRows_ja},
    LanguageFiles{"pt", phrase_files::spokenRows_pt, phrase_files::sharedRows_pt, phrase_files::menuRows_pt},
    LanguageFiles{"it", phrase_files::spokenRows_it, phrase_files::sharedRows_it, phrase_files::menuRows_it},
    LanguageFiles{"ar", phrase_files::spokenRows_ar, phrase_files::sharedRows_ar, phrase_files::menuRows_ar},
};

} // namespace

std::span<const PhraseRow> phraseFileRows(PhraseDictionary dictionary, std::string_view code)
{
    for (const LanguageFiles& files : kLanguageFiles) {
        if (files.code != code)
            continue;
        switch (dictionary) {
        case PhraseDictionary::Spoken: return files.spoken();
        case PhraseDictionary::Shared: return files.shared();
        case PhraseDictionary::Menu: return files.menu();
        }
    }
    return {};
}

} // namespace veltrane
