// The spoken vocabularies the voice chain and the assistant share: market names traders
// say aloud ("the nasdaq", "s and p", "crude oil") with their tickers, the spoken
// timeframes, and the transcript normaliser with its fillers and rewrites. Any thread.
#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace veltrane {

// Lower-case forms of one to three words joined by single blanks → ticker. An
// implicitly shared copy of one table built on first use.
QHash<QString, QString> spokenSymbolAliases();

// (spoken phrase, timeframe code) in the order they are tried: "one minute" → "1m" ...
// "weekly" → "1w".
QList<QPair<QString, QString>> timeframePhrases();

// Words a transcript loses before matching ("uh", "please", "the" ...).
const QStringList& transcriptFillerWords();
// Whole-word rewrites, applied in order: "pull up" → "open", "hide" → "close" ...
const QList<QPair<QString, QString>>& transcriptPhraseRewrites();

// Lower-case ASCII words of a transcript with the rewrites applied and the fillers
// dropped: "Pull up the heat map & DOM, please!" → "open heatmap and dom".
QString normalizeTranscript(const QString& transcript);

// Similarities 0..100 on the UTF-8 bytes, symmetric: the token-set ratio (0 when either
// side has no words) and the plain Indel ratio (two empty texts score 100).
double tokenSetScore(const QString& a, const QString& b);
double ratioScore(const QString& a, const QString& b);

}  // namespace veltrane
