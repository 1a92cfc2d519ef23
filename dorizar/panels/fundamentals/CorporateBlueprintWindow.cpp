/*
 * Collects one company's filing identity, subsidiaries, holders, quote and named relationships,
 * and paints them as a map with a header, an identity strip and a footer. The main answer enters
 * through takeAnswer and three companion fetchers deliver to their own slots, in whatever order
 * they finish; an answer must match the window's symbol before it changes any field. The slots
 * store values and ask for a repaint, and paintContent reads them later. Mouse and keyboard input
 * switch focusName between the whole company (empty) and one entity. Such a switch takes a
 * snapshot of the old map first, then changes the state, then starts a timed reveal.
 */
#include "panels/fundamentals/CorporateBlueprintWindow.h"

#include "marketdata/Easing.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "panels/fundamentals/CorporateBlueprintPalette.h"
#include "services/BackendAddress.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

const CompanyPanelSpec kBlueprintSpec{"/api/panels/corporate-blueprint", 30000, "", "", " \u2014 ", 21'600'000,
                                      "NVDA"};

constexpr char kHoldingsRoute[] = "/api/panels/institutional-holdings";
constexpr int kHoldingsTimeoutMs = 45000;
constexpr char kQuoteRoute[] = "/api/panels/batch-quote";
constexpr int kQuoteTimeoutMs = 9000;
constexpr char kRelationshipsRoute[] = "/api/panels/company-relationships";
constexpr int kRelationshipsTimeoutMs = 45000;

constexpr char kBlueprintTitle[] = "CORPORATE BLUEPRINT";
constexpr char kBlueprintCommand[] = "view.panel.corporateBlueprint";
constexpr char kBlueprintFocusEnv[] = "VELTRANE_BLUEPRINT_FOCUS";
// Holders are kept in the order the answer lists them, so this cuts off the tail without ranking
// by size.
constexpr int kHolderLimit = 12;
// Sets only how often progress is sampled; the length of the reveal comes from the clock, so late
// ticks drop frames without slowing it.
constexpr int kRevealTickMs = 16;
constexpr double kRevealMs = 1420.0;

// Unset or empty shows the finished map; a text that is no number reads as 0.
double screenshotRevealProgress()
{
    const QString text = qEnvironmentVariable("VELTRANE_BLUEPRINT_ANIM_T");
    if (text.isEmpty())
        return 1.0;
    const double value = text.toDouble();
    // The finite check is needed because clamp passes NaN through. "2.5" gives 1, while "inf"
    // gives 0 rather than 1.
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

// Missing or null is "not reported" (-1); any other present value reads as a number.
double reportedPercent(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // Keeps a reported 0, drawn as "0.0%", apart from a missing figure, which percentText leaves
    // blank.
    if (value.isUndefined() || value.isNull())
        return -1.0;
    return companyNumber(object, key, 0.0);
}

// An array element that is not an object becomes an empty one, so the loops that use this still
// append a row, with its fields read as missing.
QJsonObject objectAt(const QJsonValue& value)
{
    return value.toObject();
}

// Groups by exact jurisdiction text, most frequent first. Three rows DE, KY (offshore), DE give
// {DE, 2, false} and {KY, 1, true}.
QList<JurisdictionCount> countJurisdictions(const QList<BlueprintSubsidiary>& subsidiaries)
{
    QList<JurisdictionCount> counts;
    // Maps a jurisdiction to its position in counts. Positions hold while rows are only appended;
    // the sort at the end makes them stale, so no lookup may follow it.
    QHash<QString, qsizetype> indexOf;
    for (const BlueprintSubsidiary& subsidiary : subsidiaries) {
        auto found = indexOf.constFind(subsidiary.jurisdiction);
        if (found == indexOf.constEnd()) {
            // The size is read before the append, which makes it the index the new row is about to
            // get.
            indexOf.insert(subsidiary.jurisdiction, counts.size());
            counts.append({subsidiary.jurisdiction, 1, subsidiary.offshore});
            continue;
        }
        JurisdictionCount& count = counts[*found];
        ++count.count;
        // One offshore subsidiary is enough to flag the whole jurisdiction, whatever order the
        // rows come in.
        count.offshore = count.offshore || subsidiary.offshore;
    }
    std::sort(counts.begin(), counts.end(), [](const JurisdictionCount& a, const JurisdictionCount& b) {
        if (a.count != b.count)
            return a.count > b.count;
        // std::sort is not stable, so without this tie-break jurisdictions with equal counts could
        // come out in an arbitrary order.
        return a.jurisdiction < b.jurisdiction;
    });
    return counts;
}

// One decimal, so 45.678 gives "45.7%"; the negative "not reported" marker gives an empty string.
QString percentText(double value)
{
    return value >= 0.0 ? QStringLiteral("%1%").arg(QString::number(value, 'f', 1)) : QString();
}

QString countText(double value)
{
    return value >= 0.0 ? dense::formatCount(value) : QString();
}

} // namespace

// Only the window's symbol is converted by busRequestSymbol, so the answer must already carry the
// request form; letter case is ignored.
bool blueprintSymbolMatches(const QString& answerSymbol, const QString& windowSymbol)
{
    return answerSymbol.compare(busRequestSymbol(windowSymbol), Qt::CaseInsensitive) == 0;
}

CorporateBlueprintWindow::CorporateBlueprintWindow(EngineHandle* engineHandle, SymbolBus* symbolBus, QWidget* parent)
    : CompanyPanelFrame(kBlueprintSpec, engineHandle, symbolBus, parent)
{
    // The colour set is shared by the process, so building a window reinstalls it for the current
    // theme.
    corporateBlueprintPalette(isLightTheme());
    setMinimumSize(760, 420);
    // Without tracking, Qt sends move events only while a button is held, and hovering would not
    // be noticed.
    setMouseTracking(true);
    // Lets the window take keyboard focus by click or Tab, which the Escape handling depends on.
    setFocusPolicy(Qt::StrongFocus);

    revealTimer = new QTimer(this);
    revealTimer->setInterval(kRevealTickMs);
    connect(revealTimer, &QTimer::timeout, this, &CorporateBlueprintWindow::onRevealTick);

    // fetchCompanionFeeds uses these pointers without a null check, so they must exist before any
    // fetch starts.
    holdingsFetcher = new PanelDataFetcher(this);
    quoteFetcher = new PanelDataFetcher(this);
    relationshipsFetcher = new PanelDataFetcher(this);
    // Only the blueprint feed reports failures; the others keep what they last showed.
    connect(holdingsFetcher, &PanelDataFetcher::fetched, this, &CorporateBlueprintWindow::onHolders);
    connect(quoteFetcher, &PanelDataFetcher::fetched, this, &CorporateBlueprintWindow::onQuote);
    connect(relationshipsFetcher, &PanelDataFetcher::fetched, this, &CorporateBlueprintWindow::onRelationships);

    // A preset focus opens the window on one entity; an unset variable gives an empty string,
    // which means the whole company map.
    focusName = qEnvironmentVariable(kBlueprintFocusEnv);
    refresh();
}

CorporateBlueprintWindow::~CorporateBlueprintWindow() = default;

void CorporateBlueprintWindow::fetchCompanionFeeds(const QString& requestSymbol)
{
    holdingsFetcher->fetch(companySymbolPath(QLatin1String(kHoldingsRoute), requestSymbol), kHoldingsTimeoutMs);
    // This route takes a list parameter, which is why onQuote looks for its answer in the first
    // element of an array.
    quoteFetcher->fetch(companyQueryPath(QLatin1String(kQuoteRoute), QStringLiteral("symbols"), requestSymbol),
                        kQuoteTimeoutMs);
    relationshipsFetcher->fetch(companySymbolPath(QLatin1String(kRelationshipsRoute), requestSymbol),
                                kRelationshipsTimeoutMs);
}

void CorporateBlueprintWindow::dropBusData()
{
    subsidiaries.clear();
    jurisdictions.clear();
    holders.clear();
    // hoverIndex is a position in hitAreas, so the two are reset together; a kept index would
    // point past the emptied list.
    hitAreas.clear();
    hoverIndex = -1;
    wikidata_id.clear();
    founded.clear();
    ceo.clear();
    industry.clear();
    isin.clear();
    exchange.clear();
    employees_as_of.clear();
    employees = -1.0;
    brands.clear();
    mentions.clear();
    concentration.clear();
    lei.clear();
    leiChildren.clear();
    leiChildrenTotal = 0;
    name.clear();
    sic_description.clear();
    incorporated.clear();
    hq.clear();
    former_names.clear();
    // -1 means "not reported" and is drawn as blank, whereas 0 would be shown as a real figure.
    institutions_pct = insiders_pct = -1.0;
    institutions_count = -1;
    offshoreCount = 0;
    // With loaded cleared, the next accepted answer for a filer plays the reveal again; until then
    // paintContent shows a waiting or error text.
    noFiler = loaded = false;
    focusName = qEnvironmentVariable(kBlueprintFocusEnv);
    startReveal(QRect());
}

bool CorporateBlueprintWindow::answerIsForUs(const QJsonObject& answer) const
{
    return blueprintSymbolMatches(companyText(answer, "symbol"), symbol);
}

bool CorporateBlueprintWindow::takeAnswer(const QJsonObject& root)
{
    // An answer naming another company changes nothing.
    if (!answerIsForUs(root))
        return dropAnswer();
    noFiler = companyText(root, "data_state") == QLatin1String("no_filer");

    const QJsonObject identity = root.value(QLatin1String("identity")).toObject();
    name = companyText(identity, "name");
    cik = companyText(identity, "cik");
    sic_description = companyText(identity, "sic_description");
    incorporated = companyText(identity, "incorporated");
    hq = companyText(identity, "hq");
    former_names = companyTextList(identity, "former_names");

    const QJsonObject profile = root.value(QLatin1String("profile")).toObject();
    wikidata_id = companyText(profile, "wikidata_id");
    founded = companyText(profile, "founded");
    // The -1 default makes countText leave the header figure blank when no headcount is given.
    employees = companyNumber(profile, "employees", -1.0);
    employees_as_of = companyText(profile, "employees_as_of");
    ceo = companyText(profile, "ceo");
    industry = companyText(profile, "industry");
    isin = companyText(profile, "isin");
    exchange = companyText(profile, "exchange");
    brands = companyTextList(profile, "brands");

    const QJsonObject ownership = root.value(QLatin1String("ownership")).toObject();
    insiders_pct = reportedPercent(ownership, "insiders_pct");
    institutions_pct = reportedPercent(ownership, "institutions_pct");
    institutions_count = companyWholeNumber(ownership, "institutions_count", -1);

    // The list and its offshore tally are rebuilt together, so a refresh replaces the earlier rows
    // instead of adding to them.
    subsidiaries.clear();
    offshoreCount = 0;
    for (const QJsonValue& element : root.value(QLatin1String("subsidiaries")).toArray()) {
        const QJsonObject entry = objectAt(element);
        const bool offshore = entry.value(QLatin1String("offshore")).toBool(false);
        subsidiaries.append({companyText(entry, "name"), companyText(entry, "jurisdiction"), offshore});
        offshoreCount += offshore ? 1 : 0;
    }
    jurisdictions = countJurisdictions(subsidiaries);

    const QJsonObject source = root.value(QLatin1String("sub_source")).toObject();
    subsidiarySource = source.isEmpty() ? QString()
                                        : translate(QStringLiteral("%1 \u00b7 filed %2"))
                                              .arg(companyText(source, "form"), companyText(source, "filed"));

    // Read before loaded is overwritten: the first filer answer finds loaded false and starts the
    // reveal, while a later refresh finds it true and updates the data without replaying the
    // animation.
    const bool revealDue = !loaded && !noFiler;
    loaded = !noFiler;
    if (revealDue)
        startReveal(QRect());
    return true;
}

// Returns nothing for a body that is not a JSON object or names another company; callers then
// return at once and keep their earlier values. Text that fails to parse gives a null document,
// which is not an object either.
std::optional<QJsonObject> CorporateBlueprintWindow::companionAnswer(const QByteArray& body) const
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject() || !answerIsForUs(document.object()))
        return std::nullopt;
    return document.object();
}

void CorporateBlueprintWindow::onHolders(const QByteArray& body)
{
    const std::optional<QJsonObject> answer = companionAnswer(body);
    if (!answer)
        return;
    const QJsonObject& root = *answer;
    quarter = companyText(root, "quarter");
    holders.clear();
    for (const QJsonValue& element : root.value(QLatin1String("holders")).toArray()) {
        if (holders.size() >= kHolderLimit)
            break;
        const QJsonObject entry = objectAt(element);
        holders.append({companyText(entry, "manager_name"), companyNumber(entry, "shares", 0.0),
                        companyNumber(entry, "shares_prior", 0.0), reportedPercent(entry, "float_pct")});
    }
    redraw();
}

// Does its own parsing instead of calling companionAnswer, because the symbol to check sits in the
// quote row and not at the top level.
void CorporateBlueprintWindow::onQuote(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return;
    const QJsonArray quotes = document.object().value(QLatin1String("quotes")).toArray();
    if (quotes.isEmpty())
        return;
    const QJsonObject quote = objectAt(quotes.first());
    if (!answerIsForUs(quote))
        return;
    const double price = companyNumber(quote, "last", 0.0);
    // A missing or zero price leaves the previous one in place: with 120 stored, an answer of 0
    // still shows 120.
    if (price > 0.0)
        last = price;
    // Separates a missing change from a real 0, since both read as 0.0 on the next line.
    hasChangePct = quote.contains(QLatin1String("change_pct"));
    change_pct = companyNumber(quote, "change_pct", 0.0);
    redraw();
}

void CorporateBlueprintWindow::onRelationships(const QByteArray& body)
{
    const std::optional<QJsonObject> answer = companionAnswer(body);
    if (!answer)
        return;
    const QJsonObject& root = *answer;
    mentions.clear();
    for (const QJsonValue& element : root.value(QLatin1String("mentions")).toArray()) {
        const QJsonObject entry = objectAt(element);
        mentions.append({companyText(entry, "name"), companyText(entry, "ticker"),
                         companyWholeNumber(entry, "count", 0)});
    }
    concentration.clear();
    for (const QJsonValue& element : root.value(QLatin1String("concentration")).toArray()) {
        const QJsonObject entry = objectAt(element);
        concentration.append(
            {companyText(entry, "kind"), companyNumber(entry, "pct", 0.0), companyText(entry, "basis")});
    }
    // Emptied before the type check, so an answer whose tree is null or absent clears the previous
    // entity data.
    lei.clear();
    leiChildren.clear();
    leiChildrenTotal = 0;
    const QJsonValue tree = root.value(QLatin1String("lei"));
    if (tree.isObject()) {
        const QJsonObject leiObject = tree.toObject();
        lei = companyText(leiObject, "lei");
        // Taken from the answer rather than counted from the list of children, so the two may
        // differ.
        leiChildrenTotal = companyWholeNumber(leiObject, "children_total", 0);
        leiChildren = companyTextList(leiObject, "children");
    }
    redraw();
}

void CorporateBlueprintWindow::redraw()
{
    markContentDirty();
}

// Sets the rectangle the reveal grows from and restarts its progress; an empty rectangle means no
// particular origin. Calling it during a running reveal starts again from 0.
void CorporateBlueprintWindow::startReveal(const QRect& origin)
{
    revealOrigin = origin;
    if (companyShotMode()) {
        // Screenshot mode uses a fixed progress and never starts the timer, so the picture does
        // not depend on when it is taken.
        revealT = screenshotRevealProgress();
        revealSnapshot = QPixmap();
        redraw();
        return;
    }
    revealStartMs = QDateTime::currentMSecsSinceEpoch();
    revealT = 0.0;
    // A running timer can be left alone, because the new start time alone resets the progress.
    if (!revealTimer->isActive())
        revealTimer->start();
    redraw();
}

void CorporateBlueprintWindow::onRevealTick()
{
    // Derived from the wall clock: 710 ms after the start gives 710 / 1420 = 0.5. The clamp also
    // holds the value at 0 if the system clock steps back.
    revealT = std::clamp(double(QDateTime::currentMSecsSinceEpoch() - revealStartMs) / kRevealMs, 0.0, 1.0);
    if (revealT >= 1.0) {
        revealTimer->stop();
        // The old picture is dropped before the last redraw, so the final frame is painted without
        // it and its memory is released.
        revealSnapshot = QPixmap();
    }
    redraw();
}

// Renders the map as it stands into a pixmap. Call it before changing focusName or the symbol, or
// the picture would already show the new view. Without a valid map rectangle the earlier snapshot
// stays.
void CorporateBlueprintWindow::takeSnapshot()
{
    if (mapRect.isValid() && !companyShotMode())
        revealSnapshot = grab(mapRect);
}

// Leaves the entity view for the whole company map; origin is the card the reveal starts from.
void CorporateBlueprintWindow::returnToCompanyMap(const QRect& origin)
{
    takeSnapshot();
    focusName.clear();
    hoverIndex = -1;
    startReveal(origin);
}

void CorporateBlueprintWindow::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    int index = -1;
    for (qsizetype i = 0; i < hitAreas.size(); ++i) {
        if (hitAreas[i].rect.contains(at)) {
            // The first match wins, so the order of hitAreas decides which of two overlapping
            // areas is hovered.
            index = int(i);
            break;
        }
    }
    const bool opensCompany = index >= 0 && !hitAreas[index].symbol.isEmpty();
    // The hand appears over areas that carry a symbol; areas with just a focus key keep the arrow.
    setCursor(opensCompany ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Move events arrive in quick succession, so a repaint is requested only when the hovered area
    // changes.
    if (index == hoverIndex)
        return;
    hoverIndex = index;
    redraw();
}

void CorporateBlueprintWindow::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const HitArea* target = nullptr;
    for (const HitArea& area : hitAreas) {
        // Areas with neither key nor symbol are skipped, so one of them cannot block an active
        // area listed after it.
        if (area.rect.contains(at) && (!area.focusKey.isEmpty() || !area.symbol.isEmpty())) {
            target = &area;
            break;
        }
    }
    // Tested before the target is used: in an entity view a press on the centre card returns to
    // the company map even if an active area covers the same point.
    if (!focusName.isEmpty() && centreCardRect.contains(at)) {
        returnToCompanyMap(centreCardRect);
        return;
    }
    if (!target) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Copied because target points into hitAreas, which dropBusData clears; a symbol change made
    // below could otherwise leave the pointer dangling.
    const HitArea chosen = *target;
    // A focus key takes precedence: an area with both key and symbol opens the entity view and
    // does not switch company.
    if (chosen.focusKey.isEmpty()) {
        takeSnapshot();
        // With a bus the new symbol is published there; without one the window applies the change
        // to itself.
        if (bus)
            bus->setSymbol(chosen.symbol);
        else
            onSymbolChanged(chosen.symbol);
        return;
    }
    // The root key stands for the company itself, so it must end up as an empty focusName rather
    // than be stored as an entity.
    if (chosen.focusKey == kBlueprintRootFocusKey) {
        returnToCompanyMap(chosen.rect);
        return;
    }
    takeSnapshot();
    focusName = chosen.focusKey;
    // The index belongs to the areas of the old view and would highlight an unrelated item in the
    // new one.
    hoverIndex = -1;
    startReveal(chosen.rect);
}

void CorporateBlueprintWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape is consumed only in an entity view; otherwise the base class gets it, which leaves it
    // for a parent widget to handle.
    if (event->key() != Qt::Key_Escape || focusName.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    returnToCompanyMap(centreCardRect);
    event->accept();
}

// No move events arrive once the pointer is outside, so the highlight has to be removed here or it
// would stay.
void CorporateBlueprintWindow::leaveEvent(QEvent* event)
{
    setCursor(Qt::ArrowCursor);
    if (hoverIndex != -1) {
        hoverIndex = -1;
        redraw();
    }
    QWidget::leaveEvent(event);
}

void CorporateBlueprintWindow::paintContent(QPainter& painter, const QRect& rect)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const UiPalette& palette = uiPalette();
    painter.fillRect(rect, palette.appBackground);

    std::vector<dense::StatItem> stats;
    // Until an answer is accepted the list stays empty; the cleared lists would otherwise show as
    // real counts of 0.
    if (loaded) {
        stats = {
            {QStringLiteral("SUBS"), QString::number(subsidiaries.size()), QColor()},
            {QStringLiteral("JURIS"), QString::number(jurisdictions.size()), QColor()},
            {QStringLiteral("OFFSHORE"), QString::number(offshoreCount), palette.accent},
            {QStringLiteral("INST"), percentText(institutions_pct), palette.positive},
            {QStringLiteral("INSIDER"), percentText(insiders_pct), QColor()},
            {QStringLiteral("HOLDERS"), countText(institutions_count), QColor()},
            {QStringLiteral("EMP"), countText(employees), QColor()},
        };
    }
    const QString subtitle = focusName.isEmpty() ? symbol : translate(QStringLiteral("%1 \u25b8 ENTITY")).arg(symbol);
    const dense::ColoredText pill = busStatusPill(QDateTime::currentMSecsSinceEpoch());
    const int headerBottom = dense::drawPanelHeaderWithStats(painter, rect.width(), QLatin1String(kBlueprintTitle),
                                                             subtitle, stats, pill.text, pill.color,
                                                             QLatin1String(kBlueprintCommand));
    const QRect emptyArea = rect.adjusted(16, headerBottom, -16, 0);
    // Must come before the loaded test: takeAnswer sets loaded to false for a company without
    // filings, which would then show the "Reading" text for good.
    if (noFiler) {
        dense::drawTranslatedEmptyState(
            painter, emptyArea,
            translate(QStringLiteral("%1 has no SEC filings \u2014 pick a US-listed stock")).arg(symbol));
        return;
    }
    if (!loaded) {
        const QString text =
            frame_.errorText.isEmpty()
                ? translate(QStringLiteral("Reading the filings\u2026"))
                : translate(QStringLiteral("Blueprint unavailable \u2014 %1")).arg(translateOrKeep(frame_.errorText));
        dense::drawEmptyState(painter, emptyArea, text);
        return;
    }
    // The strip returns the y position where it ends, and the map uses that as its top edge.
    const int stripBottom = paintIdentityStrip(painter, rect, headerBottom);
    paintMap(painter, rect, stripBottom);
    paintFooter(painter, rect);
}

// Draws one row of label and value pairs above a thin rule and returns the rule's y. With
// headerBottom 40 the text baseline is 40 + 2 + 11 = 53 and the rule lies at 57.
int CorporateBlueprintWindow::paintIdentityStrip(QPainter& painter, const QRect& rect, int headerBottom)
{
    const UiPalette& palette = uiPalette();
    QFont rowFont = companyFont(painter, 8, QFont::Normal);
    QFont boldFont = rowFont;
    boldFont.setBold(true);
    // Each text advances x by its width in the font it is drawn with, so fonts and metrics must be
    // changed together.
    const QFontMetrics rowMetrics(rowFont);
    const QFontMetrics boldMetrics(boldFont);

    struct Chip {
        const char* label;
        const char* sense;  // the keyed row where the word has another sense elsewhere
        QString value;
        QColor colour;
    };
    const Chip chips[] = {
        {"CIK", nullptr, cik, palette.textPrimary},
        {"sector", nullptr, sic_description.toLower(), palette.textPrimary},
        {"inc", nullptr, incorporated, palette.accent},
        {"hq", nullptr, hq, palette.textPrimary},
        {"was", "was (former names)", former_names.join(QStringLiteral(" \u00b7 ")), palette.textMuted},
    };
    int x = 10;
    const int y = headerBottom + 2;
    painter.save();
    for (const Chip& chip : chips) {
        if (chip.value.isEmpty())
            continue;
        // Tests where a chip starts, not where it ends: at width 400 a chip may still begin at
        // 359, and a long value can run past the edge.
        if (x >= rect.width() - 40)
            break;
        const QString label = chip.sense ? translateKeyed(QLatin1String(chip.label), QLatin1String(chip.sense))
                                         : translate(QLatin1String(chip.label));
        painter.setFont(rowFont);
        painter.setPen(palette.textMuted);
        drawText(painter, QPoint(x, y + 11), label);
        x += rowMetrics.horizontalAdvance(label) + 4;
        painter.setFont(boldFont);
        painter.setPen(chip.colour);
        drawText(painter, QPoint(x, y + 11), chip.value);
        x += boldMetrics.horizontalAdvance(chip.value) + 12;
    }
    QColor rule = palette.textDim;
    // Works on a copy of the colour, so the shared palette keeps its own opacity.
    rule.setAlpha(70);
    painter.fillRect(QRect(10, headerBottom + 17, rect.width() - 20, 1), rule);
    painter.restore();
    return headerBottom + 17;
}

void CorporateBlueprintWindow::paintFooter(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    // The general wording is used when the answer named no source document for the subsidiaries.
    const QString source =
        subsidiarySource.isEmpty() ? translate(QStringLiteral("EX-21, latest 10-K")) : subsidiarySource;
    // The source is inserted after translation, so a translated caption has to keep its %1.
    const QString caption =
        translate(QStringLiteral("structure: %1 \u00b7 holders: 13F-HR (top filers) \u00b7 named-in-filing: 10-K text "
                                 "\u00b7 LEI: GLEIF \u00b7 OFC = offshore financial centre \u2014 flag, not verdict"))
            .arg(source);
    dense::drawLegendFooter(painter, rect, caption,
                            {{translate(QStringLiteral("adding")), palette.positive},
                             {translate(QStringLiteral("trimming")), palette.negative}},
                            true);
}

} // namespace veltrane
