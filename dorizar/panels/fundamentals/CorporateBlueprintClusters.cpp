// What the blueprint's ring map holds: the clusters of the company map and of the focus map.
#include "panels/fundamentals/CorporateBlueprintPalette.h"
#include "panels/fundamentals/CorporateBlueprintWindow.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace veltrane {

namespace {

// Turns the company facts held by the window into a list of clusters for the ring map: a title, a
// colour, an angle and rows of items. An empty focusName selects the map of the whole company, and
// a set one selects the links of that one subsidiary. The methods are const and read the window's
// fields afresh on a call, so a changed field shows in the next list built. An item carries a
// label, a note flag, hover lines, a symbol and a focus key, and the last two mark it as clickable
// on the map. The order of the list matters as well, because the map takes a cluster's reveal
// delay and the bend of its link from its index.
constexpr qsizetype kClusterRowLimit = 9;
constexpr char kEntityClickLine[] = "\u2192 click to map this entity's links";
constexpr char kWikidataSource[] = "Wikidata (CC0) \u2014 community-maintained";
constexpr char kEx21Context[] = "Listed in EX-21 of the latest 10-K";

// `text` whole up to `keep` + 1 characters, else its first `keep` and an ellipsis.
QString shortened(const QString& text, int keep)
{
    // The result never exceeds `keep` + 1 characters. With `keep` 25, a 26-character name stays
    // whole, since cutting it would save nothing, while a 27-character one becomes 25 characters
    // and the ellipsis.
    return text.size() > keep + 1 ? text.left(keep) + QStringLiteral("\u2026") : text;
}

// A remark has the note flag set and neither symbol nor focus key, so the map paints it muted and
// without the chevron. Without hover lines as well, it gets no hit area at all.
BlueprintItem noteRow(const QString& label, const QStringList& hoverLines = {})
{
    return {label, true, hoverLines, {}, {}};
}

// The label may be cut, but the focus key must be the full name as stored: focusClusters() finds
// the entity by comparing that name exactly.
BlueprintItem entityItem(const BlueprintSubsidiary& subsidiary, const QString& context)
{
    const auto [stem, form] = splitLegalForm(subsidiary.name);
    const QString formLine =
        form.isEmpty() ? translate(QStringLiteral("Legal form: as filed")) : translate(QStringLiteral("Legal form: %1")).arg(form);
    return {shortened(stem, 25),
            false,
            {subsidiary.name, translate(QStringLiteral("Jurisdiction: %1")).arg(subsidiary.jurisdiction), formLine, context,
             translateUtf8(kEntityClickLine)},
            {},
            subsidiary.name};
}

// Words too common in company names to prove a relation. Without this list, two unrelated entities
// that both contain "holdings" would count as one name family.
const QSet<QString>& familyStopWords()
{
    // Entries must be lower case, because distinctiveWords() looks them up with the lower-cased
    // word.
    static const QSet<QString> words{
        QStringLiteral("holdings"),    QStringLiteral("holding"),    QStringLiteral("international"),
        QStringLiteral("group"),       QStringLiteral("company"),    QStringLiteral("global"),
        QStringLiteral("services"),    QStringLiteral("finance"),    QStringLiteral("financial"),
        QStringLiteral("capital"),     QStringLiteral("investments"), QStringLiteral("investment"),
        QStringLiteral("management"), QStringLiteral("partners")};
    return words;
}

// Splits at anything but ASCII letters and digits, then keeps parts of four or more characters
// that are not stop words. "Acme Global Foods" gives "acme" and "foods". The result may be empty,
// for instance for "ABC Holdings", and such an entity then has no name family.
QStringList distinctiveWords(const QString& stem)
{
    static const QRegularExpression separators(QStringLiteral("[^A-Za-z0-9]+"));
    QStringList words;
    for (const QString& part : stem.split(separators, Qt::SkipEmptyParts)) {
        const QString lower = part.toLower();
        if (part.size() >= 4 && !familyStopWords().contains(lower))
            words.append(lower);
    }
    return words;
}

// Appends up to `limit` entity rows and a remark row with `moreFormat` for the rest.
void appendEntityRows(BlueprintCluster& cluster, const QList<const BlueprintSubsidiary*>& members, int limit,
                      const QString& context, const QString& moreFormat)
{
    // Takes members in list order. Nine members with a limit of 4 give four rows and a remark for
    // the other 5; exactly 4 give no remark.
    for (qsizetype i = 0; i < members.size() && i < limit; ++i)
        cluster.items.append(entityItem(*members[i], context));
    if (members.size() > limit)
        cluster.items.append(noteRow(moreFormat.arg(members.size() - limit)));
}

} // namespace

// Returns the list by value. A caller that keeps pointers to its clusters, as the map's callouts
// do, must keep the list itself alive.
QList<BlueprintCluster> CorporateBlueprintWindow::buildClusters() const
{
    return focusName.isEmpty() ? companyClusters() : focusClusters();
}

// A source that is empty gives no cluster, so both the length of the list and the index of a given
// cluster vary from company to company.
QList<BlueprintCluster> CorporateBlueprintWindow::companyClusters() const
{
    const CorporateBlueprintColors& colours = corporateBlueprintColors();
    const UiPalette& palette = uiPalette();
    QList<BlueprintCluster> clusters;

    // Angles run counter-clockwise from the right: 0 is right of the centre, 90 above, 180 left,
    // 270 below. They are fixed per cluster, so a cluster keeps its place when others are absent,
    // apart from vertical shifts against overlap.
    BlueprintCluster identity{translate(QStringLiteral("IDENTITY")), colours.identityAccent, 180.0, {}};
    // The label is lower-cased for the map, while the hover line keeps the text as it was stored.
    if (!sic_description.isEmpty())
        identity.items.append({sic_description.toLower(),
                               false,
                               {QStringLiteral("SIC %1").arg(sic_description),
                                translate(QStringLiteral("the industry classification on the registrant's")),
                                translate(QStringLiteral("own SEC filings"))},
                               {},
                               {}});
    if (!incorporated.isEmpty())
        identity.items.append({translate(QStringLiteral("inc. %1")).arg(incorporated),
                               false,
                               {translate(QStringLiteral("State of incorporation: %1")).arg(incorporated),
                                translate(QStringLiteral("Where the parent entity is chartered \u2014 not")),
                                translate(QStringLiteral("where it operates. SEC submissions record."))},
                               {},
                               {}});
    if (!hq.isEmpty())
        identity.items.append({translate(QStringLiteral("hq %1")).arg(hq),
                               false,
                               {translate(QStringLiteral("Business address on file with the SEC:")), hq,
                                QStringLiteral("CIK %1").arg(cik)},
                               {},
                               {}});
    // The row shows the first former name only; its hover lines list them all, that one included.
    if (!former_names.isEmpty())
        identity.items.append(noteRow(translate(QStringLiteral("was %1")).arg(former_names.first()),
                                      QStringList{translate(QStringLiteral("Former registrant names on EDGAR:"))}
                                          + former_names));
    // The cluster is built before it is known whether any row applies, so it is added only if at
    // least one did.
    if (!identity.items.isEmpty())
        clusters.append(identity);

    if (!holders.isEmpty()) {
        const qsizetype shown = std::min<qsizetype>(holders.size(), 6);
        // The title's total prefers the reported institution count and falls back to the length of
        // the list. With 10 holders and a count of 0 the title reads "6/10"; with a count of 4000
        // it reads "6/4000".
        const qsizetype total = institutions_count >= 1 ? institutions_count : holders.size();
        BlueprintCluster cluster{translate(QStringLiteral("HOLDERS \u00b7 %1/%2 \u00b7 %3")).arg(QString::number(shown), QString::number(total), quarter),
                                 palette.positive, 38.0, {}};
        for (qsizetype i = 0; i < shown; ++i) {
            const BlueprintHolder& holder = holders[i];
            // The sign is written separately as "+" or a true minus, so formatCount() gets the
            // absolute value and cannot add a second sign. From 500 to 300 shares gives a minus
            // and the short form of 200. No change counts as "+", and the arrow below likewise
            // points up.
            const double change = holder.shares - holder.shares_prior;
            QStringList lines{holder.manager_name,
                              translate(QStringLiteral("Shares held: %1")).arg(dense::formatCount(holder.shares)),
                              translate(QStringLiteral("Prior quarter: %1")).arg(dense::formatCount(holder.shares_prior)),
                              translate(QStringLiteral("Change: %1%2"))
                                  .arg(change >= 0 ? QStringLiteral("+") : QStringLiteral("\u2212"),
                                       dense::formatCount(std::abs(change)))};
            // A negative percentage means there is none to show. Zero is a value and gets its
            // line.
            if (holder.float_pct >= 0)
                lines.append(translate(QStringLiteral("Percent of float: %1%")).arg(QString::number(holder.float_pct, 'f', 2)));
            lines.append(QStringLiteral("13F-HR, %1").arg(quarter));
            const QString arrow = holder.shares >= holder.shares_prior ? QStringLiteral("\u2191") : QStringLiteral("\u2193");
            cluster.items.append({QStringLiteral("%1 %2").arg(arrow, shortened(holder.manager_name, 23)), false, lines,
                                  {}, {}});
        }
        if (holders.size() > shown)
            cluster.items.append(noteRow(translate(QStringLiteral("+%1 more filers")).arg(holders.size() - shown)));
        clusters.append(cluster);
    }

    // The identifier opens this cluster, but it does not count as a row: with no other fact the
    // check at the end leaves the cluster out.
    if (!wikidata_id.isEmpty()) {
        const QString source = translateUtf8(kWikidataSource);
        BlueprintCluster cluster{translate(QStringLiteral("PROFILE \u00b7 WIKIDATA")), colours.profileAccent, 212.0, {}};
        // The label keeps the first four characters, so "1976-04-01" shows as "founded 1976"; the
        // hover line has the date in full.
        if (!founded.isEmpty())
            cluster.items.append({translate(QStringLiteral("founded %1")).arg(founded.left(4)), false,
                                  {translate(QStringLiteral("Founded %1")).arg(founded), source}, {}, {}});
        // The label uses the short count and the hover line the whole number, cast to qint64 so
        // that no fraction or exponent is printed. Zero or less gives no row.
        if (employees > 0)
            cluster.items.append({employeesText(employees),
                                  false,
                                  {translate(QStringLiteral("Employees: %1")).arg(qint64(employees)),
                                   employees_as_of.isEmpty() ? translate(QStringLiteral("no as-of date recorded"))
                                                             : translate(QStringLiteral("as of %1")).arg(employees_as_of),
                                   source},
                                  {},
                                  {}});
        if (!ceo.isEmpty())
            cluster.items.append({translate(QStringLiteral("CEO %1")).arg(ceo),
                                  false,
                                  {translate(QStringLiteral("Chief executive: %1")).arg(ceo),
                                   translate(QStringLiteral("Current holder \u2014 statements with an end date")),
                                   translate(QStringLiteral("are excluded.")), source},
                                  {},
                                  {}});
        if (!industry.isEmpty())
            cluster.items.append(noteRow(industry, {translate(QStringLiteral("Industry: %1")).arg(industry), source}));
        if (!isin.isEmpty()) {
            // The source line is appended last, after the optional exchange, so that it closes the
            // hover card as in the other profile rows.
            QStringList lines{QStringLiteral("ISIN %1").arg(isin)};
            if (!exchange.isEmpty())
                lines.append(translate(QStringLiteral("Listed: %1")).arg(exchange));
            lines.append(source);
            cluster.items.append(noteRow(QStringLiteral("ISIN %1").arg(isin), lines));
        }
        // The row gives only the number of brands; the names themselves are all in the hover
        // lines, one per line.
        if (!brands.isEmpty())
            cluster.items.append(noteRow(translate(QStringLiteral("+%1 known brands")).arg(brands.size()),
                                         QStringList{translate(QStringLiteral("Brands / subsidiaries recorded:"))} + brands
                                             + QStringList{source}));
        if (!cluster.items.isEmpty())
            clusters.append(cluster);
    }

    // Either list is enough to open the cluster, and either yields at least one row, so no check
    // for an empty cluster follows.
    if (!mentions.isEmpty() || !concentration.isEmpty()) {
        BlueprintCluster cluster{translate(QStringLiteral("NAMED IN THE 10-K")), colours.mentionsAccent, 343.0, {}};
        const qsizetype shown = std::min<qsizetype>(mentions.size(), 6);
        for (qsizetype i = 0; i < shown; ++i) {
            const BlueprintMention& mention = mentions[i];
            // The two-argument arg() fills both places in one pass. Chained calls would treat a
            // "%2" inside a name as a place to fill.
            cluster.items.append({QStringLiteral("%1 \u00b7 \u00d7%2").arg(mention.name, QString::number(mention.count)),
                                  false,
                                  {mention.name,
                                   translate(QStringLiteral("Named %1\u00d7 in %2's latest 10-K")).arg(QString::number(mention.count), symbol),
                                   translate(QStringLiteral("A counterparty, competitor or partner the")),
                                   translate(QStringLiteral("company itself put in its annual report.")),
                                   translate(QStringLiteral("\u2192 click to open %1's blueprint")).arg(mention.ticker)},
                                  // Only a plain ticker may move the terminal.
                                  isClickableTicker(mention.ticker) ? mention.ticker : QString(),
                                  {}});
        }
        if (mentions.size() > shown)
            cluster.items.append(noteRow(translate(QStringLiteral("+%1 more named")).arg(mentions.size() - shown)));
        // Concentrations get the rows that the mentions leave free under the limit of nine. Six
        // mentions and their remark take seven, which leaves two; with no mentions all nine are
        // available. Entries beyond the limit are left out without a remark.
        for (const BlueprintConcentration& entry : concentration) {
            if (cluster.items.size() >= kClusterRowLimit)
                break;
            // Three significant digits without trailing zeros: 12.5 stays "12.5", 10.0 becomes
            // "10" and 33.333 becomes "33.3".
            const QString pct = QString::number(entry.pct, 'g', 3);
            cluster.items.append(noteRow(translate(QStringLiteral("%1 \u00b7 %2% of %3")).arg(entry.kind, pct, entry.basis),
                                         {translate(QStringLiteral("Disclosed concentration")),
                                          translate(QStringLiteral("One %1 accounted for %2% of %3")).arg(entry.kind, pct, entry.basis),
                                          translate(QStringLiteral("Quantified in the 10-K. Filers often keep the")),
                                          translate(QStringLiteral("counterparty anonymous; the percentage is not."))}));
        }
        clusters.append(cluster);
    }

    if (!lei.isEmpty()) {
        BlueprintCluster cluster{translate(QStringLiteral("LEI TREE \u00b7 GLEIF")), colours.leiAccent, 115.0, {}};
        const qsizetype shown = std::min<qsizetype>(leiChildren.size(), 3);
        for (qsizetype i = 0; i < shown; ++i)
            cluster.items.append({shortened(leiChildren[i], 27),
                                  false,
                                  {leiChildren[i], translate(QStringLiteral("A direct child in the GLEIF registry \u2014")),
                                   translate(QStringLiteral("the official global legal-entity index.")),
                                   translate(QStringLiteral("Parent LEI %1")).arg(lei)},
                                  {},
                                  {}});
        // The total is a separate number from the list of names, so children that are counted but
        // not named are included. Three rows out of a total of 40 give "+37"; an empty list with a
        // total of 5 gives "+5".
        if (shown < leiChildrenTotal)
            cluster.items.append(noteRow(translate(QStringLiteral("+%1 registered children")).arg(leiChildrenTotal - shown)));
        // With no child named or counted, the identifier itself becomes the row, so this cluster
        // is never empty.
        if (cluster.items.isEmpty())
            cluster.items.append(noteRow(QStringLiteral("LEI %1").arg(lei)));
        clusters.append(cluster);
    }

    // One angle for each of the first three jurisdictions: upper left, lower left and lower right.
    // The loop's bound of 3 keeps the index inside this array, and the loop for the other
    // jurisdictions starts at index 3. The three must change together, or places would be read out
    // of bounds, shown twice or dropped.
    constexpr double kJurisdictionAngles[] = {142.0, 218.0, 300.0};
    for (qsizetype k = 0; k < std::min<qsizetype>(jurisdictions.size(), 3); ++k) {
        const JurisdictionCount& place = jurisdictions[k];
        BlueprintCluster cluster{QStringLiteral("%1 \u00b7 \u00d7%2%3")
                                     .arg(place.jurisdiction, QString::number(place.count),
                                          place.offshore ? QStringLiteral(" \u00b7 OFC") : QString()),
                                 place.offshore ? palette.accent : colours.jurisdictionAccent, kJurisdictionAngles[k],
                                 {}};
        // Takes the first four entities of the place in the order of the subsidiary list. The
        // comparison is exact, so the spelling must match that of the jurisdiction count.
        for (const BlueprintSubsidiary& subsidiary : subsidiaries) {
            if (cluster.items.size() >= 4)
                break;
            if (subsidiary.jurisdiction == place.jurisdiction)
                cluster.items.append(entityItem(subsidiary, translateUtf8(kEx21Context)));
        }
        // The remainder is taken before the remark is appended, so the remark does not count
        // itself: 12 entities give four rows and "+8 more".
        if (cluster.items.size() < place.count)
            cluster.items.append(noteRow(translate(QStringLiteral("+%1 more")).arg(place.count - cluster.items.size())));
        clusters.append(cluster);
    }

    // This cluster cuts across jurisdictions. An entity whose offshore place is among the first
    // three can therefore appear both there and here.
    if (offshoreCount > 0) {
        BlueprintCluster cluster{translate(QStringLiteral("OFFSHORE \u00b7 \u00d7%1")).arg(offshoreCount), palette.accent, 270.0,
                                 {}};
        int rows = 0;
        for (const BlueprintSubsidiary& subsidiary : subsidiaries) {
            // Only the first four offshore entities become rows; the remark below accounts for the
            // rest from offshoreCount, so 9 give four rows and "+5 more offshore".
            if (!subsidiary.offshore || rows >= 4)
                continue;
            ++rows;
            const QString stem = splitLegalForm(subsidiary.name).first;
            cluster.items.append(
                {shortened(QStringLiteral("%1 \u00b7 %2").arg(stem, jurisdictionCode(subsidiary.jurisdiction)), 27),
                 false,
                 {subsidiary.name, translate(QStringLiteral("Domiciled: %1")).arg(subsidiary.jurisdiction),
                  translate(QStringLiteral("An offshore financial centre. Common and")),
                  translate(QStringLiteral("lawful \u2014 a flag to look at, not a verdict.")), translateUtf8(kEx21Context),
                  translateUtf8(kEntityClickLine)},
                 {},
                 subsidiary.name});
        }
        if (rows < offshoreCount)
            cluster.items.append(noteRow(translate(QStringLiteral("+%1 more offshore")).arg(offshoreCount - rows)));
        clusters.append(cluster);
    }

    int otherPlaces = 0;
    int otherEntities = 0;
    // The first three places have clusters of their own, and offshore ones are covered by the
    // offshore cluster. If the places from index 3 on hold 5, 3 (offshore) and 2 entities, the
    // summary is 2 places with 7 entities. If all of them are offshore, no cluster is added.
    for (qsizetype k = 3; k < jurisdictions.size(); ++k) {
        if (jurisdictions[k].offshore)
            continue;
        ++otherPlaces;
        otherEntities += jurisdictions[k].count;
    }
    if (otherPlaces > 0)
        clusters.append({translate(QStringLiteral("OTHER JURISDICTIONS")),
                         colours.jurisdictionAccent,
                         90.0,
                         {noteRow(otherJurisdictionsText(otherPlaces, otherEntities))}});
    return clusters;
}

// The name family and the parent are present on each focus map, so it always offers the way back.
// The jurisdiction needs the focused entity to be found, and the legal form needs another entity
// that shares it.
QList<BlueprintCluster> CorporateBlueprintWindow::focusClusters() const
{
    const CorporateBlueprintColors& colours = corporateBlueprintColors();
    const UiPalette& palette = uiPalette();
    // Points into the subsidiary list and stays null when no entry has the focused name. The name
    // and form clusters still work then, because they read focusName itself.
    const BlueprintSubsidiary* focus = nullptr;
    for (const BlueprintSubsidiary& subsidiary : subsidiaries) {
        if (subsidiary.name == focusName) {
            focus = &subsidiary;
            break;
        }
    }
    const auto [focusStem, focusForm] = splitLegalForm(focusName);
    const QStringList words = distinctiveWords(focusStem);
    QList<BlueprintCluster> clusters;

    // Borrowed pointers into the subsidiary list, used only within this call; the rows made from
    // them copy their texts.
    QList<const BlueprintSubsidiary*> family;
    for (const BlueprintSubsidiary& subsidiary : subsidiaries) {
        if (subsidiary.name == focusName)
            continue;
        const QString stem = splitLegalForm(subsidiary.name).first.toLower();
        // One shared word is enough, and it may sit inside a longer one: "star" matches
        // "starlight". With no distinctive words any_of() is false for every entity, so the family
        // stays empty instead of taking in the whole list.
        if (std::any_of(words.cbegin(), words.cend(), [&](const QString& word) { return stem.contains(word); }))
            family.append(&subsidiary);
    }
    BlueprintCluster familyCluster{translate(QStringLiteral("NAME FAMILY \u00b7 %1")).arg(QString::number(family.size())), colours.mentionsAccent,
                                   0.0, {}};
    appendEntityRows(familyCluster, family, 6, translate(QStringLiteral("Shares a name with the focused entity")),
                     translate(QStringLiteral("+%1 more in the family")));
    // The cluster is kept even without siblings and says so in a remark.
    if (family.isEmpty())
        familyCluster.items.append(noteRow(translate(QStringLiteral("no name siblings filed")),
                                           {translate(QStringLiteral("No other EX-21 entity shares a")),
                                            translate(QStringLiteral("distinctive word with this one."))}));
    clusters.append(familyCluster);

    if (focus) {
        QList<const BlueprintSubsidiary*> neighbours;
        for (const BlueprintSubsidiary& subsidiary : subsidiaries)
            if (subsidiary.jurisdiction == focus->jurisdiction && subsidiary.name != focusName)
                neighbours.append(&subsidiary);
        // The title counts all neighbours, not only the five that get rows.
        BlueprintCluster place{translate(QStringLiteral("%1 \u00b7 %2 more%3"))
                                   .arg(focus->jurisdiction, QString::number(neighbours.size()),
                                        focus->offshore ? QStringLiteral(" \u00b7 OFC") : QString()),
                               focus->offshore ? palette.accent : colours.jurisdictionAccent, 270.0, {}};
        appendEntityRows(place, neighbours, 5, translate(QStringLiteral("Same jurisdiction as the focused entity")),
                         translate(QStringLiteral("+%1 more here")));
        if (neighbours.isEmpty())
            place.items.append(noteRow(translate(QStringLiteral("the only one filed here"))));
        clusters.append(place);
    }

    if (!focusForm.isEmpty()) {
        QList<const BlueprintSubsidiary*> sameForm;
        for (const BlueprintSubsidiary& subsidiary : subsidiaries)
            if (subsidiary.name != focusName
                && splitLegalForm(subsidiary.name).second.compare(focusForm, Qt::CaseInsensitive) == 0)
                sameForm.append(&subsidiary);
        if (!sameForm.isEmpty()) {
            BlueprintCluster form{translate(QStringLiteral("FORM \u00b7 %1 \u00b7 %2")).arg(focusForm, QString::number(sameForm.size())),
                                  colours.profileAccent, 90.0, {}};
            appendEntityRows(form, sameForm, 4, translate(QStringLiteral("Same legal form as the focused entity")),
                             translate(QStringLiteral("+%1 more %2")).arg(QStringLiteral("%1"), focusForm));
            clusters.append(form);
        }
    }

    BlueprintCluster parent{translate(QStringLiteral("PARENT")), colours.identityAccent, 180.0, {}};
    // This row's focus key is the root key, not an entity name; it stands for the return to the
    // company map. The label falls back to the symbol when the company name is empty.
    parent.items.append({name.isEmpty() ? symbol : name,
                         false,
                         {name, translate(QStringLiteral("The registrant that filed this entity")),
                          translate(QStringLiteral("in EX-21 of its 10-K.")), translate(QStringLiteral("\u2192 click to return to the company map"))},
                         {},
                         kBlueprintRootFocusKey});
    if (!subsidiarySource.isEmpty())
        parent.items.append(noteRow(subsidiarySource, {translate(QStringLiteral("Source filing for the whole structure:")),
                                                       subsidiarySource}));
    clusters.append(parent);
    return clusters;
}

QString employeesText(double employees)
{
    // The count is shown short (12.3K) and its noun takes the form of the whole number; Arabic's
    // one and two say the number in the word.
    const QString form = countedForm(QStringLiteral("%1 employee"), QStringLiteral("%1 employees"), qint64(employees));
    // A form without a place for the number is returned as it is, because arg() on it would find
    // nothing to fill and make Qt print a warning.
    return form.contains(QLatin1String("%1")) ? form.arg(dense::formatCount(employees)) : form;
}

// Each count picks its own noun form, so the two may differ: one place with seven entities reads
// "+1 jurisdiction · 7 entities" in English.
QString otherJurisdictionsText(int places, int entities)
{
    return translateCount(QStringLiteral("+%1 jurisdiction"), QStringLiteral("+%1 jurisdictions"), places) +
           QStringLiteral(" \u00b7 ") + translateCount(QStringLiteral("%1 entity"), QStringLiteral("%1 entities"), entities);
}

} // namespace veltrane
