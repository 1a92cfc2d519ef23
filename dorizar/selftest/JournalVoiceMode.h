#pragma once

// VELTRANE_JOURNALVOICETEST: the dictated journal note end to end — which sentences are
// dictations and what the note says, which trade it files under, how it joins the note
// already there, and the review dialog. One "journalvoice:" line per check, then
// "JOURNALVOICETEST fails=%d".

#include <QString>

#include <cstdio>

class QApplication;

namespace veltrane {

// The dictation probe: "[" + note + "]" for a dictation (the note may be empty), "no" else.
QString dictationProbe(const QString& sentence);

// `picturePath` non-empty also saves the review dialog there (no check). Returns the
// failure count.
int runJournalVoiceChecks(QApplication* app, const QString& picturePath, std::FILE* out);

} // namespace veltrane
