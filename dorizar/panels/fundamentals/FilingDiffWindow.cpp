/*
 * Asks the backend how one company's 10-K risk factors changed in a year and paints the result as
 * counts and one-line paragraph openings. setSymbol drops the old company's diff and asks again;
 * takeAnswer turns the reply into counts, labels, paragraphs and one state word. afterAnswer puts
 * that word in frame_.status, which then picks the header colour and some of the notices. Painting
 * reads these fields and changes none: paintContent draws the header band, then either
 * bodyNotice's text or, once frame_.hasData is set, the diff through paintDiff.
 */
#include "panels/fundamentals/FilingDiffWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>

#include <algorithm>

namespace veltrane {

namespace {

// The status texts contain characters outside ASCII, so setSymbol reads them with fromUtf8 rather
// than fromLatin1.
const CompanyPanelSpec kFilingDiffSpec{"/api/panels/filing-diff", 60000, "No symbol", "Loading\u2026", " \u2014 "};

constexpr int kDiffBandHeight = 32;
constexpr int kDiffRowHeight = 15;
constexpr int kDiffRowLimit = 40;

// These words are both shown and compared: painting and bodyNotice test frame_.status against
// them. The status therefore has to hold the untranslated word, and translation happens only as
// the text is drawn.
constexpr char kDiffLive[] = "LIVE";
constexpr char kDiffOnlyOne[] = "ONLY ONE 10-K FILED";
constexpr char kDiffEquityOnly[] = "EQUITY ONLY";
constexpr char kDiffNoSection[] = "SECTION NOT IN FILING";

// Works on a copy of the base font, so the family and the letter spacing set in paintContent carry
// over to each font made here.
QFont diffFont(const QFont& base, int weight, double pointSize)
{
    QFont font = base;
    font.setWeight(QFont::Weight(weight));
    font.setPointSizeF(pointSize);
    return font;
}

} // namespace

FilingDiffWindow::FilingDiffWindow(EngineHandle* engineHandle, QWidget* parent)
    : CompanyPanelFrame(kFilingDiffSpec, engineHandle, parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

FilingDiffWindow::~FilingDiffWindow() = default;

// Trims and upper-cases first, so " abc " and "ABC" are the same symbol and the second call
// returns without dropping the diff or asking again. An empty text is accepted: it clears the
// panel and shows the initial status.
void FilingDiffWindow::setSymbol(const QString& text)
{
    const QString next = text.trimmed().toUpper();
    if (next == symbol)
        return;
    symbol = next;
    // Clearing this flag keeps the previous company's counts off the screen. They stay in their
    // fields until the next answer but are painted only while it is set. The reason is cleared as
    // well, because bodyNotice tests it before the status.
    frame_.hasData = false;
    paragraphs.clear();
    sectionReason.clear();
    frame_.status = QString::fromUtf8(next.isEmpty() ? kFilingDiffSpec.initialStatus : kFilingDiffSpec.loadingFormat);
    changed();
    refresh();
}

// Returns true only for a live answer whose risk-factor section is available. The other outcomes
// return false and leave a word, and sometimes a reason, for the notice.
bool FilingDiffWindow::takeAnswer(const QJsonObject& answer)
{
    paragraphs.clear();
    sectionReason.clear();
    bool holdsDiff = false;
    // Reset before the state is looked at, so an answer without a diff cannot keep counts from the
    // one before.
    added = removed = rewritten = edited = unchanged = churnPct = 0;
    suspectHighChurn = false;
    const QString state = companyText(answer, "data_state");
    if (state == QLatin1String("insufficient_history")) {
        answerWord = QString::fromLatin1(kDiffOnlyOne);
    } else if (state == QLatin1String("live")) {
        const QJsonObject periods = answer.value(QLatin1String("periods")).toObject();
        // The labels are read before the section is checked, because the notices about a missing
        // section name the filing by its label.
        priorLabel = companyText(periods, "prior");
        currentLabel = companyText(periods, "current");
        const QJsonObject risk = answer.value(QLatin1String("riskFactors")).toObject();
        if (risk.value(QLatin1String("available")).toBool(false)) {
            const QJsonObject counts = risk.value(QLatin1String("counts")).toObject();
            added = companyWholeNumber(counts, "added", 0);
            removed = companyWholeNumber(counts, "removed", 0);
            rewritten = companyWholeNumber(counts, "rewritten", 0);
            edited = companyWholeNumber(counts, "edited", 0);
            unchanged = companyWholeNumber(counts, "unchanged", 0);
            churnPct = companyWholeNumber(counts, "churnPct", 0);
            suspectHighChurn = risk.value(QLatin1String("suspectHighChurn")).toBool(false);
            // The number paired with each key is the DiffParagraph::change code. Added paragraphs
            // go in first, so when the window is short the removed ones are the first to fall off
            // the end. Entries with an empty lede are skipped, so the list can be shorter than
            // added + removed.
            for (const auto& [key, change] : {std::pair{"added", 0}, std::pair{"removed", 1}}) {
                for (const QJsonValue& element : risk.value(QLatin1String(key)).toArray()) {
                    const QString lede = companyText(element.toObject(), "lede");
                    if (!lede.isEmpty())
                        paragraphs.append({change, lede});
                }
            }
            holdsDiff = true;
            answerWord = QString::fromLatin1(kDiffLive);
        } else {
            // If the reason is empty, bodyNotice passes over its section texts and shows the state
            // word itself.
            sectionReason = companyText(risk, "reason");
            answerWord = QString::fromLatin1(kDiffNoSection);
        }
    } else if (state == QLatin1String("no_filer")) {
        answerWord = QStringLiteral("NOT AN SEC FILER");
    } else {
        // Any state not matched above ends here, including a word this window does not know.
        answerWord = QStringLiteral("UPSTREAM ERROR");
    }
    return holdsDiff;
}

void FilingDiffWindow::afterAnswer()
{
    frame_.status = answerWord;
}

void FilingDiffWindow::afterFailure(const QString& reason)
{
    // A body that is no JSON object changes only the word.
    if (reason == QLatin1String(kFrameBadJson))
        frame_.status = QStringLiteral("BAD PAYLOAD");
}

// The tests run from the most specific cause to the least: no symbol, then the section reason,
// then the state word. A section reason has to come before the status, since its sentence says
// more than the general word set beside it.
QString FilingDiffWindow::bodyNotice() const
{
    if (symbol.isEmpty())
        return translate(QString::fromLatin1(kCompanyNoSymbolNotice));
    if (sectionReason == QLatin1String("section_not_in_current_filing"))
        return translate(QStringLiteral("Risk factors are not in the %1 filing \u2014\nsome filers incorporate them by reference"))
            .arg(currentLabel);
    if (sectionReason == QLatin1String("section_not_in_prior_filing"))
        return translate(QStringLiteral("Risk factors are not in the %1 filing \u2014\nnothing to compare against"))
            .arg(priorLabel);
    // Catches each non-empty reason other than the two named above.
    if (!sectionReason.isEmpty())
        return translate(QStringLiteral("Neither filing prints a risk-factors section \u2014\ncommonly incorporated by reference"));
    if (frame_.status == QLatin1String(kDiffOnlyOne))
        return translate(QStringLiteral("%1 has filed one 10-K \u2014 a year-over-year diff\nneeds two")).arg(symbol);
    if (frame_.status == QLatin1String(kDiffEquityOnly))
        return translate(QStringLiteral("%1 is a futures contract \u2014 10-Ks are filed by companies")).arg(symbol);
    // An empty translation falls back to the status as it stands, so a word without a translated
    // text still appears.
    const QString translated = translateOrEmpty(frame_.status);
    return translated.isEmpty() ? frame_.status : translated;
}

// The header band is placed from 0,0 and not from the corner of rect, so the layout counts on a
// rect that starts at the origin.
void FilingDiffWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(rect, palette.panelBackground);
    painter.fillRect(QRect(0, 0, rect.width(), kDiffBandHeight), palette.raisedBackground);
    QFont base = painter.font();
    // Set once on the base font; the fonts derived from it, also those in paintDiff, inherit the
    // 8% wider spacing.
    base.setLetterSpacing(QFont::PercentageSpacing, 108);
    painter.setFont(diffFont(base, QFont::Bold, 10));
    painter.setPen(palette.accent);
    drawText(painter, QRect(10, 0, rect.width() - 20, kDiffBandHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     symbol.isEmpty() ? translate(QStringLiteral("10-K DIFF"))
                                      : translate(QStringLiteral("10-K DIFF \u00b7 %1")).arg(symbol));
    painter.setFont(diffFont(base, QFont::Normal, 9));
    painter.setPen(frame_.status == QLatin1String(kDiffLive) ? palette.statusOk : palette.textMuted);
    drawText(painter, QRect(0, 0, rect.width() - 12, kDiffBandHeight), Qt::AlignRight | Qt::AlignVCenter,
                     translateDashPair(frame_.status));
    if (!frame_.hasData) {
        painter.setFont(diffFont(base, QFont::Normal, 10));
        painter.setPen(palette.textMuted);
        drawText(painter, rect.adjusted(16, kDiffBandHeight, -16, 0), Qt::AlignCenter | Qt::TextWordWrap, bodyNotice());
        return;
    }
    paintDiff(painter, rect, base);
}

// Lays the diff out from top to bottom: years at 38, counts at 58, then y moves down from 78 past
// the optional warning and the rows. It needs the fields of a live answer, so paintContent calls
// it only when hasData is set.
void FilingDiffWindow::paintDiff(QPainter& painter, const QRect& rect, const QFont& base)
{
    const UiPalette& palette = uiPalette();
    const int width = rect.width();
    const QFont bold = diffFont(base, QFont::Bold, 10);
    painter.setFont(bold);
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(12, 38, width - 24, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QStringLiteral("FY %1  \u2192  FY %2")).arg(priorLabel, currentLabel));
    const QFontMetrics boldMetrics(bold);
    int x = 12;
    // Rewritten and edited paragraphs share one chip: 3 rewritten and 4 edited read "7 reworded".
    const std::pair<QString, QColor> chips[] = {
        {translate(QStringLiteral("%1 new")).arg(added), palette.positive},
        {translate(QStringLiteral("%1 dropped")).arg(removed), palette.negative},
        {translate(QStringLiteral("%1 reworded")).arg(rewritten + edited), palette.textMuted},
        {translate(QStringLiteral("%1 unchanged")).arg(unchanged), palette.textMuted},
    };
    for (const auto& [text, colour] : chips) {
        painter.setPen(colour);
        drawText(painter, QRect(x, 58, width - x, 18), Qt::AlignLeft | Qt::AlignVCenter, text);
        // The step is measured with the same bold font that draws the chips; with another font's
        // metrics they could overlap or drift apart.
        x += boldMetrics.horizontalAdvance(text) + 18;
    }
    int y = 78;
    if (suspectHighChurn) {
        painter.setFont(diffFont(base, QFont::Normal, 9));
        painter.setPen(palette.accent);
        drawText(painter, QRect(12, y, width - 24, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         translate(QStringLiteral("%1% of this section changed \u2014 the filer restructured it; read the "
                                                  "split below with that in mind"))
                             .arg(churnPct));
        // The warning pushes the rest down from 78 to 96. The bold font is then put back for the
        // message that may follow.
        y += 18;
        painter.setFont(bold);
    }
    // Reworded paragraphs have a chip but no rows, so the list can be empty while the counts above
    // are not zero.
    if (paragraphs.isEmpty()) {
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(12, y + 10, width - 24, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         translate(QStringLiteral(
                             "No paragraphs added or dropped \u2014 the wording moved, the disclosures did not.")));
        return;
    }
    const QFont rowFont = diffFont(base, QFont::Normal, 9.5);
    painter.setFont(rowFont);
    const QFontMetrics rowMetrics(rowFont);
    // One row is held back for the "+N more" line. With a height of 400 and y at 78, (400 - 78 -
    // 6) / 15 gives 21, less one is 20 rows; 50 paragraphs then show 20 and "+30 more". In a very
    // low window the result would be -1, which the outer max turns into 0.
    const int shown = std::max(0, std::min<int>({kDiffRowLimit, (rect.height() - y - 6) / kDiffRowHeight - 1,
                                                 int(paragraphs.size())}));
    for (int i = 0; i < shown; ++i) {
        const DiffParagraph& paragraph = paragraphs[i];
        const bool isAdded = paragraph.change == 0;
        painter.setPen(isAdded ? palette.positive : palette.negative);
        drawText(painter, QRect(12, y, 14, kDiffRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         isAdded ? QStringLiteral("+") : QStringLiteral("\u2212"));
        painter.setPen(isAdded ? palette.textPrimary : palette.textMuted);
        // The text is cut to the width of its rectangle with the metrics of the row font, so a
        // long opening ends in an ellipsis.
        drawText(painter, QRect(26, y, width - 38, kDiffRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         rowMetrics.elidedText(paragraph.lede, Qt::ElideRight, width - 38));
        y += kDiffRowHeight;
    }
    if (shown < paragraphs.size()) {
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(26, y, width - 38, kDiffRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         translate(QStringLiteral("+%1 more")).arg(paragraphs.size() - shown));
    }
}

} // namespace veltrane
