/*
 * Paints one company's master record as a card of labelled rows under a header of four chips.
 * takeAnswer copies the backend's JSON into plain text fields, afterFailure keeps the reason of a
 * failed request, and paintContent reads both. Painting asks frame_.hasData first: without data it
 * shows a notice, with data it hands over to paintCard. There a SecMasterCursor carries the
 * current y from section to section and leaves out what would run into the footer.
 */
#include "panels/fundamentals/SecurityMasterWindow.h"

#include "charts/SessionTemplates.h"
#include "ui/PaintedText.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QPainter>

#include <vector>

namespace veltrane {
namespace {

const CompanyPanelSpec kSecurityMasterSpec{.route = "/api/panels/security-master",
                                           .timeoutMs = 20000,
                                           .initialStatus = "Select a symbol",
                                           .loadingFormat = "Loading %1...",
                                           .failureDash = " - ",
                                           .errorMemberFails = true};

constexpr char kSecurityMasterCommand[] = "view.panel.securityMaster";
constexpr char kSecurityMasterFooter[] = "per-symbol entity master - identity / identifiers / legal";
constexpr int kSecMasterRowHeight = 17;
constexpr int kSecMasterFooterReserve = 17;
constexpr int kSecMasterSectionHeight = 15;

// The card's running layout: a section or row is drawn only while it stays clear of the
// footer's reserve at the bottom.
struct SecMasterCursor {
    QPainter& painter;
    int width;
    int limit;
    int y;
    int row = 0;

    // An exact fit counts: in a card 320 high the limit is 303, so a 17-pixel row at y 286 is
    // still drawn and one at 287 is not.
    bool fits(int height) const { return limit >= y + height; }

    // Restarts the row index, so the backgrounds under each heading begin from 0 again. A heading
    // that is skipped changes neither y nor row.
    void section(const char* title)
    {
        if (!fits(kSecMasterSectionHeight))
            return;
        y = dense::drawSectionHeader(painter, 10, y, width, QString::fromLatin1(title), kSecMasterSectionHeight) + 1;
        row = 0;
    }

    // A blank value takes no space and no row index, so the next field moves up into its place and
    // the row backgrounds keep their sequence.
    void field(const char* label, const QString& value)
    {
        if (value.trimmed().isEmpty() || !fits(kSecMasterRowHeight))
            return;
        const QRect box(10, y, width, kSecMasterRowHeight);
        dense::paintRowBackground(painter, box, row++, 0.0, 0);
        dense::drawLabelValueRow(painter, box, QString::fromLatin1(label), value, uiPalette().textPrimary);
        y += kSecMasterRowHeight;
    }
};

} // namespace

SecurityMasterWindow::SecurityMasterWindow(EngineHandle* engineHandle, QWidget* parent)
    : CompanyCardPanel(kSecurityMasterSpec, {360, 320}, engineHandle, parent)
{
}

// Assigns all the text fields on each answer, so the card does not mix two companies. The result
// is false when the answer has no name, but by then the fields have already been replaced.
bool SecurityMasterWindow::takeAnswer(const QJsonObject& answer)
{
    name = companyText(answer, "name");
    cik = companyText(answer, "cik");
    figi = companyText(answer, "figi");
    lei = companyText(answer, "lei");
    sicCode = companyText(answer, "sic");
    sector = companyText(answer, "sector");
    securityType = companyText(answer, "security_type");
    exchange = companyText(answer, "exchange");
    jurisdiction = companyText(answer, "jurisdiction");
    incorporated = companyText(answer, "incorporated");
    hq = companyText(answer, "hq");
    // The names are appended below, so without this clear the previous company's would stay in the
    // list.
    formerNames.clear();
    for (const QJsonValue& former : answer.value(QLatin1String("former_names")).toArray()) {
        // toString() gives an empty string for an element that is not a string, and the test below
        // drops it.
        const QString text = former.toString();
        if (!text.isEmpty())
            formerNames.append(text);
    }
    lastError.clear();
    return !name.isEmpty();
}

// Leaves the card's fields as they are and stores the reason alone, which the status pill takes up
// while the panel is live. The next answer clears it.
void SecurityMasterWindow::afterFailure(const QString& reason)
{
    lastError = reason;
}

void SecurityMasterWindow::paintContent(QPainter& painter, const QRect& rect)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const UiPalette& palette = uiPalette();
    painter.fillRect(rect, palette.appBackground);

    // The raw status in a muted colour is the fallback; the pill with the age of the data and the
    // last error replaces it once there is data and the status is live.
    dense::ColoredText pill{frame_.status, palette.textMuted};
    if (frame_.hasData && frame_.status == QLatin1String(kCompanyLive))
        pill = panelStatusPill(frame_.lastOkMs, true, lastError, QDateTime::currentMSecsSinceEpoch());
    std::vector<StatChip> chips;
    // A failure does not clear the text fields, so hasData decides whether they may be shown.
    if (frame_.hasData)
        chips = {{QStringLiteral("TYPE"), securityType.trimmed(), {}},
                 {QStringLiteral("EXCH"), exchange.trimmed(), {}},
                 {QStringLiteral("SIC"), sicCode.trimmed(), {}},
                 {QStringLiteral("SECTOR"), sector.trimmed(), {}}};
    const int bottom = dense::drawPanelHeaderWithStats(painter, rect.width(), QStringLiteral("SECURITY MASTER"), symbol,
                                                       chips, pill.text, pill.color,
                                                       QLatin1String(kSecurityMasterCommand));
    if (!frame_.hasData) {
        // A common notice takes precedence; the frame's own status is the text when there is none.
        const QString notice = commonNotice();
        drawCompanyEmptyState(painter, rect, bottom, notice.isEmpty() ? translate(frame_.status) : notice);
        return;
    }
    paintCard(painter, rect, bottom);
}

void SecurityMasterWindow::paintCard(QPainter& painter, const QRect& rect, int top)
{
    const UiPalette& palette = uiPalette();
    const int width = rect.width() - 20;
    SecMasterCursor at{painter, width, rect.height() - kSecMasterFooterReserve, top + 4};

    painter.save();
    QFont nameFont = painter.font();
    nameFont.setPointSize(12);
    nameFont.setWeight(QFont::Bold);
    painter.setFont(nameFont);
    painter.setPen(palette.textPrimary);
    // The name is cut with metrics taken for the painter's own device, so the measured width
    // agrees with the drawn one.
    drawText(painter, QRect(10, at.y, width, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(nameFont, painter.device()).elidedText(name, Qt::ElideRight, width));
    painter.restore();
    at.y += 24;

    at.section("IDENTITY");
    // Sector and SIC code share a row: "Software" and "7372" give "Software / 7372". Without a
    // code the sector stands alone.
    at.field("Sector", sicCode.isEmpty() ? sector : QStringLiteral("%1 / %2").arg(sector, sicCode));
    at.field("Exchange", exchange);
    at.field("Type", securityType);
    at.section("IDENTIFIERS");
    at.field("CIK", cik);
    at.field("FIGI", figi);
    at.field("LEI", lei);
    // The heading is attempted when at least one of its three rows has text, so it does not stand
    // over nothing.
    if (!jurisdiction.isEmpty() || !incorporated.isEmpty() || !hq.isEmpty()) {
        at.section("LEGAL ENTITY");
        at.field("Jurisdiction", jurisdiction);
        at.field("Incorporated", incorporated);
        at.field("HQ", hq);
    }
    if (!formerNames.isEmpty()) {
        at.section("RENAME HISTORY");
        painter.save();
        QFont formerFont = painter.font();
        formerFont.setPointSizeF(8.5);
        formerFont.setWeight(QFont::Normal);
        const QFontMetrics metrics(formerFont, painter.device());
        for (const QString& former : formerNames) {
            // All these rows have the same height, so once one does not fit, none after it would.
            if (!at.fits(kSecMasterRowHeight))
                break;
            const QRect box(10, at.y, width, kSecMasterRowHeight);
            dense::paintRowBackground(painter, box, at.row++, 0.0, 0);
            painter.setFont(formerFont);
            painter.setPen(palette.textMuted);
            // The text begins 8 pixels inside the row and is cut to width - 16, which leaves 8
            // pixels free on the right as well.
            drawText(painter, box.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(former, Qt::ElideRight, width - 16));
            at.y += kSecMasterRowHeight;
        }
        painter.restore();
    }
    dense::drawLegendFooter(painter, rect, QString::fromLatin1(kSecurityMasterFooter),
                            {{QStringLiteral("name"), palette.textPrimary}, {QStringLiteral("field"), palette.accent}});
}

} // namespace veltrane
