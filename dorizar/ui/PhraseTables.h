// Compiled-in phrase tables: English phrase -> translation, one table per non-English language.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <cstddef>
#include <span>
#include <vector>

namespace veltrane {

// Exact, case-sensitive English keys.
using PhraseTable = QHash<QString, QString>;

// The language's table, built on first request and never changed; nullptr for "en" and any
// unsupported code.
const PhraseTable* phraseTable(const QString& code);

// The English texts the shared and menu rows of `code` give unchanged: they stay as they are in
// that language, so they are known, though the table does not enter them. Empty for "en".
const QSet<QString>& phrasesKeptAsIs(const QString& code);

// Completes `base` with the four dictionaries of `code`; entries already present win.
PhraseTable mergePhraseTables(PhraseTable base, const QString& code);

PhraseTable spokenPhraseDictionary(const QString& code);
PhraseTable sharedPhraseDictionary(const QString& code);
PhraseTable menuPhraseDictionary(const QString& code);
PhraseTable threeLanguageDictionary(const QString& code);

// Menu text without accelerator marks: "交易(&T)" -> "交易", "&Zorevav" -> "Zorevav", "&&" -> "&".
QString stripMnemonic(const QString& text);

namespace detail {
// The bytes of every row table, so that tests can check they stay in read-only storage.
std::vector<std::span<const std::byte>> phraseRowStorage();
}  // namespace detail

}  // namespace veltrane
