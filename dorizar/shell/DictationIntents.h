// Journal dictation in plain words: whether a sentence asks to note something in the
// journal, which trade the note belongs to, and how it joins the note already there.
#pragma once

#include "journal/JournalRecords.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace veltrane {

// True when the sentence asks for a journal note (an optional "hey Tavrin" first); `note`
// then gets the words after the request (maybe empty), or the whole sentence for the
// "why I took this trade" forms. Left untouched otherwise.
bool parseDictationIntent(const QString& text, QString* note = nullptr);

// Index of the trade a dictated note belongs to, or -1: the open trade opened last, else
// the trade closed last among those opened since `startMs`. Simulated and drill accounts
// never count.
int lastTradeForDictation(const QList<JournalTrade>& trades, int64_t startMs);

// The old note when the words are blank; else the trimmed words after the trimmed old note
// and a blank line.
QString appendDictationNote(const QString& oldNote, const QString& text);

// "HH:mm:ss" of that moment in the display time zone.
QString clockTextInDisplayZone(int64_t epochMs);

} // namespace veltrane
