/*
 * Shows the knowledge databank as a tree of sections and entries beside a page that renders the
 * current one as HTML. The constructor loads the databank and builds the tree once; from then on
 * the filter only hides, expands and selects rows. Each entry row stores its index in the databank
 * list, which is how filtering and page rendering get back to the entry, so that list must keep
 * its order while the window lives. Typed text leads to refilter, which picks the best row, and
 * the tree's current-item signal then draws the page. Key presses are rerouted between the search
 * field and the tree, so both can be used without moving focus by hand.
 */
#include "panels/duzatools/CodexWindow.h"

#include "ui/FuzzyMatch.h"
#include "ui/PanelFont.h"
#include "ui/Translate.h"
#include "voice/KnowledgeDatabank.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrane {
namespace {

// Stored on section rows where entry rows hold a list index. No index is negative, so a test for
// less than zero tells the two apart.
constexpr int kSectionRole = -1;
// A row scoring exactly this much stays visible.
constexpr double kShowScore = 58;
constexpr double kAliasStopScore = 96;
// Both the display order and the full list of titles that fillTree looks up. A title returned by
// codexSectionTitle but absent here would leave its entries out of the tree. The names are lookup
// keys, translated only when shown.
constexpr const char* kSectionOrder[] = {"Panels", "Concepts", "Glossary", "Symbols", "How-To", "Market Lore", "The Ship"};
// The dot takes two bytes in UTF-8, so this must be read with fromUtf8; fromLatin1 would turn it
// into two characters.
constexpr char kDot[] = " · ";

const QString kAccent = QStringLiteral("#ff6b35");
const QString kBody = QStringLiteral("#f0f0f0");
const QString kSecondary = QStringLiteral("#d0d0d0");
const QString kMuted = QStringLiteral("#a0a5aa");
const QString kDim = QStringLiteral("#707780");
const QString kWarning = QStringLiteral("#c75329");

QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

// The label is translated, while the databank text is only escaped. All four values go into one
// arg call, which fills the places in a single pass, so a "%1" inside the text is not taken for a
// placeholder.
QString labelledBlock(const char* label, const QString& labelColour, const QString& text, const QString& textColour)
{
    return QStringLiteral("<div style='color:%1;font-size:8pt;font-weight:600;margin-top:10px'>%2</div>"
                          "<div style='color:%3;font-size:9pt;margin-top:2px'>%4</div>")
        .arg(labelColour, esc(translateUtf8(label)), textColour, esc(text));
}

// A null item counts as a section. A row with no stored value would read as 0, the first entry,
// which is why fillTree sets the role on section rows too.
int entryIndexOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, Qt::UserRole).toInt() : kSectionRole;
}

const QList<KnowledgeEntry>& entries()
{
    return KnowledgeDatabank::instance().entries();
}

} // namespace

// The id prefix decides first and the panel key is consulted only near the end: "concept_x" with a
// panel key still files under Concepts. The result is the untranslated title, because fillTree
// uses it as a key.
QString codexSectionTitle(const KnowledgeEntry& entry)
{
    const QString& id = entry.id;
    if (id.startsWith(QLatin1String("gloss_")))
        return QStringLiteral("Glossary");
    if (id.startsWith(QLatin1String("concept_")))
        return QStringLiteral("Concepts");
    if (id.startsWith(QLatin1String("how_")) || id.startsWith(QLatin1String("op_")))
        return QStringLiteral("How-To");
    if (id.startsWith(QLatin1String("hist_")))
        return QStringLiteral("Market Lore");
    if (id.startsWith(QLatin1String("sym_")))
        return QStringLiteral("Symbols");
    if (id.startsWith(QLatin1String("product_")))
        return QStringLiteral("The Ship");
    if (id.startsWith(QLatin1String("panel_")) || !entry.panelKey.isEmpty())
        return QStringLiteral("Panels");
    // An entry with an unknown prefix and no panel key lands here, so no entry is left without a
    // section.
    return QStringLiteral("Concepts");
}

double codexEntryScore(const QString& query, const KnowledgeEntry& entry)
{
    double score = fuzzyMatchScore(query, entry.title, entry.id);
    for (const QString& alias : entry.aliases) {
        // Tested before each alias, so a title at 96 or more skips them all. With a title at 40
        // and aliases at 70, 97 and 99, the loop stops after the second alias and returns 97.
        if (score >= kAliasStopScore)
            break;
        score = std::max(score, fuzzyMatchScore(query, alias, {}));
    }
    return score;
}

CodexWindow::CodexWindow(QWidget* parent) : QWidget(parent)
{
    // Must come before fillTree, which runs only once and would otherwise build from a list not
    // yet loaded.
    KnowledgeDatabank::instance().ensureLoaded();
    setMinimumSize(420, 240);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);

    search_ = new QLineEdit(this);
    search_->setPlaceholderText(translate(QStringLiteral("filter the databank…  (type to filter, arrows to move, Esc clears)")));
    search_->setClearButtonEnabled(true);
    search_->setFont(panelFont(9, 400));
    layout->addWidget(search_);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    tree_ = new QTreeWidget(splitter);
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setUniformRowHeights(true);
    tree_->setAlternatingRowColors(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    page_ = new QTextBrowser(splitter);
    // A clicked link must not navigate the browser away from the page set by setHtml.
    page_->setOpenLinks(false);
    page_->setOpenExternalLinks(false);
    splitter->addWidget(tree_);
    splitter->addWidget(page_);
    splitter->setChildrenCollapsible(false);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({230, 430});
    layout->addWidget(splitter, 1);

    count_ = new QLabel(this);
    count_->setFont(panelFont(8, 400));
    count_->setStyleSheet(QStringLiteral("color:#707780;"));
    layout->addWidget(count_);

    // Giving focus to the window puts the cursor in the search field.
    setFocusProxy(search_);
    // The filters see key presses before the field and the tree do; keyPressEvent gets only what
    // the focused child leaves unaccepted.
    search_->installEventFilter(this);
    tree_->installEventFilter(this);
    connect(search_, &QLineEdit::textChanged, this, &CodexWindow::refilter);
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { onCurrentItemChanged(current); });

    // The tree comes first: the welcome page lists the section rows and the count line adds up
    // their children.
    fillTree();
    showWelcome();
    updateCount(entryCount());
}

// Hidden rows are counted too, so the result does not change while a filter is active.
int CodexWindow::entryCount() const
{
    int rows = 0;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        rows += tree_->topLevelItem(i)->childCount();
    return rows;
}

// Groups list indices by section, then adds one top-level row for each section that has entries.
// It does not clear the tree, so a second call would double the rows.
void CodexWindow::fillTree()
{
    const QList<KnowledgeEntry>& all = entries();
    QHash<QString, QList<int>> bySection;
    for (int i = 0; i < all.size(); ++i)
        bySection[codexSectionTitle(all.at(i))].append(i);
    QFont bold = tree_->font();
    bold.setWeight(QFont::Bold);
    for (const char* name : kSectionOrder) {
        QList<int> indices = bySection.value(QString::fromLatin1(name));
        if (indices.isEmpty())
            continue;
        // Titles that differ only in case keep their databank order.
        std::stable_sort(indices.begin(), indices.end(), [&all](int a, int b) {
            return all.at(a).title.compare(all.at(b).title, Qt::CaseInsensitive) < 0;
        });
        auto* section = new QTreeWidgetItem(tree_);
        // The count is fixed here and does not follow the filter. The welcome and section pages
        // reuse this text as it stands.
        section->setText(0, QStringLiteral("%1  —  %2").arg(translateUtf8(name).toUpper(), QString::number(indices.size())));
        section->setFont(0, bold);
        section->setForeground(0, QColor(0xa0, 0xa5, 0xaa));
        section->setData(0, Qt::UserRole, kSectionRole);
        for (int index : indices) {
            auto* row = new QTreeWidgetItem(section);
            row->setText(0, all.at(index).title);
            // The position in the databank list, not in the sorted section.
            row->setData(0, Qt::UserRole, index);
        }
    }
}

// Runs on each change of the search text, including a clear from the Escape key. A query of spaces
// alone counts as empty and restores the collapsed, unfiltered tree.
void CodexWindow::refilter(const QString& text)
{
    const QString query = text.trimmed();
    const QList<KnowledgeEntry>& all = entries();
    if (query.isEmpty()) {
        for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* section = tree_->topLevelItem(i);
            section->setHidden(false);
            section->setExpanded(false);
            for (int r = 0; r < section->childCount(); ++r)
                section->child(r)->setHidden(false);
        }
        // With no current row, the next match raises a change signal even if it is the row shown
        // before. onCurrentItemChanged ignores the null, so the welcome page is not overwritten.
        tree_->setCurrentItem(nullptr);
        showWelcome();
        updateCount(entryCount());
        return;
    }
    QTreeWidgetItem* best = nullptr;
    double bestScore = -1;
    int shown = 0;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* section = tree_->topLevelItem(i);
        bool anyShown = false;
        for (int r = 0; r < section->childCount(); ++r) {
            QTreeWidgetItem* row = section->child(r);
            const int index = entryIndexOf(row);
            // An index outside the list scores -1, which hides the row.
            const double score = index >= 0 && index < all.size() ? codexEntryScore(query, all.at(index)) : -1;
            const bool visible = score >= kShowScore;
            row->setHidden(!visible);
            if (!visible)
                continue;
            anyShown = true;
            ++shown;
            // The strict comparison gives ties to the first row in tree order: scores of 80, 92
            // and 92 select the second row.
            if (score > bestScore) {
                bestScore = score;
                best = row;
            }
        }
        section->setHidden(!anyShown);
        section->setExpanded(anyShown);
    }
    // Selection waits until the loop has expanded the sections, and the change signal it raises
    // draws the page. If the best row is already current, no signal comes and its page simply
    // stays.
    if (best) {
        tree_->setCurrentItem(best);
        tree_->scrollToItem(best);
    } else {
        // Without this the hidden row would stay current; if the next query matched it again, no
        // signal would fire and the no-match page would remain.
        tree_->setCurrentItem(nullptr);
        showNoMatch(query);
    }
    updateCount(shown);
}

void CodexWindow::onCurrentItemChanged(QTreeWidgetItem* current)
{
    // The selection was cleared, and refilter writes the page itself in that case.
    if (!current)
        return;
    const int index = entryIndexOf(current);
    if (index < 0)
        showSection(current);
    else
        showEntry(index);
}

void CodexWindow::showWelcome()
{
    if (entries().isEmpty()) {
        page_->setHtml(QStringLiteral("<div style='color:%1;font-size:9pt'>%2</div>")
                           .arg(kMuted, esc(translate(QStringLiteral(
                                            "Databank empty — databank.json is missing beside the executable.")))));
        return;
    }
    QStringList sections;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        sections << tree_->topLevelItem(i)->text(0);
    page_->setHtml(
        QStringLiteral("<div style='color:%1;font-size:12pt;font-weight:600'>%2</div>")
            .arg(kAccent, esc(translate(QStringLiteral("SHIP'S CODEX")))) +
        QStringLiteral("<div style='color:%1;font-size:9pt;margin-top:4px'>%2</div>")
            .arg(kBody, esc(translate(QStringLiteral("Every fact the ship answers from, in one place. Pick a section on "
                                                     "the left, or just type to filter.")))) +
        QStringLiteral("<div style='color:%1;font-size:9pt;margin-top:10px'>%2</div>")
            .arg(kSecondary, esc(sections.join(QString::fromUtf8(kDot)))) +
        QStringLiteral("<div style='color:%1;font-size:8pt;margin-top:10px'>%2</div>")
            .arg(kDim, esc(translate(QStringLiteral("Read-only: this pane renders the databank exactly — what you read "
                                                    "here is what the ship says.")))));
}

// Lists only the rows the filter left visible, while the heading keeps the full count: a section
// of 12 with 3 matches shows 12 in its title and 3 in the line below.
void CodexWindow::showSection(const QTreeWidgetItem* section)
{
    QStringList titles;
    for (int r = 0; r < section->childCount(); ++r) {
        if (!section->child(r)->isHidden())
            titles << section->child(r)->text(0);
    }
    page_->setHtml(
        QStringLiteral("<div style='color:%1;font-size:8pt;font-weight:600'>%2</div>")
            .arg(kDim, esc(translate(QStringLiteral("SECTION")))) +
        QStringLiteral("<div style='color:%1;font-size:12pt;font-weight:600'>%2</div>").arg(kAccent, esc(section->text(0))) +
        QStringLiteral("<div style='color:%1;font-size:8pt;margin-top:2px'>%2</div>")
            .arg(kDim, esc(codexEntriesText(titles.size()))) +
        QStringLiteral("<div style='color:%1;font-size:9pt;margin-top:8px'>%2</div>")
            .arg(kSecondary, esc(titles.join(QString::fromUtf8(kDot)))));
}

void CodexWindow::showEntry(int index)
{
    const QList<KnowledgeEntry>& all = entries();
    if (index < 0 || index >= all.size())
        return;
    const KnowledgeEntry& entry = all.at(index);
    QString html =
        QStringLiteral("<div style='color:%1;font-size:8pt'>%2%3%4</div>")
            .arg(kDim, esc(translate(codexSectionTitle(entry)).toUpper()), QString::fromUtf8(kDot), esc(entry.id)) +
        QStringLiteral("<div style='color:%1;font-size:12pt;font-weight:600;margin-top:2px'>%2</div>")
            .arg(kAccent, esc(entry.title)) +
        QStringLiteral("<div style='color:%1;font-size:9pt;margin-top:6px'>%2</div>").arg(kBody, esc(entry.fact));
    if (!entry.commonTrap.isEmpty())
        html += labelledBlock("COMMON MISREAD", kWarning, entry.commonTrap, kSecondary);
    // The spoken line appears only where it differs from the fact already printed above.
    if (!entry.spoken.isEmpty() && entry.spoken != entry.fact)
        html += labelledBlock("SPOKEN LINE", kDim, entry.spoken, kMuted);
    if (!entry.aliases.isEmpty())
        html += labelledBlock("ALSO ANSWERS TO", kDim, entry.aliases.join(QString::fromUtf8(kDot)), kMuted);
    // The template is translated before the key is filled in, and the whole is escaped afterwards,
    // so the key is escaped as well.
    if (!entry.panelKey.isEmpty())
        html += QStringLiteral("<div style='color:%1;font-size:8pt;margin-top:10px'>%2</div>")
                    .arg(kDim, esc(translate(QStringLiteral(
                                       "Describes the \"%1\" panel — open it from Add Panel or the Ctrl+P palette."))
                                       .arg(entry.panelKey)));
    page_->setHtml(html);
}

// The query is escaped along with its sentence, so typing "<b>" shows those characters instead of
// changing the markup.
void CodexWindow::showNoMatch(const QString& query)
{
    page_->setHtml(QStringLiteral("<div style='color:%1;font-size:9pt'>%2</div><div "
                                  "style='color:%3;font-size:8pt;margin-top:6px'>%4</div>")
                       .arg(kMuted, esc(translate(QStringLiteral("No entry matches \"%1\".")).arg(query)), kDim,
                            esc(translate(QStringLiteral("The databank doesn't cover it yet.")))));
}

void CodexWindow::updateCount(int shownRows)
{
    const int total = int(entries().size());
    if (total == 0) {
        count_->setText(translate(QStringLiteral("databank empty — databank.json missing beside the executable")));
        return;
    }
    // A query that matches every entry falls through to the plain totals, just like no query.
    if (shownRows < total) {
        count_->setText(codexMatchText(shownRows, total));
        return;
    }
    count_->setText(codexCountsText(total, tree_->topLevelItemCount()));
}

// Typing filters from anywhere: printable text without Ctrl or Alt goes to the search field.
bool CodexWindow::typeIntoSearch(const QKeyEvent* event)
{
    const QString text = event->text();
    // Only the first character is tested. Keys such as Return and Escape carry control characters,
    // and arrows carry no text, so they are left to the caller.
    if (text.isEmpty() || !text.at(0).isPrint() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    search_->setFocus();
    // Inserting changes the text, which triggers refilter through textChanged.
    search_->insert(text);
    return true;
}

// Returning true consumes the key; returning false lets the watched widget handle it as usual.
bool CodexWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == search_) {
        switch (key->key()) {
        case Qt::Key_Escape:
            // With nothing to clear, Escape is left to the field's normal handling.
            if (search_->text().isEmpty())
                return false;
            search_->clear();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            // Moves the tree's current row while focus stays in the search field. The forwarded
            // event passes through this filter again as a tree event; having no text, it is
            // refused by typeIntoSearch and reaches the tree.
            QKeyEvent forwarded(QEvent::KeyPress, key->key(), key->modifiers());
            QCoreApplication::sendEvent(tree_, &forwarded);
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Toggles a section. On an entry Return does nothing, but it is consumed all the same.
            if (QTreeWidgetItem* current = tree_->currentItem(); current && entryIndexOf(current) < 0)
                current->setExpanded(!current->isExpanded());
            return true;
        default:
            return false;
        }
    }
    if (watched == tree_) {
        // Backspace carries a control character that typeIntoSearch would refuse, so it is handled
        // on its own.
        if (key->key() == Qt::Key_Backspace) {
            search_->setFocus();
            search_->backspace();
            return true;
        }
        return typeIntoSearch(key);
    }
    return QWidget::eventFilter(watched, event);
}

// Catches keys from elsewhere in the window, such as the page, when the focused widget has not
// accepted them.
void CodexWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !search_->text().isEmpty()) {
        search_->clear();
        search_->setFocus();
        event->accept();
        return;
    }
    if (typeIntoSearch(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString codexEntriesText(qsizetype entries)
{
    return translateCount(QStringLiteral("%1 entry — arrows walk it, typing filters."),
                          QStringLiteral("%1 entries — arrows walk them, typing filters."), entries);
}

QString codexCountsText(int facts, int sections)
{
    const QString dot = QString::fromUtf8(kDot);
    return translateCount(QStringLiteral("%1 fact"), QStringLiteral("%1 facts"), facts) + dot +
           translateCount(QStringLiteral("%1 section"), QStringLiteral("%1 sections"), sections) + dot +
           translate(QStringLiteral("read-only, straight from the ship's databank"));
}

// The total is passed as the count for the wording, not the matches: 1 of 40 asks for the form for
// 40.
QString codexMatchText(int shown, int facts)
{
    return translateCountFilled(QStringLiteral("%1 / %2 fact matches"), QStringLiteral("%1 / %2 facts match"), facts,
                                {QString::number(shown), QString::number(facts)});
}

} // namespace veltrane
