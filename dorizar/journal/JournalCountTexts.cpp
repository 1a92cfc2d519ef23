/*
 * Builds the journal's counted sentences by handing an English pattern and its numbers to the
 * translation helpers, which choose the wording for the count. The two small helpers at the top
 * give finished counted pieces, and the longer texts nest such pieces in a pattern of their own
 * through one multi-argument arg() call. Where a number other than %1 picks the form, or other
 * values must go in together with it, the text goes through translateCountFilled. The functions
 * keep no state and can be called in any order.
 */
#include "journal/JournalCountTexts.h"

#include "ui/Translate.h"

namespace veltrane {

namespace {

// Gives both English forms, so 1 reads "1 closed round trip" and 3 reads "3 closed round trips".
// The result is a finished piece that longer texts insert as a plain string.
QString closedTrips(int trips)
{
    return translateCount(QStringLiteral("%1 closed round trip"), QStringLiteral("%1 closed round trips"), trips);
}

// Has one pattern with "(s)" instead of two forms, so the English wording stays the same for every
// count.
QString images(int count)
{
    return translateCounted(QStringLiteral("%1 image(s)"), count);
}

} // namespace

// Repeats the opening words of pendingClosesWarningText as a pattern of its own, so a change of
// wording has to be made in both.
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

// No retry time is passed in, so the text can promise no more than "shortly".
QString standDownText(int positions)
{
    return translateCounted(QStringLiteral("Standing down while %1 position(s) are open — retrying shortly."), positions);
}

// Each count is a counted piece of its own, filled in one pass so a size never takes a "%".
QString bookSummaryText(int trips, int imageCount, const QString& imageBytes, const QString& databaseBytes)
{
    // With 12 trips, 3 images and the sizes "4 MB" and "1 MB" this reads "12 closed round trips ·
    // 3 image(s) in the capture folder (4 MB) · database 1 MB".
    return translate(QStringLiteral("%1 · %2 in the capture folder (%3) · database %4"))
        .arg(closedTrips(trips), images(imageCount), imageBytes, databaseBytes);
}

// The database size comes before the images here, the other way round from bookSummaryText. All
// the pieces are strings, so the compiler would not notice two of them swapped.
QString restoreMachineText(int trips, const QString& databaseBytes, int imageCount)
{
    return translate(QStringLiteral("On this machine right now: %1, a %2 database, and %3 sitting in the capture folder."))
        .arg(closedTrips(trips), databaseBytes, images(imageCount));
}

// The wording points to "the folder count above", so it makes sense only when shown below
// restoreMachineText.
QString restoreArchiveText(int trips, int imageCount)
{
    return translate(QStringLiteral("In the archive: %1 and %2 — only the ones a trade still points at, which is why "
                                    "that can be lower than the folder count above without anything being lost."))
        .arg(closedTrips(trips), images(imageCount));
}

// The outer pattern holds just markers and separators, and each noun takes the form of its own
// count: 1, 2 and 0 give "1 closed round trip · 2 fills · 0 open positions".
QString archiveBookText(int trips, int fills, int openPositions)
{
    return translate(QStringLiteral("%1 · %2 · %3"))
        .arg(closedTrips(trips), translateCount(QStringLiteral("%1 fill"), QStringLiteral("%1 fills"), fills),
             translateCount(QStringLiteral("%1 open position"), QStringLiteral("%1 open positions"), openPositions));
}

// Four counts end up in three pieces. The first step fills %1 with the tags and leaves %2 for the
// groups, so 21 tags in 4 groups become "21 tags in 4 groups" before the outer pattern sees them.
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

// The noun follows the number of saved levels, not of armed ones: 1 and 0 give "1 saved level (0
// armed)".
QString archiveSavedText(int playbooks, int levels, int armedLevels, int levelTouches)
{
    // The armed levels go in with the levels' count, in one pass.
    return translate(QStringLiteral("%1 · %2 · %3"))
        .arg(translateCount(QStringLiteral("%1 saved playbook"), QStringLiteral("%1 saved playbooks"), playbooks),
             translateCountFilled(QStringLiteral("%1 saved level (%2 armed)"), QStringLiteral("%1 saved levels (%2 armed)"),
                                  levels, {QString::number(levels), QString::number(armedLevels)}),
             translateCount(QStringLiteral("%1 level touch"), QStringLiteral("%1 level touches"), levelTouches));
}

// The noun's form follows the total, not the number graded. The fourth argument names this use of
// the noun, after an "of", apart from the plain "%1 fills" that archiveBookText asks for.
QString gradingFillsText(int graded, int fills)
{
    return translate(QStringLiteral("grading %1 of %2"))
        .arg(QString::number(graded), translateCount(QStringLiteral("%1 fill"), QStringLiteral("%1 fills"), fills,
                                                     QStringLiteral("%1 fills (out of)")));
}

// Works as gradingFillsText does, with a separate wording for trades that stand after an "of".
QString replayingTradesText(int replayed, int trades)
{
    return translate(QStringLiteral("replaying %1 of %2"))
        .arg(QString::number(replayed), translateCount(QStringLiteral("%1 trade"), QStringLiteral("%1 trades"), trades,
                                                          QStringLiteral("%1 trades (of a count)")));
}

// A single trade gets a sentence without a number. In the other branch the count fills %1 first
// and leaves %2 for the names; both English forms are the same because the noun there is plural
// anyway.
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

// Only the size varies and no count picks a form, so plain translate is enough. The wait of a day
// and the next launch are fixed words, to be kept in step with what the backup really does.
QString backupsStoppedText(const QString& size)
{
    return translate(QStringLiteral("Automatic backups are STOPPED: your journal is %1 and this build cannot read an archive entry "
                          "that large back, so I cannot prove a generation and will not keep one I have not proved. "
                          "Nothing you already have is at risk, and nothing here is permanent — BACK UP NOW still runs "
                          "one and any generation that proves turns automatic backups straight back on. Left alone I "
                          "try again in a day, and again next launch."))
        .arg(size);
}

// The open positions' noun takes their count's form; English writes "(s)".
QString backupsStoppedWhileOpenText(const QString& size, int open)
{
    // The count that picks the form is %2 here, behind the size, so both values are listed in
    // marker order and the same pattern serves as both forms.
    const QString text = QStringLiteral("Automatic backups are STOPPED: your journal is %1 and this build cannot read an archive entry "
                          "that large back, so I cannot prove a generation and will not keep one I have not proved. I "
                          "am due to re-test that, but taking a snapshot pauses the terminal while it runs and you have "
                          "%2 position(s) open — so I am waiting until you are flat. BACK UP NOW runs one anyway if "
                          "you would rather have the answer now.");
    return translateCountFilled(text, text, open, {size, QString::number(open)});
}

QString backupsStoppedByRunText(const QString& size)
{
    return translate(QStringLiteral("Automatic backups have STOPPED: your journal is %1 and this build cannot read an archive "
                          "entry that large back, so a generation cannot be verified, and I will not keep a backup I "
                          "have not proved. This is a pause, not a switch: BACK UP NOW runs one on demand, any "
                          "generation that proves turns automatic backups back on, and left alone I try again in a day "
                          "and again next launch."))
        .arg(size);
}

// With 6, 20, 30, "2 GB" and "500 MB" this reads "Every 6h · keep 20 · drop past 30 days or 2 GB ·
// images only while they fit 500 MB".
QString backupScheduleText(qint64 intervalHours, int keep, int maxAgeDays, const QString& sizeBudget,
                           const QString& imageBudget)
{
    // The days take their count's form; the hours stand short, as "6h" does.
    const QString schedule =
        QStringLiteral("Every %1h · keep %2 · drop past %3 days or %4 · images only while they fit %5");
    // The days pick the form although they are the third value; the list must stay in the order of
    // the markers.
    return translateCountFilled(schedule, schedule, maxAgeDays,
                                {QString::number(intervalHours), QString::number(keep), QString::number(maxAgeDays),
                                 sizeBudget, imageBudget});
}

QString csvFileRowsText(const QString& fileName, qsizetype rows)
{
    // The file's name goes in with the count in one pass: a name may hold a "%".
    const QString text = QStringLiteral("%1  (%2 rows)");
    // A file named "fills%2.csv" with 40 rows thus reads "fills%2.csv  (40 rows)".
    return translateCountFilled(text, text, rows, {fileName, QString::number(rows)});
}

QString previewRoundTripsText(int trips)
{
    return translateCounted(QString::fromUtf8("→ %1 round trips"), trips);
}

// Uses the "(s)" wording, while archiveSavedText chooses between "level touch" and "level
// touches", so the two are separate texts to translate.
QString levelTouchesText(int touches)
{
    return translateCounted(QStringLiteral("%1 level touch(es)"), touches);
}

} // namespace veltrane
