/*
 * Turns the numeric codes of an alert entry into words and back, without keeping state. The metric
 * tables are indexed by code and feed both directions of the key lookup, while short labels for
 * operator, metric and threshold are built separately and joined into one line by describeAlert.
 * The longer explanation of a book rule goes through the translator instead and is put together
 * from a sentence per metric plus the confirmation and staleness paragraphs.
 */
#include "alerts/AlertVocabulary.h"

#include "marketdata/PriceFormat.h"
#include "ui/Translate.h"

namespace veltrane {

namespace {

// The position is the metric code, so entries can't be reordered. Slot 0 stays empty to make code
// 1 land on gamma_regime. bookMetricFromKey matches these exact strings, so a key stored under an
// old spelling would read back as 0.
constexpr const char* kBookMetricKeys[] = {
    "", "gamma_regime", "call_wall_move", "put_wall_move", "zero_gamma_move", "zero_dte_share",
};
// Runs parallel to the keys above. Slot 0 is also the text for every code out of range, by way of
// bookMetricDescription.
constexpr const char* kBookMetricDescriptions[] = {
    "Price", "Net gamma flips sign", "Call wall migrates", "Put wall migrates", "Zero-gamma level migrates",
    "0DTE share of the book",
};
// Last valid index of both tables. It bounds the range check and the key search, so it has to grow
// together with them.
constexpr int kVocabularyLastBookMetric = 5;
// The dealer-book evaluator's rules, as its explanation states them.
constexpr int kBookRuleConfirmReadings = 2;
constexpr int kBookRuleStaleMinutes = 5;

bool vocabularyKnownBookMetric(int metric)
{
    // Turns away 0 and negative codes as well as large ones, which makes it the guard to pass
    // before indexing the tables with a code from an entry.
    return metric >= 1 && metric <= kVocabularyLastBookMetric;
}

} // namespace

QString alertOpSymbol(int op)
{
    switch (op) {
    case AlertEntry::Above:
        return QStringLiteral(">=");
    case AlertEntry::Below:
        return QStringLiteral("<=");
    case AlertEntry::CrossesUp:
        return QStringLiteral("crosses ↑");
    case AlertEntry::CrossesDown:
        return QStringLiteral("crosses ↓");
    default:
        return QStringLiteral("?");
    }
}

QString conditionFieldName(int field)
{
    switch (field) {
    case AlertCondition::Rsi14:
        return QStringLiteral("RSI(14)");
    case AlertCondition::Vwap5:
        return QStringLiteral("VWAP(5)");
    case AlertCondition::Volume:
        return QStringLiteral("Volume");
    case AlertCondition::Study:
        return QStringLiteral("Study");
    default:
        return QStringLiteral("Price");
    }
}

const QStringList& alertTimeframes()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; C++ makes this first initialisation safe between threads.
    static const QStringList timeframes{
        QStringLiteral("1m"), QStringLiteral("5m"), QStringLiteral("15m"), QStringLiteral("30m"),
        QStringLiteral("1h"), QStringLiteral("4h"), QStringLiteral("1D"),
    };
    return timeframes;
}

QString defaultAlertTimeframe()
{
    // Has to remain one of the strings in alertTimeframes. It also stands in for an empty
    // timeframe, as in alertBasisLabel.
    return QStringLiteral("1D");
}

QString bookMetricKey(int metric)
{
    return vocabularyKnownBookMetric(metric) ? QString::fromLatin1(kBookMetricKeys[metric]) : QString();
}

int bookMetricFromKey(const QString& key)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        return 0;
    // Starts at 1 so that the empty placeholder is never a candidate. The key " zero_gamma_move "
    // is trimmed and found at 4.
    for (int metric = 1; metric <= kVocabularyLastBookMetric; ++metric) {
        if (trimmed == QLatin1String(kBookMetricKeys[metric]))
            return metric;
    }
    return 0;
}

QString bookMetricDescription(int metric)
{
    return QString::fromLatin1(kBookMetricDescriptions[vocabularyKnownBookMetric(metric) ? metric : 0]);
}

QString bookMetricLabel(const AlertEntry& entry)
{
    switch (entry.book_metric) {
    case 1:
        return QStringLiteral("net γ flips");
    case 2:
        return QStringLiteral("call wall moves");
    case 3:
        return QStringLiteral("put wall moves");
    case 4:
        return QStringLiteral("zero γ moves");
    case 5:
        // Only this metric shows the entry's own operator; the level moves carry a fixed ">=" in
        // their threshold label instead.
        return QStringLiteral("0DTE %1").arg(alertOpSymbol(entry.op));
    default:
        return alertOpSymbol(entry.op);
    }
}

QString bookThresholdLabel(const AlertEntry& entry)
{
    switch (entry.book_metric) {
    case 1:
        return QStringLiteral("—");
    case 2:
    case 3:
    case 4:
        return QStringLiteral(">= %1 pts").arg(formatPriceForSymbol(entry.threshold, entry.symbol));
    case 5:
        // The threshold is already in percent and isn't scaled: 12.5 gives "12.5%".
        return QStringLiteral("%1%").arg(QString::number(entry.threshold, 'f', 1));
    default:
        return formatPriceForSymbol(entry.threshold, entry.symbol);
    }
}

QString describeAlert(const AlertEntry& entry)
{
    // Codes past the known metrics take the price wording of label and threshold.
    const bool bookRule = entry.book_metric != 0;
    // A sign flip has no threshold, so the line ends after the label instead of trailing the dash
    // that bookThresholdLabel gives.
    if (entry.book_metric == 1)
        return QStringLiteral("%1 %2").arg(entry.symbol, bookMetricLabel(entry));
    if (bookRule)
        return QStringLiteral("%1 %2 %3").arg(entry.symbol, bookMetricLabel(entry), bookThresholdLabel(entry));
    // Tested after the book metric, so an entry that has both a metric and conditions is described
    // as a book rule.
    if (!entry.conditions.empty())
        return QStringLiteral("%1 rule (%2 cond)").arg(entry.symbol, QString::number(entry.conditions.size()));
    return QStringLiteral("%1 %2 %3").arg(entry.symbol, alertOpSymbol(entry.op),
                                          formatPriceForSymbol(entry.threshold, entry.symbol));
}

QString alertBasisLabel(const AlertEntry& entry)
{
    // The book test comes first because a book alert isn't evaluated on bars, whatever timeframe
    // or conditions the entry holds.
    if (entry.isBookAlert())
        return QStringLiteral("dealer book");
    if (entry.hasNonPriceCondition())
        return entry.timeframe.isEmpty() ? defaultAlertTimeframe() : entry.timeframe;
    return QStringLiteral("last price");
}

QString bookRuleExplanation(const AlertEntry& entry)
{
    const QString symbol = entry.symbol.isEmpty() ? translate(QStringLiteral("this symbol")) : entry.symbol;
    QString first;
    switch (entry.book_metric) {
    case 1:
        first = translate(QStringLiteral("Fires when net dealer gamma on %1 changes sign — positive to negative or back."))
                    .arg(symbol);
        break;
    case 2:
    case 3:
    case 4: {
        // A whole sentence per level, so that each language places the level's name itself.
        const QString moves[] = {
            translate(QStringLiteral("Fires when the %1 call wall moves at least %2 points from where it last was.")),
            translate(QStringLiteral("Fires when the %1 put wall moves at least %2 points from where it last was.")),
            translate(
                QStringLiteral("Fires when the %1 zero-gamma level moves at least %2 points from where it last was.")),
        };
        // Codes 2 to 4 map to slots 0 to 2, so the sentences must keep the order of the metric
        // codes. Passing both values to one arg call replaces them in a single pass, so a percent
        // sign inside the symbol can't be taken for a placeholder.
        first = moves[entry.book_metric - 2].arg(symbol, formatPriceForSymbol(entry.threshold, symbol));
        break;
    }
    case 5:
        // Any operator other than Below is worded as an upward crossing.
        first = (entry.op == AlertEntry::Below
                     ? translate(QStringLiteral("Fires when the 0DTE share of the %1 book crosses %2 downward."))
                     : translate(QStringLiteral("Fires when the 0DTE share of the %1 book crosses %2 upward.")))
                    .arg(symbol, bookThresholdLabel(entry));
        break;
    default:
        break;
    }
    // A price rule leaves here with an empty string, before the two paragraphs that hold for book
    // rules only.
    if (entry.book_metric == 0)
        return {};
    return first + QStringLiteral("\n\n") + bookRuleConfirmText(kBookRuleConfirmReadings) + QStringLiteral("\n\n")
        + bookRuleStaleText(kBookRuleStaleMinutes);
}

QString bookRuleConfirmText(int readings)
{
    // The counted phrase is chosen first and then set into the sentence, so a count of 1 reads "1
    // consecutive gamma update" and 2 reads "2 consecutive gamma updates".
    return translate(QStringLiteral("I only fire once the new reading has held across %1 — one cycle of movement is "
                                    "usually the model breathing, not the book moving. The fired row carries the actual "
                                    "before and after figures."))
        .arg(translateCount(QStringLiteral("%1 consecutive gamma update"), QStringLiteral("%1 consecutive gamma updates"),
                            readings));
}

QString bookRuleStaleText(int minutes)
{
    return translate(QStringLiteral("If the gamma data is more than %1 old I hold instead of firing: an alert about walls "
                                    "that are no longer being published is worse than no alert."))
        .arg(translateCount(QStringLiteral("%1 minute"), QStringLiteral("%1 minutes"), minutes,
                            QStringLiteral("%1 minutes (more than)")));
}

QString stalePayloadText(const QString& symbol, int minutes, int windowMinutes)
{
    // The age is a counted phrase of its own, but the window is a bare number because the sentence
    // already holds "-minute" after it.
    return translate(QStringLiteral("The %1 gamma payload is %2 old — past the %3-minute window — so this alert is "
                                    "HOLDING rather than firing off walls that are no longer being published."))
        .arg(symbol, translateCount(QStringLiteral("%1 minute"), QStringLiteral("%1 minutes"), minutes),
             QString::number(windowMinutes));
}

} // namespace veltrane
