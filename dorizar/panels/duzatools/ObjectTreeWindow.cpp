/*
 * Lists the bound chart's drawings and studies as rows under two fixed root items and turns clicks
 * on their cells into actions. Drawings are read again whenever LevelsStore signals a change;
 * studies are checked by a timer while the window is shown, against the JSON kept from the last
 * refresh. A refresh deletes and rebuilds its rows, so each row carries its kind and id as item
 * data and no row pointer may be kept across one. Changes to drawings leave as signals, while
 * studies are removed and configured on the chart itself. refreshSummary uses the counts the two
 * refreshes store, so it runs after them.
 */
#include "panels/duzatools/ObjectTreeWindow.h"

#include "charts/TagColorPalette.h"
#include "journal/LevelsStore.h"
#include "studies/StudyConfigDialog.h"
#include "ui/PanelFont.h"
#include "ui/Translate.h"

#include <QCursor>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace veltrane {
namespace {

// The three roles are set on column 0 only, so the click handlers read them from there whichever
// column was clicked.
constexpr int kKindRole = Qt::UserRole;
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kMutedRole = Qt::UserRole + 2;
constexpr int kPollMs = 1000;
// Equals the position of "NOTE" in the name table of drawingKindName; the two must stay in step.
constexpr int kNoteKind = 12;
constexpr uint32_t kDefaultDrawingColour = 0xFFFF6B35u;
// Holds UTF-8 bytes beyond ASCII, so it must be read with fromUtf8; fromLatin1 would show two
// characters for the dot.
constexpr char kTreeDot[] = " · ";
const QColor kMutedColour(0x55, 0x5a, 0x60);
const QColor kStateColour(0xa0, 0xa5, 0xaa);
const QColor kDimColour(0x70, 0x77, 0x80);
const QColor kBodyColour(0xf0, 0xf0, 0xf0);
// Names for colour indexes 2 to 11, looked up as index - 2: index 2 is Yellow, index 11 is Pink.
constexpr const char* kPaletteNames[] = {"Yellow", "Slate", "Sky",  "Indigo", "Magenta",
                                         "Orange", "Teal",  "Lime", "Cyan",   "Pink"};

QString number(double value)
{
    // Up to ten significant digits without trailing zeros: 5000.25 stays "5000.25" and 5000.0
    // becomes "5000".
    return QString::number(value, 'g', 10);
}

QString dateText(int64_t ms)
{
    return localizedDateTime(QDateTime::fromMSecsSinceEpoch(ms), QStringLiteral("MMM d HH:mm"));
}

QString arrow(double from, double to)
{
    return number(from) + QStringLiteral("→") + number(to);
}

QPixmap swatch(uint32_t argb)
{
    QPixmap pixmap(10, 10);
    pixmap.fill(QColor::fromRgba(argb));
    return pixmap;
}

QTreeWidgetItem* makeRoot(QTreeWidget* tree)
{
    auto* root = new QTreeWidgetItem(tree);
    // Enabled but not selectable, and marked OtherRow below, so a click on a heading does nothing
    // in the handlers.
    root->setFlags(Qt::ItemIsEnabled);
    QFont bold = root->font(0);
    bold.setWeight(QFont::Bold);
    root->setFont(0, bold);
    root->setForeground(0, kStateColour);
    root->setData(0, kKindRole, int(ObjectTreeWindow::OtherRow));
    return root;
}

void setCell(QTreeWidgetItem* row, int column, const QString& text, const QColor& colour, const QString& tip)
{
    row->setText(column, text);
    row->setForeground(column, colour);
    row->setToolTip(column, tip);
}

} // namespace

QString drawingKindName(int32_t kind)
{
    // The position is the kind number, so the order must not change. Kinds 0 to 14 have names; -1
    // or 15 reads DRAWING.
    static const char* const names[] = {"H-LINE", "ZONE", "TREND",  "FIB",  "RECT",   "AVWAP", "PITCHFORK", "CHANNEL",
                                        "GANN FAN", "RR BOX", "VPVR", "ZIGZAG", "NOTE", "V-LINE", "ARROW"};
    return kind >= 0 && kind < int32_t(std::size(names)) ? QString::fromLatin1(names[kind]) : QStringLiteral("DRAWING");
}

QString drawingDetailText(const LevelObject& level)
{
    // The case numbers are the same kind numbers that index the name table: 0 is H-LINE, 9 is RR
    // BOX, 14 is ARROW.
    switch (level.kind) {
    case 0:
        return number(level.price1);
    case 1:
        // A zone's two prices may be stored in either order: 5010 and 5000 read "5000–5010".
        return number(std::min(level.price1, level.price2)) + QStringLiteral("–") +
               number(std::max(level.price1, level.price2));
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 14:
        // Unlike a zone, these keep the stored order, so the direction shows: 5010 and then 5000
        // reads "5010→5000".
        return arrow(level.price1, level.price2);
    case 5:
    case 13:
        // These two show only their time; no price appears in the row.
        return dateText(level.t1_ms);
    case 8:
        return number(level.price1) + QStringLiteral(" @ ") + dateText(level.t1_ms);
    case 9:
        return QStringLiteral("E %1  S %2  T %3").arg(number(level.price1), number(level.price2), number(level.price3));
    case 10:
        return dateText(level.t1_ms) + QStringLiteral("→") + dateText(level.t2_ms);
    case 11:
        return QStringLiteral("(auto pivots)");
    case kNoteKind:
        return level.note;
    default:
        return {};
    }
}

QString drawingRowText(const LevelObject& level)
{
    QString text = drawingKindName(level.kind);
    const QString detail = drawingDetailText(level);
    if (!detail.isEmpty())
        text += QStringLiteral("  ") + detail;
    // A NOTE already shows its note as the detail, so adding it here would print it twice. An
    // H-LINE at 5000.25 with the note "stop" reads "H-LINE  5000.25 · stop".
    if (level.kind != kNoteKind && !level.note.isEmpty())
        text += QString::fromUtf8(kTreeDot) + level.note;
    return text;
}

ObjectTreeWindow::ObjectTreeWindow(QWidget* parent) : QWidget(parent), poll_(new QTimer(this))
{
    setMinimumSize(220, 160);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    tree_ = new QTreeWidget(this);
    tree_->setColumnCount(3);
    tree_->setHeaderHidden(true);
    tree_->setUniformRowHeights(true);
    tree_->setAlternatingRowColors(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setIndentation(12);
    QHeaderView* header = tree_->header();
    // Otherwise the last column, the narrow × cell, would take the spare width that is meant for
    // the text in column 0.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    header->resizeSection(1, 52);
    header->resizeSection(2, 22);
    layout->addWidget(tree_, 1);
    drawingsRoot_ = makeRoot(tree_);
    studiesRoot_ = makeRoot(tree_);
    summary_ = new QLabel(this);
    summary_->setFont(panelFont(8, 400));
    summary_->setStyleSheet(QStringLiteral("color:#707780;"));
    layout->addWidget(summary_);

    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, &ObjectTreeWindow::pollStudies);
    connect(tree_, &QTreeWidget::itemClicked, this, &ObjectTreeWindow::onItemClicked);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, &ObjectTreeWindow::onItemDoubleClicked);
    // Stays connected while the window is hidden, so drawing rows keep up even when the timer is
    // stopped. With this as the context, the connection ends with the window.
    connect(&LevelsStore::instance(), &LevelsStore::levelsChanged, this, [this] {
        refreshDrawings();
        refreshSummary();
    });
    // No chart is bound yet, so this fills both roots with their placeholders.
    refreshAll();
}

void ObjectTreeWindow::bindChart(ChartCanvasV3* chart)
{
    if (chart == boundChart.data())
        return;
    // Drops every connection from the old chart to this window; otherwise its symbol and study
    // signals would go on rebuilding rows that now belong to another chart.
    if (boundChart)
        disconnect(boundChart.data(), nullptr, this, nullptr);
    boundChart = chart;
    if (chart) {
        connect(chart, &ChartCanvasV3::symbolChanged, this, &ObjectTreeWindow::refreshAll);
        // Only removals are signalled here. Other study changes reach the rows through
        // pollStudies, provided they alter the chart's studiesJson.
        connect(chart, &ChartCanvasV3::studyRemoved, this, [this] {
            refreshStudies();
            refreshSummary();
        });
    }
    refreshAll();
}

void ObjectTreeWindow::refreshAll()
{
    refreshDrawings();
    refreshStudies();
    refreshSummary();
}

void ObjectTreeWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The timer does not run while hidden, so the study rows may be behind by the time the window
    // is shown.
    refreshAll();
    poll_->start();
}

void ObjectTreeWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    poll_->stop();
}

void ObjectTreeWindow::clearRows(QTreeWidgetItem* root)
{
    // takeChildren detaches the rows from the tree before they are deleted. Any QTreeWidgetItem
    // pointer to a row under this root is invalid afterwards.
    qDeleteAll(root->takeChildren());
}

void ObjectTreeWindow::addPlaceholder(QTreeWidgetItem* root, const QString& text)
{
    auto* row = new QTreeWidgetItem(root);
    row->setFlags(Qt::ItemIsEnabled);
    row->setText(0, text);
    row->setForeground(0, kDimColour);
    // Marked OtherRow so that clicks and double-clicks on the hint text are ignored.
    row->setData(0, kKindRole, int(OtherRow));
    root->setExpanded(true);
}

void ObjectTreeWindow::refreshDrawings()
{
    clearRows(drawingsRoot_);
    // Zeroed before the early return, so drawingCount() gives 0 when no chart is bound.
    drawingCount_ = 0;
    if (!boundChart) {
        drawingsRoot_->setText(0, QStringLiteral("DRAWINGS"));
        addPlaceholder(drawingsRoot_, QStringLiteral("no chart pane — open the Chart panel and this fills in"));
        return;
    }
    const QString symbol = boundChart->symbol();
    const QList<LevelObject> levels = LevelsStore::instance().forSymbol(symbol);
    drawingCount_ = int(levels.size());
    // One arg call fills all three places, so a percent sign and digit inside a symbol is not
    // taken for a further place marker.
    drawingsRoot_->setText(0, translate(QStringLiteral("DRAWINGS — %1%2%3"))
                                  .arg(QString::number(drawingCount_), QString::fromUtf8(kTreeDot), symbol));
    if (levels.isEmpty()) {
        addPlaceholder(drawingsRoot_,
                       translate(QStringLiteral("none on %1 — arm a draw tool on the chart to place one")).arg(symbol));
        return;
    }
    for (const LevelObject& level : levels) {
        auto* row = new QTreeWidgetItem(drawingsRoot_);
        row->setData(0, kKindRole, int(DrawingRow));
        row->setData(0, kIdRole, qint64(level.id));
        // Kept so that a click can ask for the opposite state without looking the level up again.
        row->setData(0, kMutedRole, level.muted);
        // Muting overrides the drawing's own colour; otherwise its colour index is resolved, with
        // the default drawing colour passed along as the fallback.
        const QColor colour =
            level.muted ? kMutedColour : QColor::fromRgba(levelPaletteColor(level.color_index, kDefaultDrawingColour));
        setCell(row, 0, drawingRowText(level), colour,
                translate(QStringLiteral("Double-click: restyle (color / width / line style) — the same style set as "
                                         "the chart's right-click menu.")));
        if (level.muted)
            setCell(row, 1, QStringLiteral("MUTED"), kMutedColour,
                    translate(QStringLiteral("Click: unmute — restore full paint + re-arm the alert.")));
        else
            setCell(row, 1, QStringLiteral("ON"), kStateColour,
                    translate(QStringLiteral("Click: mute — dim the drawing and silence its alert.")));
        setCell(row, 2, QStringLiteral("×"), kDimColour,
                translate(QStringLiteral("Delete this drawing (undoable with Ctrl+Z on the chart).")));
    }
    drawingsRoot_->setExpanded(true);
}

void ObjectTreeWindow::refreshStudies()
{
    clearRows(studiesRoot_);
    studyCount_ = 0;
    if (!boundChart) {
        studiesRoot_->setText(0, QStringLiteral("STUDIES"));
        addPlaceholder(studiesRoot_, QStringLiteral("no chart pane"));
        studiesSnapshot_.clear();
        return;
    }
    const QList<ChartCanvasV3::ActiveStudy> studies = boundChart->activeStudies();
    studyCount_ = int(studies.size());
    studiesRoot_->setText(0, translate(QStringLiteral("STUDIES — %1")).arg(studyCount_));
    // Stored before the return for an empty list, so a chart without studies also matches in
    // pollStudies and is not rebuilt on every tick.
    studiesSnapshot_ = boundChart->studiesJson();
    const QJsonDocument parsed = QJsonDocument::fromJson(studiesSnapshot_);
    const QJsonArray states = parsed.isArray() ? parsed.array() : QJsonArray();
    // JSON entries are matched to studies by position, which only makes sense when both lists have
    // the same length. With 3 studies and 2 entries, no row trusts the JSON and all three show
    // "—".
    const bool determined = parsed.isArray() && states.size() == studies.size();
    if (studies.isEmpty()) {
        addPlaceholder(studiesRoot_, translate(QStringLiteral("none — add one from the chart's STUDIES button")));
        return;
    }
    for (int i = 0; i < studies.size(); ++i) {
        // An entry without "vis" counts as visible. The array is read only when determined holds,
        // so i is within its range.
        const bool visible = !determined || states.at(i).toObject().value(QLatin1String("vis")).toBool(true);
        const bool hidden = determined && !visible;
        auto* row = new QTreeWidgetItem(studiesRoot_);
        row->setData(0, kKindRole, int(StudyRow));
        row->setData(0, kIdRole, QVariant::fromValue<quint64>(studies.at(i).id));
        setCell(row, 0, studies.at(i).label, hidden ? kMutedColour : kBodyColour,
                translate(QStringLiteral("Double-click: configure (the study's settings dialog, edits apply live).")));
        setCell(row, 1, !determined ? QStringLiteral("—") : (hidden ? QStringLiteral("HIDDEN") : QStringLiteral("ON")),
                hidden ? kMutedColour : kStateColour,
                translate(QStringLiteral("Show/hide lives on the chart legend's eye — the chart has no external toggle "
                                         "yet, so this cell only reports.")));
        setCell(row, 2, QStringLiteral("×"), kDimColour, translate(QStringLiteral("Remove this study from the chart.")));
    }
    studiesRoot_->setExpanded(true);
}

void ObjectTreeWindow::refreshSummary()
{
    if (!boundChart) {
        summary_->setText(translate(QStringLiteral("no chart pane bound")));
        return;
    }
    summary_->setText(objectTreeSummaryText(drawingCount_, studyCount_, boundChart->symbol()));
}

void ObjectTreeWindow::pollStudies()
{
    // Compares the serialized bytes and rebuilds only on a difference, so an unchanged chart keeps
    // its rows, selection and scroll position. boundChart turns null by itself when the chart is
    // deleted.
    if (!boundChart || boundChart->studiesJson() == studiesSnapshot_)
        return;
    refreshStudies();
    refreshSummary();
}

void ObjectTreeWindow::onItemClicked(QTreeWidgetItem* item, int column)
{
    // A null item is treated as OtherRow and falls through both branches.
    const int kind = item ? item->data(0, kKindRole).toInt() : OtherRow;
    if (kind == DrawingRow) {
        // The id and the muted flag are read before a signal goes out: a receiver that changes the
        // store triggers refreshDrawings, which deletes this row. item must not be used after the
        // emit.
        const qint64 id = item->data(0, kIdRole).toLongLong();
        if (column == 1)
            emit levelMuteToggleRequested(id, !item->data(0, kMutedRole).toBool());
        else if (column == 2)
            emit levelDeleteRequested(id);
        return;
    }
    if (kind == StudyRow && column == 2 && boundChart) {
        // The id is copied out before the call. If removeStudy emits studyRemoved, the rows are
        // rebuilt and item is gone, so nothing below touches it.
        boundChart->removeStudy(item->data(0, kIdRole).value<quint64>());
        refreshStudies();
        refreshSummary();
    }
}

void ObjectTreeWindow::onItemDoubleClicked(QTreeWidgetItem* item, int column)
{
    // Columns 1 and 2 belong to the single-click actions, so a double-click there opens no editor.
    if (!item || column != 0)
        return;
    const int kind = item->data(0, kKindRole).toInt();
    if (kind == StudyRow && boundChart) {
        // Window-modal without a nested loop; the rows follow once it closes.
        auto* dialog = new StudyConfigDialog(boundChart.data(), item->data(0, kIdRole).value<quint64>(), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // finished is emitted for accepting and cancelling alike, so the rows are rebuilt either
        // way.
        connect(dialog, &QDialog::finished, this, [this] {
            refreshStudies();
            refreshSummary();
        });
        dialog->open();
        return;
    }
    if (kind == DrawingRow)
        showDrawingMenu(item->data(0, kIdRole).toLongLong());
}

void ObjectTreeWindow::showDrawingMenu(qint64 id)
{
    // The level is fetched afresh, since it may have been deleted after the row was built. An id
    // of zero or less means there is nothing to edit, and the list is brought up to date instead.
    const LevelObject level = LevelsStore::instance().byId(id);
    if (level.id <= 0) {
        refreshDrawings();
        refreshSummary();
        return;
    }
    // Popped up, not run: no nested loop; the choice arrives through triggered.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Maps each style entry to a full copy of the level with that one field already changed, so
    // choosing an entry only has to send its copy.
    QHash<QAction*, LevelObject> styles;
    // Holds references to locals, which is fine because it is called only while this function
    // runs.
    const auto styleEntry = [&styles, &level](QMenu* sub, const QString& text, bool marked, auto change) {
        QAction* action = sub->addAction(text);
        action->setCheckable(true);
        action->setChecked(marked);
        LevelObject edited = level;
        change(edited);
        styles.insert(action, edited);
        return action;
    };
    QMenu* colour = menu->addMenu(QStringLiteral("Color"));
    // Indexes below 2 all count as the default and tick this entry; choosing it stores -1.
    styleEntry(colour, QStringLiteral("Chrome Default"), level.color_index < 2,
               [](LevelObject& l) { l.color_index = -1; })
        ->setIcon(swatch(kDefaultDrawingColour));
    // The name table starts at index 2 but TagColorPalette is used with the full index: index 5 is
    // named by kPaletteNames[3], "Indigo", and painted with TagColorPalette[5].
    for (int index = 2; index < 12; ++index)
        styleEntry(colour, QString::fromLatin1(kPaletteNames[index - 2]), level.color_index == index,
                   [index](LevelObject& l) { l.color_index = index; })
            ->setIcon(swatch(TagColorPalette[size_t(index)]));
    QMenu* width = menu->addMenu(QStringLiteral("Line Width"));
    const char* widths[] = {"Default", "1 px", "2 px", "3 px", "4 px"};
    // The loop number is the stored line_width itself: 0 is "Default" and 3 is "3 px", so the
    // order of the labels matters.
    for (int w = 0; w < 5; ++w)
        styleEntry(width, QString::fromLatin1(widths[w]), level.line_width == w, [w](LevelObject& l) { l.line_width = w; });
    QMenu* style = menu->addMenu(QStringLiteral("Line Style"));
    const char* lineStyles[] = {"Solid", "Dashed", "Dotted"};
    // Here too the position is the stored value: 0 Solid, 1 Dashed, 2 Dotted.
    for (int s = 0; s < 3; ++s)
        styleEntry(style, QString::fromLatin1(lineStyles[s]), level.line_style == s,
                   [s](LevelObject& l) { l.line_style = s; });
    menu->addSeparator();
    QAction* mute = menu->addAction(level.muted ? QStringLiteral("Unmute Alert") : QStringLiteral("Mute Alert"));
    QAction* remove = menu->addAction(QStringLiteral("Delete Drawing"));
    // Captures by value because the choice comes after this function has returned and its locals
    // are gone. The top menu's triggered also reports actions from its submenus, so one connection
    // serves every entry; the separate mute and delete actions are tested first, as they are not
    // in styles.
    connect(menu, &QMenu::triggered, this, [this, level, mute, remove, styles](QAction* chosen) {
        if (chosen == mute)
            emit levelMuteToggleRequested(level.id, !level.muted);
        else if (chosen == remove)
            emit levelDeleteRequested(level.id);
        else if (styles.contains(chosen))
            emit levelEditRequested(styles.value(chosen));
    });
    menu->popup(QCursor::pos());
}

QString objectTreeSummaryText(int drawings, int studies, const QString& symbol)
{
    // In English, 1 drawing and 2 studies on ES give "1 drawing · 2 studies · ES · dbl-click edits
    // · × deletes".
    const QString dot = QString::fromUtf8(kTreeDot);
    return translateCount(QStringLiteral("%1 drawing"), QStringLiteral("%1 drawings"), drawings) + dot +
           translateCount(QStringLiteral("%1 study"), QStringLiteral("%1 studies"), studies) + dot + symbol + dot +
           translate(QStringLiteral("dbl-click edits")) + dot + translate(QStringLiteral("× deletes"));
}

} // namespace veltrane
