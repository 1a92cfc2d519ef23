/*
 * Turns typed text into a list of rows and runs the row the user picks. popup resets the state and
 * calls onQueryChanged, which also follows each edit of the search field and rebuilds the whole
 * list according to the query's first character. Rows carry their kind and their id or symbol as
 * item data, and onItemActivated acts on that data alone, so the row text is free to be translated
 * or to end in a shortcut. The key overrides are read once per popup, so the rows built while it
 * is open agree on them.
 */
#include "shell/CommandPalette.h"

#include "marketdata/SymbolBus.h"
#include "marketdata/SymbolCatalog.h"
#include "shell/CommandRegistry.h"
#include "shell/PaletteSearch.h"
#include "ui/PaintedText.h"
#include "ui/PhosphorGlow.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrane {

namespace {

constexpr char kWindowTitle[] = "Command Palette";
constexpr char kPlaceholder[] = "Search commands  —  > commands  # panels  @ symbols  —  Enter / Esc";
constexpr char kRecentHeader[] = "Recent";
constexpr char kSymbolsHeader[] = "Symbols";
constexpr char kShortcutSuffix[] = "   (%1)";
constexpr char kToggleTemplate[] = "Toggle %1";

// The dark colours are written in; the shell re-tints top-level style sheets on a theme change.
constexpr char kStyleSheet[] = R"(
QDialog { background-color: #0a0a0c; border: 1px solid #1a1a1e; }
QLineEdit { background-color: #14141a; color: #f0f0f0; border: 1px solid #1a1a1e; border-radius: 0;
            padding: 8px 12px; font-size: 12pt; }
QLineEdit:focus { border-color: #ff6b35; }
QListWidget { background-color: #0a0a0c; color: #d0d0d0; border: 1px solid #1a1a1e; border-radius: 0;
              font-size: 10pt; outline: 0; }
QListWidget::item { padding: 5px 10px; }
QListWidget::item:selected { background-color: #14141a; color: #ff6b35; border-left: 2px solid #ff6b35; }
)";

const QColor kHeaderColour(106, 106, 106);
const QColor kRowTextColour(208, 208, 208);
// The delegate lays out a single line per row, so this width has to be large enough that a title
// does not wrap and lose its end.
constexpr qreal kUnwrappedLineWidth = 100000;

bool isSelectable(const QListWidgetItem* item)
{
    return item && item->flags().testFlag(Qt::ItemIsSelectable);
}

void appendCommandRow(QListWidget* list, const QString& id, const QString& title, const QString& shortcut,
                      const QList<int>& positions, const QHash<QString, QString>& hotkeyOverrides)
{
    const QString displayTitle = paletteDisplayTitle(title);
    const auto overridden = hotkeyOverrides.constFind(id);
    // An override wins even when it is empty: the user has unbound the key, and the row then shows
    // the title alone rather than the default shortcut.
    const QString keys = overridden != hotkeyOverrides.cend() ? *overridden : shortcut;
    const QString text =
        keys.isEmpty() ? displayTitle : displayTitle + QString::fromLatin1(kShortcutSuffix).arg(keys);
    auto* item = new QListWidgetItem(text);
    item->setData(PaletteIdRole, id);
    item->setData(PaletteKindRole, int(PaletteCommandRow));
    // The shortcut comes after the title, so indices into the title are also right for the longer
    // row text.
    if (!positions.isEmpty() && displayTitle == title)
        item->setData(PaletteMatchPositionsRole, QVariant::fromValue(positions));
    list->addItem(item);
}

// Matched letters bold in the accent colour; every other row paints as the style says.
class PaletteItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Rows without match positions go to the base class. For the others the style draws the row
    // with its text removed, which leaves the background and selection, and the text is then laid
    // over it with the matched letters formatted.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant positionsValue = index.data(PaletteMatchPositionsRole);
        if (!positionsValue.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem itemOption(option);
        initStyleOption(&itemOption, index);
        const QString text = itemOption.text;
        // Cleared after the copy above; otherwise the style would draw the plain text underneath
        // the highlighted one.
        itemOption.text.clear();
        const QStyle* style = itemOption.widget ? itemOption.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &itemOption, painter, itemOption.widget);

        const QColor accent = uiPalette().accent;
        QTextCharFormat highlight;
        QFont boldFont = itemOption.font;
        boldFont.setWeight(QFont::Bold);
        highlight.setFont(boldFont);
        highlight.setForeground(accent);

        QList<QTextLayout::FormatRange> ranges;
        const QList<int> positions = positionsValue.value<QList<int>>();
        // Joins neighbouring indices into one range: positions 0, 1, 2, 5 become a range of length
        // 3 at 0 and one of length 1 at 5. A run that starts outside the text is dropped, and one
        // that passes its end is cut, so a run of 3 from index 4 in a text of 5 gets length 1.
        for (qsizetype i = 0; i < positions.size();) {
            const int start = positions.at(i);
            qsizetype end = i + 1;
            while (end < positions.size() && positions.at(end) == positions.at(end - 1) + 1)
                ++end;
            if (start >= 0 && start < text.size()) {
                const int length = int(std::min<qsizetype>(end - i, text.size() - start));
                ranges.append({start, length, highlight});
            }
            i = end;
        }

        QTextLayout layout(textLayoutText(text, &ranges), itemOption.font);
        layout.setTextOption(textLayoutOption(text));
        layout.setFormats(ranges);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid())
            line.setLineWidth(kUnwrappedLineWidth);
        layout.endLayout();

        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &itemOption, itemOption.widget);
        // Both branches save the painter, so the one restore below balances either of them. For a
        // selected row drawPhosphorText goes first and the layout is drawn over it.
        if (itemOption.state.testFlag(QStyle::State_Selected)) {
            drawPhosphorText(painter, textRect, Qt::AlignLeft | Qt::AlignVCenter, text, itemOption.font, accent, 1.0);
            painter->save();
            painter->setPen(accent);
        } else {
            painter->save();
            painter->setPen(kRowTextColour);
        }
        const qreal lineHeight = line.isValid() ? line.height() : 0;
        drawTextLayout(*painter, layout, QPointF(textRect.left(), textRect.top() + (textRect.height() - lineHeight) * 0.5));
        painter->restore();
    }
};

} // namespace

void addSectionHeader(QListWidget* list, const QString& text)
{
    auto* item = new QListWidgetItem(text.toUpper());
    QFont font = QApplication::font();
    font.setWeight(QFont::Bold);
    font.setPointSizeF(font.pointSizeF() - 0.5);
    item->setFont(font);
    item->setForeground(kHeaderColour);
    // Without flags the row is passed over by moveSelection and ignored by onItemActivated.
    item->setFlags(Qt::NoItemFlags);
    list->addItem(item);
}

void addCommandRow(QListWidget* list, const Command& command, const QList<int>& positions,
                   const QHash<QString, QString>& hotkeyOverrides)
{
    appendCommandRow(list, command.id, command.title, command.shortcut, positions, hotkeyOverrides);
}

void addCommandRow(QListWidget* list, const PaletteMatch& match, const QList<int>& positions,
                   const QHash<QString, QString>& hotkeyOverrides)
{
    appendCommandRow(list, match.id, match.title, match.shortcut, positions, hotkeyOverrides);
}

QString paletteDisplayTitle(const QString& title)
{
    // A translation of the full title wins over one put together from its parts.
    const QString whole = translateOrEmpty(title);
    if (!whole.isEmpty())
        return whole;
    const qsizetype separator = title.indexOf(kPaletteCategorySeparator);
    // Covers both a title with no separator (-1) and one that starts with it (0), where there is
    // no category to translate.
    if (separator <= 0)
        return title;
    const QString category = title.left(separator);
    QString rest = title.mid(separator + kPaletteCategorySeparator.size());
    QString suffix;
    // The last bracket is the one split off: "Open (A) (B)" gives the rest "Open (A)" and the
    // suffix " (B)". A rest that is nothing but a bracket has no label before it and stays whole.
    const qsizetype open = rest.lastIndexOf(QStringLiteral(" ("));
    if (rest.endsWith(QLatin1Char(')')) && open > 0) {
        suffix = rest.mid(open);
        rest.truncate(open);
    }
    QString translatedRest;
    if (rest.startsWith(kPaletteTogglePrefix)) {
        const QString object = rest.mid(kPaletteTogglePrefix.size());
        const QString translatedObject = translate(object);
        // The object and the sentence around it are translated apart, so a language can put the
        // object wherever its own template has %1.
        const QString translatedTemplate = translate(QString::fromLatin1(kToggleTemplate));
        if (translatedObject == object && translatedTemplate == QLatin1String(kToggleTemplate))
            return title;
        translatedRest = translatedTemplate.arg(translatedObject);
    } else {
        translatedRest = translate(rest);
    }
    const QString translatedCategory = translate(category);
    if (translatedCategory == category && translatedRest == rest && suffix.isEmpty())
        return title;
    // With a suffix and no translation the parts add up to the original title again.
    // appendCommandRow relies on that equality to keep the match positions.
    return translatedCategory + kPaletteCategorySeparator + translatedRest + suffix;
}

// Qt::Popup makes a click outside close the window. The bus is not owned: the QPointer turns null
// if the bus is destroyed first, which is why onItemActivated tests it.
CommandPalette::CommandPalette(SymbolBus* symbolBus, QWidget* parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint), symbolBus_(symbolBus)
{
    setObjectName(QStringLiteral("commandPalette"));
    setWindowTitle(translate(QString::fromLatin1(kWindowTitle)));
    setModal(true);
    setFixedWidth(kWidth);
    setMaximumHeight(kMaxHeight);
    setStyleSheet(QString::fromLatin1(kStyleSheet));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    searchField_ = new QLineEdit(this);
    searchField_->setPlaceholderText(QString::fromUtf8(kPlaceholder));
    searchField_->setClearButtonEnabled(true);
    connect(searchField_, &QLineEdit::textChanged, this, &CommandPalette::onQueryChanged);
    layout->addWidget(searchField_);
    resultList_ = new QListWidget(this);
    resultList_->setUniformItemSizes(true);
    resultList_->setSelectionMode(QAbstractItemView::SingleSelection);
    resultList_->setItemDelegate(new PaletteItemDelegate(resultList_));
    // The slot ignores the item passed and reads the current row, so activation in the list and
    // Return in keyPressEvent share one path.
    connect(resultList_, &QListWidget::itemActivated, this, &CommandPalette::onItemActivated);
    layout->addWidget(resultList_, 1);
}

SymbolBus* CommandPalette::symbolBus() const
{
    return symbolBus_.data();
}

void CommandPalette::popup()
{
    // Has to come before onQueryChanged, which builds the rows from these overrides.
    hotkeyOverrides_ = CommandRegistry::hotkeyOverrides();
    {
        // clear() signals only if there was text. With the signal blocked and onQueryChanged
        // called by hand, the list is built exactly once whether or not the field was already
        // empty.
        const QSignalBlocker quiet(searchField_);
        searchField_->clear();
    }
    onQueryChanged(QString());
    // Must come before placeOnScreen, which centres by the width set here.
    fitPlaceholder();
    placeOnScreen();
    show();
    searchField_->setFocus();
    // Row 0 may be a header: current but not highlighted, so Return waits for a move.
    if (resultList_->count() > 0)
        resultList_->setCurrentRow(0);
}

// The hint in the search field is read whole in every language: the palette widens for it,
// up to the screen's width.
void CommandPalette::fitPlaceholder()
{
    const QString hint = translate(QString::fromUtf8(kPlaceholder));
    // The style sheet's font is the field's once it is polished.
    searchField_->ensurePolished();
    // The field's frame and text margins, and the clear button's room.
    const int needed = QFontMetrics(searchField_->font()).horizontalAdvance(hint) + 2 * 8 + 40;
    int limit = needed;
    if (const QScreen* shown = screen())
        limit = shown->availableGeometry().width() - 40;
    // A hint 644 wide needs 700 with the 56 added above, and gets it on a screen 1920 wide (limit
    // 1880). A shorter hint leaves kWidth, which is also the floor on a screen too narrow for it.
    setFixedWidth(std::max(kWidth, std::min(needed, limit)));
}

// Tries the screen under the cursor, then the parent's screen, then the parent's own rectangle.
// With none of these the window stays where it is. On an area 1920 wide starting at 0, a palette
// 620 wide lands at x 650.
void CommandPalette::placeOnScreen()
{
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen && parentWidget())
        screen = parentWidget()->screen();
    QRect area;
    if (screen)
        area = screen->availableGeometry();
    else if (parentWidget())
        area = parentWidget()->geometry();
    else
        return;
    move(area.x() + (area.width() - width()) / 2, area.top() + kTopOffset);
}

void CommandPalette::onQueryChanged(const QString& query)
{
    resultList_->clear();
    if (query.startsWith(QLatin1Char('@'))) {
        addSectionHeader(resultList_, QString::fromLatin1(kSymbolsHeader));
        const QStringList symbols = searchSymbolCatalog(query.mid(1).trimmed());
        for (qsizetype i = 0; i < symbols.size() && i < kMaxSymbolRows; ++i) {
            auto* item = new QListWidgetItem(symbols.at(i));
            item->setData(PaletteKindRole, int(PaletteSymbolRow));
            item->setData(PaletteSymbolRole, symbols.at(i));
            resultList_->addItem(item);
        }
    } else {
        bool panelsOnly = false;
        QString commandQuery = query;
        if (query.startsWith(QLatin1Char('#'))) {
            panelsOnly = true;
            commandQuery = query.mid(1).trimmed();
        } else if (query.startsWith(QLatin1Char('>'))) {
            // The prefixed forms are trimmed here but a plain query is not: blanks alone therefore
            // go to search, which matches nothing, while "> " counts as empty and shows the browse
            // list.
            commandQuery = query.mid(1).trimmed();
        }
        const CommandRegistry* registry = CommandRegistry::instance();
        if (commandQuery.isEmpty()) {
            const QList<Command> recent = registry->recentCommands(panelsOnly);
            if (!recent.isEmpty()) {
                addSectionHeader(resultList_, QString::fromLatin1(kRecentHeader));
                for (const Command& command : recent)
                    addCommandRow(resultList_, command, {}, hotkeyOverrides_);
            }
            // A header is added whenever the category changes, which gives one per category only
            // because browseCommands sorts by category first. Commands with an empty category at
            // the start get no header.
            QString category;
            for (const Command& command : registry->browseCommands(panelsOnly)) {
                if (command.category != category) {
                    addSectionHeader(resultList_, command.category);
                    category = command.category;
                }
                addCommandRow(resultList_, command, {}, hotkeyOverrides_);
            }
        } else {
            // Ranked matches get no headers, since their order cuts across categories; the best
            // match is row 0.
            for (const PaletteMatch& match : registry->search(commandQuery, panelsOnly))
                addCommandRow(resultList_, match, match.positions, hotkeyOverrides_);
        }
    }
    // Makes the first real row current, so Return right after typing runs the best match. popup
    // then moves the current row back to 0.
    for (int row = 0; row < resultList_->count(); ++row) {
        if (isSelectable(resultList_->item(row))) {
            resultList_->setCurrentRow(row);
            break;
        }
    }
}

void CommandPalette::moveSelection(int step)
{
    const int count = resultList_->count();
    if (count == 0)
        return;
    // Steps over headers: with headers at 0 and 2, Down from row 1 goes to row 3, and Up from row
    // 1 finds nothing and stays. With no current row (-1), Down starts at row 0. The step must not
    // be 0, because on a header the loop would never end.
    for (int row = resultList_->currentRow() + step; row >= 0 && row < count; row += step) {
        if (isSelectable(resultList_->item(row))) {
            resultList_->setCurrentRow(row);
            return;
        }
    }
}

void CommandPalette::onItemActivated()
{
    const QListWidgetItem* item = resultList_->currentItem();
    if (!item || item->flags() == Qt::NoItemFlags)
        return;
    if (item->data(PaletteKindRole).toInt() == PaletteSymbolRow) {
        const QString symbol = item->data(PaletteSymbolRole).toString();
        if (symbol.isEmpty())
            return;
        // Hidden before the bus is told, so whatever reacts to the new symbol does so with the
        // palette gone. Without a bus the palette just closes.
        hide();
        if (symbolBus_)
            symbolBus_->setSymbol(symbol);
        accept();
        return;
    }
    const QString id = item->data(PaletteIdRole).toString();
    if (id.isEmpty())
        return;
    // The modal popup has to be gone before the action runs, since the action may open a window or
    // take the focus. The id is a copy, so it does not depend on the row still existing.
    hide();
    // Recorded for frecency through the registry's commandExecuted, not here.
    CommandRegistry::instance()->execute(id);
    accept();
}

// The search field keeps the focus while the user types; keys it does not use, such as Up and
// Down, reach the dialog here and move the list's selection. Return is not passed on to QDialog,
// which would look for a default button.
void CommandPalette::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        onItemActivated();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        moveSelection(event->key() == Qt::Key_Up ? -1 : 1);
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

} // namespace veltrane
