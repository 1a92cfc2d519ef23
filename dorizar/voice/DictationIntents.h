// Journal dictation in plain words: whether a sentence asks to note something in the
// journal, which trade the note belongs to, and how it joins the note already there.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace veltrane {

// True when the sentence asks for a journal note (an optional "hey Tavrin" first); `note`
// then gets the words after the request (maybe empty), or the whole sentence for the
// "why I took this trade" forms. Left untouched otherwise.
bool parseDictationIntent(const QString& text, QString* note = nullptr);

// Simulated, replayed and unnamed accounts never take a dictated note.
bool countsForDictation(const QString& account);

// Index of the trade a dictated note belongs to, or -1: the open trade opened last, else
// the trade closed last among those opened since `startMs`. `Trade` is the journal's trade
// record (its account, open and close times).
template <typename Trade>
int lastTradeForDictation(const QList<Trade>& trades, int64_t startMs)
{
    int best = -1;
    for (int i = 0; i < int(trades.size()); ++i) {
        const Trade& trade = trades[i];
        if (!countsForDictation(trade.account))
            continue;
        const Trade* candidate = best >= 0 ? &trades[best] : nullptr;
        if (trade.closeMs <= 0) {
            // Open trades qualify however long ago they opened, and beat every closed one.
            if (!candidate || candidate->closeMs > 0 || trade.openMs > candidate->openMs)
                best = i;
            continue;
        }
        if (trade.openMs < startMs)
            continue;
        if (!candidate || (candidate->closeMs > 0 && trade.closeMs > candidate->closeMs))
            best = i;
    }
    return best;
}

// The old note when the words are blank; else the trimmed words after the trimmed old note
// and a blank line.
QString appendDictationNote(const QString& oldNote, const QString& text);

} // namespace veltrane
