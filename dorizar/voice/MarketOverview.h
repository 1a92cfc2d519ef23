#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>

// The fixed sentences of the spoken market overview and the opening that picks the
// greeting and the cash-session sentence. Every text is one the recorded voice has clips for.

namespace veltrane {

// (futures root, spoken name) for ES, NQ, RTY and YM, in that order.
QList<QPair<QString, QString>> indexSpokenNames();
// The phrase for a percent change on the day; under 0.1 % either way is flat.
QString dayMoveWords(double percent);
// "Volatility is calm." below 15, "steady" below 20, "elevated" below 30, else "stressed".
QString volatilityToneLine(double vix);
// Always "minutes", even for 1: the clip says it that way.
QString cashOpensInLine(int minutes);
QString cashClosesInLine(int minutes);
QString goodMorningLine();
QString cashOpenLine();
QString overviewOfferLine();
QString onWatchLine();

// Every distinct day-move phrase: flat, then up and down for each band (11).
QStringList dayMovePhrases();
// The four tone sentences, calm to stressed.
QStringList volatilityToneLines();
// Every index sentence and tone sentence the overview can say (48): the clip voice must
// hold each of them.
QStringList overviewSentences();
// Every start-up greeting with the offer, with and without the on-watch line (54).
QStringList bootGreetOfferVariants();
// The pieces of the cross-market leader and decoupling sentences, in sentence order.
QStringList leadershipWords();

// The greeting by the local hour, one blank, the cash-session sentence by New York time; a
// weekend is told as one only while `mainSymbol`'s market (the cash market's for none) is shut.
QString marketOverviewOpeningAt(int localHour, int64_t utcSec, const QString& mainSymbol = QString());
// The same for the current local and UTC clocks.
QString marketOverviewOpening(const QString& mainSymbol = QString());

} // namespace veltrane
