// The Candle Autopsy: one bar's prices, volumes and state, a fingerprint of what is shown
// and the prints the chart's ledger holds inside the bar, reconciled against its volume.
#include "charts/ChartReadouts.h"

#include "charts/ChartReadoutDialog.h"
#include "marketdata/PriceFormat.h"
#include "settings/DisplayZone.h"
#include "ui/Fnv1a64.h"
#include "ui/Translate.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace veltrane {

namespace {

// Timeframes shorter than this show a time of day in the heading; a day or longer shows weekday
// and year instead.
constexpr int64_t kAutopsyDayMs = 86'400'000;
// Used twice by the reconciliation: as a share of the bar's volume and as the smallest absolute
// allowance.
constexpr double kAutopsyReconcileTolerance = 1e-6;

// The bar's shown values: the live state's while it is forming, its record's once closed.
struct AutopsyBarValues {
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 0;
    double buyVolume = 0;
    double sellVolume = 0;
    // The code climaxKindText names: 1 to 6 are kinds, anything else reads as none.
    int climax = 0;
    // Decides which source fills the values above, and also the STATE field and the wording of the
    // footnote.
    bool forming = false;
};

double autopsyTradedOr(double traded, double heikinAshi)
{
    // Applied to each price alone, so one missing traded price does not discard the others: traded
    // 0 with Heikin-Ashi 101.5 gives 101.5.
    return traded > 0 ? traded : heikinAshi;
}

QString autopsyPriceText(double price, const QString& symbol)
{
    // The same text is shown and hashed, so a change in how prices are formatted changes the
    // fingerprints too.
    return formatPriceForSymbol(price, symbol);
}

// Shows the line in the language shown; the fingerprint's input takes the English LABEL=value,
// so a bar fingerprints alike in every language.
void addAutopsyField(ChartReadoutDialog& dialog, QStringList& fields, const QString& label, const QString& shown,
                     const QString& value, const QString& shownValue, ReadoutTone tone)
{
    // The fingerprint hashes the fields in the order they are appended. Moving, adding or renaming
    // a field in makeCandleAutopsy therefore changes the digits of bars that did not change
    // themselves.
    dialog.addField(shown, shownValue, tone);
    fields.append(label + QLatin1Char('=') + value);
}

void addAutopsyField(ChartReadoutDialog& dialog, QStringList& fields, const QString& label, const QString& shown,
                     const QString& value, ReadoutTone tone)
{
    // For values that read alike in every language, such as prices: one text serves both the
    // dialog and the hash.
    addAutopsyField(dialog, fields, label, shown, value, value, tone);
}

void addAutopsyField(ChartReadoutDialog& dialog, QStringList& fields, const QString& label, const QString& value,
                     ReadoutTone tone)
{
    // The English label doubles as the translation key. Labels that need a context of their own,
    // such as OPEN, go through the longer forms instead.
    addAutopsyField(dialog, fields, label, translate(label), value, tone);
}

// A time in the display zone, its day and month names in the language shown.
QString autopsyTimeText(int64_t timeMs, const QString& format)
{
    // Starts from UTC, so the machine's own zone plays no part. The zone label is asked for at
    // this very time, in seconds, rather than for the present moment.
    const QDateTime shown = toDisplayTime(QDateTime::fromMSecsSinceEpoch(timeMs, QTimeZone::utc()));
    return localizedDateTime(shown, format) + QLatin1Char(' ') + displayZoneLabel(timeMs / 1000);
}

QString autopsyFingerprintHex(uint64_t fingerprint)
{
    // Pads to 16 digits so that leading zeros show: 255 reads 00000000000000FF.
    return QStringLiteral("%1").arg(fingerprint, 16, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString displayTimeText(int64_t timeMs, const QString& format)
{
    // Unlike autopsyTimeText this does not go through localizedDateTime. The dialog uses it for
    // print rows, whose HH:mm:ss.zzz holds no day or month names.
    const QDateTime shown = toDisplayTime(QDateTime::fromMSecsSinceEpoch(timeMs, QTimeZone::utc()));
    return shown.toString(format) + QLatin1Char(' ') + displayZoneLabel(timeMs / 1000);
}

QString formatQuantity(double value)
{
    const double whole = std::round(value);
    // The margin absorbs floating-point residue from summing sizes: 12.0000000001 shows as 12,
    // while 12.5 shows as 12.50.
    if (std::abs(value - whole) > 1e-9)
        return QString::number(value, 'f', 2);
    // + 0.0 keeps a rounded -0 from showing its sign.
    return QString::number(whole + 0.0, 'f', 0);
}

QString climaxKindText(int kind)
{
    // Stays in English because the autopsy hashes this text; the caller translates it for display.
    switch (kind) {
    case 1:
        return QStringLiteral("buy · light");
    case 2:
        return QStringLiteral("buy · mid");
    case 3:
        return QStringLiteral("buy · deep");
    case 4:
        return QStringLiteral("sell · light");
    case 5:
        return QStringLiteral("sell · mid");
    case 6:
        return QStringLiteral("sell · deep");
    default:
        return QStringLiteral("none");
    }
}

uint64_t autopsyFingerprint(const ChartWorkspaceBuild& build, const ChartIdentity& identity, int64_t barIndex,
                            const QStringList& fields)
{
    const ChartV2Result* bars = chartBarsOf(build.workspace().get());
    // The time as the workspace stores it, not converted to milliseconds. An index outside the
    // bars hashes as time 0 instead of reading past the array.
    const int64_t storedTime =
        bars && barIndex >= 0 && uint64_t(barIndex) < bars->bar_count ? bars->bars[barIndex].time : 0;
    // Upper case makes "abc" and "ABC" hash alike. The input reads like
    // ABC|5M|1700000000|OPEN=...|HIGH=..., with the fields in their order in the dialog.
    QString text = identity.symbol.toUpper() + QLatin1Char('|') + identity.timeframe.toUpper() + QLatin1Char('|')
                   + QString::number(storedTime);
    for (const QString& field : fields)
        text += QLatin1Char('|') + field;
    return fnv1a64(text);
}

QString autopsyReconciliationText(qsizetype printCount, double sizeSum, double barVolume)
{
    // The cases below build on one another: no prints, no volume, equal within tolerance, short,
    // and what remains is a sum above the volume.
    if (printCount <= 0)
        return translate(QStringLiteral("no prints held — nothing to reconcile"));
    const QString sum = formatQuantity(sizeSum);
    // Leaves before the coverage percentage below, which divides by the bar's volume.
    if (barVolume <= 0)
        return translate(QStringLiteral("Σ size %1 · the bar reports no volume, so there is nothing to reconcile against"))
            .arg(sum);
    const QString volume = formatQuantity(barVolume);
    // One millionth of the volume, but at least 0.000001: a volume of 5,000,000 allows a
    // difference of 5, and a volume of 0.5 still allows 0.000001. Without it, rounding in the
    // summed sizes could keep a full match from counting as one.
    const double tolerance = std::max(std::abs(barVolume) * kAutopsyReconcileTolerance, kAutopsyReconcileTolerance);
    if (std::abs(sizeSum - barVolume) <= tolerance)
        return translate(QStringLiteral("Σ size %1 = bar volume %2 — RECONCILED")).arg(sum, volume);
    // Prints of 750 in a bar of 1000 read as 75.0% covered.
    if (sizeSum < barVolume)
        return translate(QStringLiteral("Σ size %1 of bar volume %2 — PARTIAL (%3% covered)"))
            .arg(sum, volume, QString::number(sizeSum / barVolume * 100.0, 'f', 1));
    return translate(QStringLiteral("Σ size %1 vs bar volume %2 — AHEAD OF THE BAR (prints the bar's last re-seed had "
                                    "not counted yet)"))
        .arg(sum, volume);
}

std::unique_ptr<ChartReadoutDialog> makeCandleAutopsy(const CandleAutopsyInputs& in, int64_t barIndex, QWidget* parent)
{
    const ChartV2Result* bars = chartBarsOf(in.build.workspace().get());
    // Callers have to handle null: there is no dialog without bars or for an index outside them.
    if (!bars || barIndex < 0 || uint64_t(barIndex) >= bars->bar_count)
        return nullptr;
    const ChartV2Bar& bar = bars->bars[barIndex];
    const int64_t lastIndex = int64_t(bars->bar_count) - 1;
    // In milliseconds whatever unit the workspace stores, so it can be compared with the live
    // state's time and used as the start of the print window.
    const int64_t t0 = barTimeMs(double(bar.time));

    AutopsyBarValues v;
    v.climax = bar.climax_tier;
    // All four conditions are needed. The time match keeps a live state that belongs to another
    // bar from being shown under this one, and a chart that no longer counts as live shows the
    // record.
    v.forming = barIndex == lastIndex && in.liveBar.valid && in.liveBar.timeMs == t0 && in.live;
    // All values come from one source, never mixed, so the range, the delta and the reconciliation
    // agree with the prices and volumes shown.
    if (v.forming) {
        v.open = autopsyTradedOr(in.liveBar.secondaryOpen, in.liveBar.open);
        v.high = autopsyTradedOr(in.liveBar.secondaryHigh, in.liveBar.high);
        v.low = autopsyTradedOr(in.liveBar.secondaryLow, in.liveBar.low);
        v.close = autopsyTradedOr(in.liveBar.secondaryClose, in.liveBar.close);
        v.volume = in.liveBar.volume;
        v.buyVolume = in.liveBar.buyVolume;
        v.sellVolume = in.liveBar.sellVolume;
    } else {
        v.open = autopsyTradedOr(bar.open, bar.ha_open);
        v.high = autopsyTradedOr(bar.high, bar.ha_high);
        v.low = autopsyTradedOr(bar.low, bar.ha_low);
        v.close = autopsyTradedOr(bar.close, bar.ha_close);
        v.volume = bar.volume;
        v.buyVolume = bar.buy_volume;
        v.sellVolume = bar.sell_volume;
    }

    const int64_t interval = in.identity.timeframeMs;
    // The end of the print window. A bar with a successor runs to that bar's start, even across a
    // gap; the last bar runs for its timeframe; a forming bar of no fixed length runs to just past
    // now. In any other case it stays 0, which the prints section below reads as no known end.
    int64_t end = 0;
    if (barIndex < lastIndex)
        end = barTimeMs(double(bars->bars[barIndex + 1].time));
    else if (interval > 0)
        end = t0 + interval;
    else if (v.forming)
        end = in.nowMs + 1;
    // An interval of 0, a timeframe of no fixed length, also takes the format with the time of
    // day.
    const QString dateFormat =
        interval < kAutopsyDayMs ? QStringLiteral("dd MMM  HH:mm:ss") : QStringLiteral("ddd dd MMM yyyy");

    auto dialog = std::make_unique<ChartReadoutDialog>(
        translate(QStringLiteral("Candle Autopsy — %1 · %2")).arg(in.identity.symbol.toUpper(), in.identity.timeframe.toUpper()),
        QStringList{translate(QStringLiteral("TIME")), translate(QStringLiteral("PRICE")), translate(QStringLiteral("SIZE")),
                    translate(QStringLiteral("SIDE"))},
        parent);
    dialog->addSection(translate(QStringLiteral("BAR  ·  %1")).arg(autopsyTimeText(t0, dateFormat)));

    // Collects the LABEL=value texts for the fingerprint, which is computed once the last field
    // has been added.
    QStringList fields;
    ChartReadoutDialog& d = *dialog;
    // The bar's prices: the open and close of the bar, not the verbs of a button.
    addAutopsyField(d, fields, QStringLiteral("OPEN"),
                    translateKeyed(QStringLiteral("OPEN"), QStringLiteral("OPEN (opening price)")),
                    autopsyPriceText(v.open, in.identity.symbol), ReadoutTone::Plain);
    addAutopsyField(d, fields, QStringLiteral("HIGH"), translate(QStringLiteral("HIGH")),
                    autopsyPriceText(v.high, in.identity.symbol), ReadoutTone::Plain);
    addAutopsyField(d, fields, QStringLiteral("LOW"), translate(QStringLiteral("LOW")),
                    autopsyPriceText(v.low, in.identity.symbol), ReadoutTone::Plain);
    // A bar that closes exactly at its open takes the Up tone.
    addAutopsyField(d, fields, QStringLiteral("CLOSE"),
                    translateKeyed(QStringLiteral("CLOSE"), QStringLiteral("CLOSE (closing price)")),
                    autopsyPriceText(v.close, in.identity.symbol), v.close >= v.open ? ReadoutTone::Up : ReadoutTone::Down);
    const double tick = in.identity.tickSize;
    const int decimals = decimalsForTick(tick);
    const double range = v.high - v.low;
    const QString rangeText = QString::number(range, 'f', decimals);
    // A range of 1.25 at a tick of 0.25 gives 5 ticks. Without a tick size the count is dropped,
    // which also avoids dividing by zero.
    const QString rangeTicks = tick > 0 ? QString::number(range / tick, 'f', 0) : QString();
    // Picks between the singular and plural wording of the shown text; the hashed text uses the
    // plural template at every count.
    const qint64 rangeTickCount = tick > 0 ? qint64(std::llround(range / tick)) : 0;
    const QString rangeTemplate = QStringLiteral("%1  (%2 ticks)");
    addAutopsyField(d, fields, QStringLiteral("RANGE"), translate(QStringLiteral("RANGE")),
                    tick > 0 ? rangeTemplate.arg(rangeText, rangeTicks) : rangeText,
                    tick > 0 ? translateCountFilled(QStringLiteral("%1  (%2 tick)"), rangeTemplate, rangeTickCount,
                                                   {rangeText, rangeTicks})
                             : rangeText,
                    ReadoutTone::Plain);
    addAutopsyField(d, fields, QStringLiteral("VOLUME"), formatQuantity(v.volume), ReadoutTone::Plain);
    // One side above 0 is enough to show the split. With neither, a bar that has volume says its
    // delta is unknown instead of showing a misleading 0, and a bar without volume gets no DELTA
    // field at all.
    if (v.buyVolume > 0 || v.sellVolume > 0) {
        addAutopsyField(d, fields, QStringLiteral("BUY VOL"), formatQuantity(v.buyVolume), ReadoutTone::Up);
        addAutopsyField(d, fields, QStringLiteral("SELL VOL"), formatQuantity(v.sellVolume), ReadoutTone::Down);
        // Buys of 300 against sells of 120 give +180 in the Up tone. The plus sign is added by
        // hand, while a negative number brings its own sign.
        const double delta = v.buyVolume - v.sellVolume;
        const ReadoutTone tone = delta > 0 ? ReadoutTone::Up : delta < 0 ? ReadoutTone::Down : ReadoutTone::Muted;
        addAutopsyField(d, fields, QStringLiteral("DELTA"),
                        delta > 0 ? QString(QStringLiteral("+") + formatQuantity(delta)) : formatQuantity(delta), tone);
    } else if (v.volume > 0) {
        const QString unknown = QStringLiteral("unknown — this feed carries no aggressor split for the bar");
        addAutopsyField(d, fields, QStringLiteral("DELTA"), translate(QStringLiteral("DELTA")), unknown,
                        translate(unknown), ReadoutTone::Muted);
    }
    // The English text goes into the fingerprint and its translation into the dialog.
    const QString climax = climaxKindText(v.climax);
    addAutopsyField(d, fields, QStringLiteral("CLIMAX"), translate(QStringLiteral("CLIMAX")), climax, translate(climax),
                    v.climax != 0 ? ReadoutTone::Accent : ReadoutTone::Muted);
    // A bar's state, not a market's or a trade's.
    addAutopsyField(d, fields, QStringLiteral("STATE"), translate(QStringLiteral("STATE")),
                    v.forming ? QStringLiteral("forming — not final") : QStringLiteral("closed"),
                    v.forming ? translate(QStringLiteral("forming — not final"))
                              : translateKeyed(QStringLiteral("closed"), QStringLiteral("closed (bar)")),
                    v.forming ? ReadoutTone::Accent : ReadoutTone::Muted);
    // Added with addField and not addAutopsyField, since the fingerprint cannot be part of its own
    // input. It has to come after the last hashed field, or that field would be shown but not
    // covered.
    d.addField(translate(QStringLiteral("FINGERPRINT")), autopsyFingerprintHex(autopsyFingerprint(in.build, in.identity, barIndex, fields)),
               ReadoutTone::Plain);

    // The ledger is read once; it keeps filling while the dialog is open.
    const QList<ChartPrint> prints = t0 < end ? in.prints.printsBetween(t0, end) : QList<ChartPrint>();
    // Sums every print in the window, including those the row limit below leaves out of the table.
    double sum = 0;
    for (const ChartPrint& print : prints)
        sum += print.size;
    // Counts the whole ledger, not this bar's prints; the notes below need both to explain an
    // empty bar.
    const int held = in.prints.size();
    // Read even when the ledger is empty, but the code below uses it only after checking that held
    // is not 0.
    const int64_t oldestMs = in.prints.firstTimeMs();
    const QString oldestText = held > 0 ? autopsyTimeText(oldestMs, QStringLiteral("dd MMM  HH:mm:ss")) : QString();
    // Reached when end stayed 0, as for the newest bar of a timeframe with no fixed length that is
    // not forming. The prints list is empty here by construction.
    if (t0 >= end) {
        d.addSection(translate(QStringLiteral("PRINTS")));
        d.addNote(translate(QStringLiteral("This is the newest bar of a series that rolls on traded volume rather than the "
                                 "clock, so I have no honest end time to sort prints against. I would rather show "
                                 "you nothing than guess the boundary.")));
    } else if (!prints.isEmpty()) {
        d.addSection(translate(QStringLiteral("PRINTS  ·  %1 held")).arg(prints.size()));
        qsizetype first = 0;
        if (prints.size() > kAutopsyMaxPrintRows) {
            const QString showing = QStringLiteral("Showing the last %1 of %2 prints (nearest the close). The "
                                                   "checksum below counts all %2.");
            d.addNote(countedForm(showing, showing, prints.size())
                          .arg(QString::number(kAutopsyMaxPrintRows), QString::number(prints.size())));
            // Skips from the front, so the rows kept are the ones nearest the close: 20 prints
            // over the limit start the table at index 20.
            first = prints.size() - kAutopsyMaxPrintRows;
        }
        for (qsizetype i = first; i < prints.size(); ++i) {
            const ChartPrint& print = prints.at(i);
            // Shows milliseconds because several prints can fall within one second.
            d.addRow({displayTimeText(print.timeMs, QStringLiteral("HH:mm:ss.zzz")),
                      autopsyPriceText(print.price, in.identity.symbol), formatQuantity(print.size),
                      translate(print.buy ? QStringLiteral("BUY") : QStringLiteral("SELL"))},
                     print.buy ? ReadoutTone::Up : ReadoutTone::Down);
        }
    } else {
        d.addSection(translate(QStringLiteral("PRINTS  ·  none held for this bar")));
        // Three reasons for an empty bar, told apart in order: the ledger holds nothing at all;
        // its oldest print lies before the bar's end, so it reaches back that far and found
        // nothing inside; or the bar ended before the oldest print still held.
        if (held == 0)
            d.addNote(translate(QStringLiteral("No prints have reached this chart yet. I fill the ledger from the live "
                                               "tape while the chart is open, and it stays empty until the first trade "
                                               "lands.")));
        else if (oldestMs < end)
            d.addNote(translate(QStringLiteral("The ledger covers this window but holds no print inside it — nothing "
                                               "traded here while the chart was listening.")));
        else
            d.addNote(translate(QStringLiteral("This bar closed before the oldest print I still hold (%1). I keep the "
                                               "last %2 prints per chart and I do not reconstruct the ones that rolled "
                                               "off — a rebuilt tape is not a tape."))
                          .arg(oldestText, QString::number(kMaxRecentPrints)));
    }

    // Compared with the shown volume, so a forming bar is checked against its live volume. Without
    // a known end the print count is 0, and the text says there is nothing to reconcile.
    const QString reconciliation = autopsyReconciliationText(prints.size(), sum, v.volume);
    const QString ledger = held == 0 ? translate(QStringLiteral("LEDGER · empty."))
                                     : translateCount(QStringLiteral("LEDGER · %1 print held, oldest %2."),
                                                    QStringLiteral("LEDGER · %1 prints held, oldest %2."), held)
                                           .arg(oldestText);
    // The wording differs because a forming bar's hashed values move with the live state. STATE is
    // hashed as well, so closing alone changes the digits even if no price or volume does.
    const QString fingerprintNote =
        v.forming
            ? translate(QStringLiteral("FINGERPRINT · FNV-1a over symbol · timeframe · bar time and every value "
                                       "printed above it, exactly as printed. This bar is still forming, so its digits "
                                       "change with every print it takes — they witness the snapshot in front of you, "
                                       "not the bar it will become. Take the autopsy again after it closes for the "
                                       "digits that stay put."))
            : translate(QStringLiteral("FINGERPRINT · FNV-1a over symbol · timeframe · bar time and every value "
                                       "printed above it, exactly as printed. This bar is closed, so it will print "
                                       "these same digits every time — and a re-seed that revises it changes them."));
    // One arg call with three texts fills all places in a single pass, so a percent sign inside
    // the reconciliation text, as in "75.0% covered", is not taken for a place to fill.
    d.setFootnote(translate(QStringLiteral("CHECKSUM · %1\n%2\n%3 Print times are stamped when the trade reached this "
                                 "terminal, not by the exchange (the tape carries no timestamp), so a print within a "
                                 "few tens of milliseconds of a bar boundary can land on either side of it. Prints "
                                 "the feed tagged with no aggressor never reach this ledger, so a bar can "
                                 "legitimately reconcile short."))
                      .arg(reconciliation, fingerprintNote, ledger));
    return dialog;
}

} // namespace veltrane
