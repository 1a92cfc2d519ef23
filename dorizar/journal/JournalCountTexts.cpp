#include "journal/JournalCountTexts.h"

#include "ui/Translate.h"

namespace veltrane {

namespace {

QString closedTrips(int trips)
{
    return translateCount(QStringLiteral("%1 closed round trip"), QStringLiteral("%1 closed round trips"), trips);
}

QString images(int count)
{
    return translateCounted(QStringLiteral("%1 image(s)"), count);
}

} // namespace

QString pendingClosesReasonText(int trades)
{
    return translateCounted(QStringLiteral("%1 just-closed trade(s) have not reached the database yet"), trades);
}

QString pendingClosesWarningText(int trades)
{
    return translateCounted(QStringLiteral("%1 just-closed trade(s) have not reached the database yet — an archive "
                                           "taken right now would be missing them."),
                            trades);
}

QString standDownText(int positions)
{
    return translateCounted(QStringLiteral("Standing down while %1 position(s) are open — retrying shortly."), positions);
}

// Each count is a counted piece of its own, filled in one pass so a size never takes a "%".
QString bookSummaryText(int trips, int imageCount, const QString& imageBytes, const QString& databaseBytes)
{
    return translate(QStringLiteral("%1 · %2 in the capture folder (%3) · database %4"))
        .arg(closedTrips(trips), images(imageCount), imageBytes, databaseBytes);
}

QString restoreMachineText(int trips, const QString& databaseBytes, int imageCount)
{
    return translate(QStringLiteral("On this machine right now: %1, a %2 database, and %3 sitting in the capture folder."))
        .arg(closedTrips(trips), databaseBytes, images(imageCount));
}

QString restoreArchiveText(int trips, int imageCount)
{
    return translate(QStringLiteral("In the archive: %1 and %2 — only the ones a trade still points at, which is why "
                                    "that can be lower than the folder count above without anything being lost."))
        .arg(closedTrips(trips), images(imageCount));
}

QString archiveBookText(int trips, int fills, int openPositions)
{
    return translate(QStringLiteral("%1 · %2 · %3"))
        .arg(closedTrips(trips), translateCount(QStringLiteral("%1 fill"), QStringLiteral("%1 fills"), fills),
             translateCount(QStringLiteral("%1 open position"), QStringLiteral("%1 open positions"), openPositions));
}

QString archiveTagsText(int tags, int groups, int dayCards, int playbookTrades)
{
    // The groups are a counted piece of the tags' own, filled after them.
    const QString tagsInGroups = translateCount(QStringLiteral("%1 tag in %2"), QStringLiteral("%1 tags in %2"), tags)
                                     .arg(translateCount(QStringLiteral("%1 group"), QStringLiteral("%1 groups"), groups));
    return translate(QStringLiteral("%1 · %2 · %3"))
        .arg(tagsInGroups, translateCount(QStringLiteral("%1 day card"), QStringLiteral("%1 day cards"), dayCards),
             translateCount(QStringLiteral("%1 trade tagged to a playbook step"),
                            QStringLiteral("%1 trades tagged to a playbook step"), playbookTrades));
}

QString gradingFillsText(int graded, int fills)
{
    return translate(QStringLiteral("grading %1 of %2"))
        .arg(QString::number(graded), translateCount(QStringLiteral("%1 fill"), QStringLiteral("%1 fills"), fills,
                                                     QStringLiteral("%1 fills (out of)")));
}

QString replayingTradesText(int replayed, int trades)
{
    return translate(QStringLiteral("replaying %1 of %2"))
        .arg(QString::number(replayed), translateCount(QStringLiteral("%1 trade"), QStringLiteral("%1 trades"), trades,
                                                          QStringLiteral("%1 trades (of a count)")));
}

QString applyTagsTipText(int trades, const QString& tagNames)
{
    // The names go in last: a tag may be named with a "%".
    return trades == 1 ? translate(QStringLiteral("Apply to this trade: %1")).arg(tagNames)
                       : translateCount(QStringLiteral("Apply to %1 trades: %2"), QStringLiteral("Apply to %1 trades: %2"),
                                        trades)
                             .arg(tagNames);
}

QString neverFlatDroppedText(int positions)
{
    return translateCounted(
        QString::fromUtf8("%1 position(s) never flatten — dropped at import (their fills stay re-importable)"), positions);
}

QString multiplierMismatchText(int rows)
{
    return translateCounted(QString::fromUtf8("⚠ %1 row(s): source multiplier ≠ the built-in contract table — check the "
                                              "prices in the preview"),
                            rows);
}

QString importingFillsText(int fills)
{
    return translateCounted(QString::fromUtf8("importing %1 fill(s)…"), fills);
}

} // namespace veltrane
