/*
 * Builds a dialog that lists a fixed table of workspace templates, each with a title, a
 * description and a sketch, and hands the picked one to a callback. The constructor fills the list
 * in table order, so a list row, a table index and a Template value are the same number, and
 * applyCurrent turns the current row into the enum on that basis. Apply and a double-click both
 * end in applyCurrent; Cancel closes the dialog without touching the callback. Opening the panels
 * is left wholly to that callback.
 */
#include "shell/WorkspaceTemplatesDialog.h"

#include "shell/TemplateWireframe.h"
#include "ui/Translate.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace veltrane {

namespace {

// Holds bare pointers, so the text must outlive the dialog, as the literals in the table below do.
// The colour is a "#RRGGBB" string that QColor parses.
struct WorkspaceTemplateRow {
    const char* title;
    const char* description;
    const char* colour;
};

// Row order must follow the Template enum. One row too many fails to compile, but one too few does
// not: the last entry would hold null pointers and show as a blank row.
constexpr std::array<WorkspaceTemplateRow, WorkspaceTemplatesDialog::kTemplateCount> kWorkspaceTemplateRows{{
    {"Scalper", "Chart + DOM + T&S + Order Entry + Positions + Squeeze + Pivot Points + Order Flow Gauge", "#FF6B35"},
    {"Swing Trader",
     "Chart + Watchlist + Anchored VWAP + Regime + Trade Plan + Bracket Templates + Journal + Drawdown Waterfall",
     "#3B82F6"},
    {"Options Trader",
     "Chart + Options Chain + Greeks + Vol Surface + Vol Cone + Greeks Slide + Options Payoff + Aggregate Greeks",
     "#E0479E"},
    {"Macro Research",
     "Chart + Macro Dashboard + Correlation Network + Yield Curve + Currency Strength + Sector Treemap + News + "
     "Cointegration",
     "#84CC16"},
    {"Quant",
     "Chart + Cointegration + Kalman Hedge + Hurst/DFA + Granger + Monte Carlo + Vol Forecast + Returns Dist + HMM "
     "Regime",
     "#FF6B35"},
}};

// Indexed by the same number as the rows above, so 2 gives "tpl-options-trader". Sketches are
// stored under these ids, so a renamed id no longer finds the sketch saved under its old name.
constexpr std::array<const char*, WorkspaceTemplatesDialog::kTemplateCount> kWorkspaceTemplateWireframeIds{
    "tpl-scalper", "tpl-swing-trader", "tpl-options-trader", "tpl-macro-research", "tpl-quant"};

constexpr char kWorkspaceTemplatesTitle[] = "Apply Workspace Template";
constexpr char kWorkspaceTemplatesHeading[] = "Pick a role-based workspace";
constexpr char kWorkspaceTemplatesHint[] =
    "Each template opens a curated panel set. Your existing panels stay open — templates are additive, not "
    "destructive. The tile beside each name sketches the layout as it last applied on this machine — blank until "
    "you've used it here.";
constexpr char kWorkspaceTemplatesApplyText[] = "Apply";
constexpr int kWorkspaceTemplatesMinWidth = 640;
// Serves both as the list's icon size and as the size each sketch is drawn at, so the list has no
// need to scale the picture.
constexpr QSize kWorkspaceTemplateIconSize(96, 54);
constexpr double kWorkspaceTemplateRowPointSize = 10.5;

// The same in both looks.
constexpr char kWorkspaceTemplatesStyle[] =
    "QDialog { background:#0E1014; color:#D8DCE2; }"
    "QLabel { color:#D8DCE2; }"
    "QLabel#title { color:#E8ECF2; font-size:13pt; font-weight:700; }"
    "QLabel#hint { color:#90969A; font-size:9.5pt; }"
    "QListWidget {   background:#14181F; border:1px solid #2A2F36;   color:#D8DCE2; outline:none; }"
    "QListWidget::item { padding:10px 14px;   border-bottom:1px solid #1F242C; }"
    "QListWidget::item:selected {   background:#1F2F3F; color:#FFC855; }"
    "QPushButton { background:#1e1e25; border:1px solid #2a2a33;   padding:6px 14px; color:#E8ECF2; font-weight:600; }"
    "QPushButton:hover { background:#2a2a33; }"
    "QFrame#sep { background:#26262e; max-height:1px; }";

} // namespace

WorkspaceTemplatesDialog::WorkspaceTemplatesDialog(ApplyCallback apply, QWidget* parent)
    : QDialog(parent), apply_(std::move(apply))
{
    setWindowTitle(translate(QString::fromUtf8(kWorkspaceTemplatesTitle)));
    setMinimumWidth(kWorkspaceTemplatesMinWidth);
    setStyleSheet(QString::fromUtf8(kWorkspaceTemplatesStyle));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);
    auto* heading = new QLabel(QString::fromUtf8(kWorkspaceTemplatesHeading), this);
    // The names "title", "hint" and "sep" are what the style sheet's # selectors match. A name
    // changed on one side only loses its styling without any error.
    heading->setObjectName(QStringLiteral("title"));
    layout->addWidget(heading);
    auto* hint = new QLabel(QString::fromUtf8(kWorkspaceTemplatesHint), this);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto* separator = new QFrame(this);
    separator->setObjectName(QStringLiteral("sep"));
    separator->setFrameShape(QFrame::HLine);
    layout->addWidget(separator);

    list_ = new QListWidget(this);
    list_->setIconSize(kWorkspaceTemplateIconSize);
    for (int value = 0; value < kTemplateCount; ++value) {
        const WorkspaceTemplateRow& row = kWorkspaceTemplateRows[size_t(value)];
        // Giving the item list_ as its parent appends it and passes ownership to the list, so no
        // addItem call follows. The newline sets the description under the title.
        auto* item = new QListWidgetItem(
            QStringLiteral("%1\n%2").arg(QString::fromUtf8(row.title), QString::fromUtf8(row.description)), list_);
        QFont font = item->font();
        font.setPointSizeF(kWorkspaceTemplateRowPointSize);
        font.setWeight(QFont::Normal);
        item->setFont(font);
        item->setForeground(QColor(QString::fromLatin1(row.colour)));
        // Each sketch is loaded and drawn once, here. One stored while the dialog is open shows
        // only in the next dialog built.
        item->setIcon(renderTemplateWireframe(loadTemplateWireframe(wireframeId(value)), kWorkspaceTemplateIconSize,
                                              devicePixelRatioF()));
    }
    // Starts with a current row, so pressing Apply straight away picks row 0, Scalper.
    list_->setCurrentRow(0);
    layout->addWidget(list_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Only the label changes; the button keeps its Ok role and therefore still emits accepted.
    buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8(kWorkspaceTemplatesApplyText));
    layout->addWidget(buttons);
    // Leads to applyCurrent rather than accept, since accepting directly would close the dialog
    // without running the callback.
    connect(buttons, &QDialogButtonBox::accepted, this, &WorkspaceTemplatesDialog::applyCurrent);
    connect(list_, &QListWidget::itemDoubleClicked, this, &WorkspaceTemplatesDialog::applyCurrent);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

WorkspaceTemplatesDialog::~WorkspaceTemplatesDialog() = default;

QString WorkspaceTemplatesDialog::wireframeId(int value)
{
    if (value < 0 || value >= kTemplateCount)
        return {};
    return QString::fromLatin1(kWorkspaceTemplateWireframeIds[size_t(value)]);
}

void WorkspaceTemplatesDialog::applyCurrent()
{
    const int row = list_->currentRow();
    // currentRow() is -1 when no row is current, and calling an empty std::function throws. In
    // both cases the callback is skipped and the dialog still closes as accepted. Otherwise the
    // callback runs first, while the dialog is still open.
    if (apply_ && row >= 0 && row < kTemplateCount)
        apply_(Template(row));
    accept();
}

} // namespace veltrane
