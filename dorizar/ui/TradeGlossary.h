#pragma once

// The words of the trade in each language of the phrase tables, as traders of that language
// say them. A row whose English uses a term in its trading sense says it with the glossary's
// word; the English pattern of a term picks out that sense (the "open" of an opening price,
// not of a window), and a short list of reviewed phrases holds the few where it still reads
// another sense.

#include "ui/PhraseTables.h"

#include <QString>
#include <QStringList>

#include <array>
#include <span>

namespace veltrane {

struct GlossaryWord {
    const char* code;
    // What the traders of that language say, as a translator should write it.
    const char* word;
    // The forms the word takes in a row (inflections, plurals, the upper case of a heading),
    // matched case-insensitively as whole words, or in Chinese, Japanese and Korean as whole
    // terms; none is a word of another sense. A word that also has a plain sense is spelt as
    // the trade's phrase that holds it (時間 only as 取引時間, "Gewinn" only in "Gewinn und
    // Verlust"), and a form belongs to one term only.
    const char* forms;
};

struct GlossaryTerm {
    const char* term;
    // The English phrases that use the term in its trading sense, matched case-insensitively.
    const char* english;
    std::array<GlossaryWord, 9> words;
};

// An English phrase where a term's pattern meets another sense of the word.
struct GlossaryException {
    const char* term;
    const char* english;
};

std::span<const GlossaryTerm> tradeGlossary();
std::span<const GlossaryException> tradeGlossaryExceptions();

// The alternatives a word's forms list at its top level: "a|(b|c)d" -> "a", "(b|c)d".
QStringList glossaryFormAlternatives(const QString& forms);

// A row of a table whose English holds a term and whose translation lacks the term's word.
struct GlossaryMiss {
    QString term;
    QString english;
    QString translation;
};

// Every row of `table` (a language `code`'s) that says a glossary term with another word.
QList<GlossaryMiss> glossaryMisses(const PhraseTable& table, const QString& code);

} // namespace veltrane
