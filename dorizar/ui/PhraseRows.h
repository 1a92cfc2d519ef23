#pragma once

// Rows of the phrase dictionaries kept in files of their own, one file per dictionary and
// language (ui/phrases/<dictionary>_<language>.cpp). Each file's rows all carry its
// language; they are read after the rows kept in PhraseTables.cpp, a later row replacing an
// earlier one. Row data is plain constant arrays, so it stays in read-only storage.

#include <span>
#include <string_view>

namespace veltrane {

// One translation of one English phrase; texts are UTF-8, an empty cell is skipped.
struct PhraseRow {
    const char* english;
    const char* code;
    const char* translation;
};

enum class PhraseDictionary { Spoken, Shared, Menu };

// The rows a language's file gives a dictionary; empty for a language without one.
std::span<const PhraseRow> phraseFileRows(PhraseDictionary dictionary, std::string_view code);

namespace phrase_files {
std::span<const PhraseRow> spokenRows_es();
std::span<const PhraseRow> spokenRows_zh();
std::span<const PhraseRow> spokenRows_ko();
std::span<const PhraseRow> spokenRows_de();
std::span<const PhraseRow> spokenRows_fr();
std::span<const PhraseRow> spokenRows_ja();
std::span<const PhraseRow> spokenRows_pt();
std::span<const PhraseRow> spokenRows_it();
std::span<const PhraseRow> spokenRows_ar();
std::span<const PhraseRow> sharedRows_es();
std::span<const PhraseRow> sharedRows_zh();
std::span<const PhraseRow> sharedRows_ko();
std::span<const PhraseRow> sharedRows_de();
std::span<const PhraseRow> sharedRows_fr();
std::span<const PhraseRow> sharedRows_ja();
std::span<const PhraseRow> sharedRows_pt();
std::span<const PhraseRow> sharedRows_it();
std::span<const PhraseRow> sharedRows_ar();
std::span<const PhraseRow> menuRows_es();
std::span<const PhraseRow> menuRows_zh();
std::span<const PhraseRow> menuRows_ko();
std::span<const PhraseRow> menuRows_de();
std::span<const PhraseRow> menuRows_fr();
std::span<const PhraseRow> menuRows_ja();
std::span<const PhraseRow> menuRows_pt();
std::span<const PhraseRow> menuRows_it();
std::span<const PhraseRow> menuRows_ar();
} // namespace phrase_files

} // namespace veltrane
