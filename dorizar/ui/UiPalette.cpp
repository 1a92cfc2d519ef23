#include "ui/UiPalette.h"

#include <QApplication>
#include <QPalette>
#include <QRegularExpression>

#include <iterator>

namespace veltrane {

namespace {

using ColorMember = QColor UiPalette::*;

struct LightValue {
    ColorMember member;
    int r, g, b;
};

constexpr LightValue kLightValues[] = {
    {&UiPalette::appBackground, 250, 248, 245},  {&UiPalette::panelBackground, 255, 255, 255},
    {&UiPalette::raisedBackground, 243, 239, 234}, {&UiPalette::insetBackground, 255, 255, 255},
    {&UiPalette::hairline, 232, 226, 218},       {&UiPalette::border, 214, 206, 195},
    {&UiPalette::textPrimary, 28, 25, 23},       {&UiPalette::textSecondary, 59, 53, 49},
    {&UiPalette::textMuted, 107, 98, 90},        {&UiPalette::textDim, 147, 138, 128},
    {&UiPalette::textDisabled, 186, 177, 166},   {&UiPalette::accent, 194, 65, 12},
    {&UiPalette::accentBand, 194, 65, 12},       {&UiPalette::accentHover, 234, 88, 12},
    {&UiPalette::accentPressed, 154, 52, 18},    {&UiPalette::accentDeep, 124, 45, 18},
    {&UiPalette::magenta, 176, 50, 120},         {&UiPalette::positive, 29, 78, 216},
    {&UiPalette::negative, 185, 28, 28},         {&UiPalette::positiveSoft, 47, 102, 224},
    {&UiPalette::positiveDim, 23, 62, 168},      {&UiPalette::negativeSoft, 208, 51, 51},
    {&UiPalette::negativeDim, 143, 22, 22},      {&UiPalette::series1, 29, 78, 216},
    {&UiPalette::series2, 185, 28, 28},          {&UiPalette::series3, 194, 65, 12},
    {&UiPalette::series4, 176, 50, 120},         {&UiPalette::series5, 77, 124, 15},
    {&UiPalette::messageInfo, 29, 78, 216},      {&UiPalette::messageAccent, 194, 65, 12},
    {&UiPalette::messageError, 185, 28, 28},     {&UiPalette::statusOk, 21, 128, 61},
    {&UiPalette::statusWarn, 180, 83, 9},        {&UiPalette::statusError, 185, 28, 28},
    {&UiPalette::alternateRow, 247, 243, 238},
};

// Link-group colours 1..7 in light; 0 (no group) keeps its value.
constexpr int kLightLinkGroups[7][3] = {{194, 65, 12},  {21, 128, 61},  {185, 28, 28}, {29, 78, 216},
                                        {176, 50, 120}, {77, 124, 15}, {14, 116, 144}};

struct StyleSheetColor {
    const char* hex;
    ColorMember target;
    bool lightOnly;
};

// Searched in order; light-only rows are tints the dark theme leaves as written.
constexpr StyleSheetColor kStyleSheetColorMap[] = {
    {"#ff6b35", &UiPalette::accent, false},          {"#1a1a1e", &UiPalette::hairline, false},
    {"#0a0a0c", &UiPalette::panelBackground, false}, {"#14141a", &UiPalette::raisedBackground, false},
    {"#f0f0f0", &UiPalette::textPrimary, false},     {"#020202", &UiPalette::appBackground, false},
    {"#a0a5aa", &UiPalette::textMuted, false},       {"#ff8a4d", &UiPalette::accentHover, false},
    {"#555a60", &UiPalette::textDisabled, false},    {"#2a2a32", &UiPalette::border, false},
    {"#c75329", &UiPalette::accentPressed, false},   {"#22c55e", &UiPalette::statusOk, false},
    {"#ef4444", &UiPalette::negative, false},        {"#3b82f6", &UiPalette::positive, false},
    {"#e0479e", &UiPalette::magenta, false},         {"#84cc16", &UiPalette::series5, false},
    {"#0e1014", &UiPalette::alternateRow, true},     {"#101018", &UiPalette::raisedBackground, true},
    {"#8a9099", &UiPalette::textMuted, true},        {"#5a5a62", &UiPalette::textDisabled, true},
    {"#7a3a1e", &UiPalette::accentPressed, true},    {"#1e1e25", &UiPalette::hairline, true},
    {"#1a1e25", &UiPalette::hairline, true},         {"#1f242c", &UiPalette::hairline, true},
    {"#1a1a1a", &UiPalette::hairline, true},         {"#2a2a33", &UiPalette::border, true},
    {"#26262e", &UiPalette::border, true},           {"#2a2f36", &UiPalette::border, true},
    {"#28303a", &UiPalette::border, true},           {"#2a2a3a", &UiPalette::border, true},
    {"#2a3040", &UiPalette::border, true},           {"#34343f", &UiPalette::border, true},
    {"#0a0c10", &UiPalette::panelBackground, true},  {"#10141c", &UiPalette::panelBackground, true},
    {"#050508", &UiPalette::insetBackground, true},  {"#14181f", &UiPalette::raisedBackground, true},
    {"#000000", &UiPalette::appBackground, true},    {"#0a0a0e", &UiPalette::panelBackground, true},
    {"#08080c", &UiPalette::panelBackground, true},
};
static_assert(std::size(kStyleSheetColorMap) == 39);

int g_themeMode = 0;

// The current colour for a lower-case "#rrggbb", or nullptr when the theme leaves it as written.
const QColor* themedColor(QStringView hex, bool light)
{
    for (const StyleSheetColor& row : kStyleSheetColorMap) {
        if (hex != QLatin1String(row.hex))
            continue;
        if (row.lightOnly && !light)
            return nullptr;
        return &(uiPalette().*row.target);
    }
    return nullptr;
}

QString rewriteFunctionalColors(const QString& qss, bool light)
{
    static const QRegularExpression pattern(QStringLiteral(
        "rgba?\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*(,\\s*[0-9.]+\\s*)?\\)"));
    QString out;
    qsizetype copied = 0;
    auto matches = pattern.globalMatch(qss);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const int r = match.captured(1).toInt(), g = match.captured(2).toInt(), b = match.captured(3).toInt();
        if (r > 255 || g > 255 || b > 255)
            continue; // not a colour; QColor would read it as black
        const QColor* target = themedColor(QColor(r, g, b).name(), light);
        if (!target)
            continue;
        out += QStringView(qss).mid(copied, match.capturedStart() - copied);
        const QString alpha = match.captured(4).trimmed();
        // Qt's style-sheet parser warns on "rgba" with three components, so those stay "rgb".
        const QString red = QString::number(target->red());
        const QString green = QString::number(target->green());
        const QString blue = QString::number(target->blue());
        out += alpha.isEmpty() ? QStringLiteral("rgb(%1, %2, %3)").arg(red, green, blue)
                               : QStringLiteral("rgba(%1, %2, %3%4)").arg(red, green, blue, alpha);
        copied = match.capturedEnd();
    }
    if (copied == 0)
        return qss;
    out += QStringView(qss).mid(copied);
    return out;
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

QString rewriteHexColors(const QString& qss, bool light)
{
    QString out;
    out.reserve(qss.size());
    const qsizetype size = qss.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = qss.at(i);
        // #RRGGBBAA and longer runs are other literals; only six-digit colours are themed.
        const bool sixDigits = c == u'#' && size - i > 6 && !(size - i > 7 && isHexDigit(qss.at(i + 7)));
        const QColor* target = sixDigits ? themedColor(qss.mid(i, 7).toLower(), light) : nullptr;
        if (!target) {
            out += c;
            continue;
        }
        out += target->name();
        i += 6;
    }
    return out;
}

// Menus, bars, labels, inputs, focus rings, spin/combo sub-controls, buttons, indicators,
// tabs, header sections and item views.
constexpr auto kStyleSheetControls =
    "QMenuBar{background:#0a0a0c;border-bottom:1px solid #1a1a1e;color:#f0f0f0;font-size:9pt;padding:2px 4px;}"
    "QMenuBar::item{padding:4px 10px;background:transparent;}"
    "QMenuBar::item:selected,QMenu::item:selected{background:#14141a;color:#ff6b35;}"
    "QMenu{background:#0a0a0c;border:1px solid #1a1a1e;color:#f0f0f0;padding:2px;font-size:9pt;}"
    "QMenu::item{padding:4px 24px 4px 20px;}"
    "QMenu::separator{height:1px;background:#1a1a1e;margin:4px 0;}"
    "QToolBar{background:#0a0a0c;border:none;spacing:2px;padding:2px;}"
    "QToolBar QLabel{color:#ff6b35;font-size:9pt;}"
    "QStatusBar{background:#0a0a0c;color:#a0a5aa;border-top:1px solid #1a1a1e;font-size:9pt;min-height:20px;"
    "max-height:20px;padding:0 6px;font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;}"
    "QStatusBar::item{border:none;}"
    "QLabel{color:#f0f0f0;}"
    "QLineEdit,QSpinBox,QDoubleSpinBox,QComboBox{background:#14141a;color:#f0f0f0;border:1px solid #1a1a1e;"
    "border-radius:0;padding:2px 6px;selection-background-color:#ff6b35;selection-color:#020202;}"
    "QLineEdit:focus,QSpinBox:focus,QDoubleSpinBox:focus,QComboBox:focus{border:1px solid #ff6b35;}"
    "QPushButton:focus,QToolButton:focus{border:1px solid #ff6b35;}"
    "QCheckBox:focus,QRadioButton:focus{color:#ff6b35;}"
    "QTabBar::tab:focus{border-bottom:2px solid #ff6b35;}"
    "QSlider:focus::handle{background:#ff8a4d;}"
    "QSpinBox::up-button,QDoubleSpinBox::up-button{subcontrol-origin:border;subcontrol-position:top right;width:13px;"
    "background:#14141a;border-left:1px solid #1a1a1e;border-bottom:1px solid #1a1a1e;}"
    "QSpinBox::down-button,QDoubleSpinBox::down-button{subcontrol-origin:border;subcontrol-position:bottom right;"
    "width:13px;background:#14141a;border-left:1px solid #1a1a1e;}"
    "QSpinBox::up-button:hover,QSpinBox::down-button:hover,QDoubleSpinBox::up-button:hover,"
    "QDoubleSpinBox::down-button:hover{background:#1a1a1e;}"
    "QSpinBox::up-button:pressed,QSpinBox::down-button:pressed,QDoubleSpinBox::up-button:pressed,"
    "QDoubleSpinBox::down-button:pressed{background:#ff6b35;}"
    "QComboBox::drop-down{subcontrol-origin:padding;subcontrol-position:center right;width:16px;"
    "border-left:1px solid #1a1a1e;background:#14141a;}"
    "QComboBox::drop-down:hover,QComboBox::drop-down:on{background:#1a1a1e;}"
    "QComboBox QAbstractItemView{background:#0a0a0c;color:#f0f0f0;selection-background-color:#14141a;"
    "selection-color:#ff6b35;border:1px solid #1a1a1e;}"
    "QPushButton{background:#14141a;color:#f0f0f0;border:1px solid #1a1a1e;border-radius:0;padding:3px 10px;"
    "font-size:9pt;letter-spacing:0.05em;}"
    "QPushButton:hover{background:#1a1a1e;border:1px solid #ff6b35;color:#ff6b35;}"
    "QPushButton:pressed{background:#ff6b35;color:#020202;}"
    "QPushButton:checked,QToolButton:checked{background:#14141a;border:1px solid #ff6b35;color:#ff6b35;}"
    "QPushButton:checked:hover,QToolButton:checked:hover{background:#1a1a1e;}"
    "QPushButton:disabled{color:#555a60;background:#0a0a0c;}"
    "QRadioButton,QCheckBox{color:#f0f0f0;font-size:9pt;spacing:6px;}"
    "QCheckBox::indicator,QGroupBox::indicator,QAbstractItemView::indicator,QRadioButton::indicator{width:11px;"
    "height:11px;border:1px solid #2a2a32;background:#0a0a0c;border-radius:0;}"
    "QRadioButton::indicator{border-radius:6px;}"
    "QCheckBox::indicator:hover,QGroupBox::indicator:hover,QAbstractItemView::indicator:hover,"
    "QRadioButton::indicator:hover{border:1px solid #ff6b35;}"
    "QCheckBox::indicator:checked,QGroupBox::indicator:checked,QAbstractItemView::indicator:checked,"
    "QRadioButton::indicator:checked{background:#ff6b35;border:1px solid #ff6b35;}"
    "QCheckBox::indicator:disabled,QGroupBox::indicator:disabled,QAbstractItemView::indicator:disabled,"
    "QRadioButton::indicator:disabled{border:1px solid #1a1a1e;background:#0a0a0c;}"
    "QCheckBox::indicator:checked:disabled,QGroupBox::indicator:checked:disabled,"
    "QAbstractItemView::indicator:checked:disabled,QRadioButton::indicator:checked:disabled{background:#555a60;"
    "border:1px solid #555a60;}"
    "QTabBar::tab{background:#0a0a0c;color:#a0a5aa;padding:4px 12px;border:1px solid #1a1a1e;font-size:9pt;"
    "font-weight:600;}"
    "QTabBar::tab:selected{background:#14141a;color:#ff6b35;border-bottom:2px solid #ff6b35;}"
    "QHeaderView::section{background:#0a0a0c;color:#ff6b35;padding:3px 6px;border:none;"
    "border-bottom:1px solid #1a1a1e;border-right:1px solid #1a1a1e;font-weight:600;font-size:9pt;}"
    "QTableWidget,QListWidget,QTreeWidget,QTableView,QListView{background:#0a0a0c;alternate-background-color:#0e1014;"
    "color:#f0f0f0;gridline-color:#1a1a1e;border:1px solid #1a1a1e;border-radius:0;"
    "font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;font-size:9pt;}"
    "QTableWidget::item,QTableView::item{padding:1px 4px;border:none;}";

// Item hover and selection, text edits, group boxes, tool tips, scroll bars, splitters,
// tool buttons, the docking frame, the calendar and sliders.
constexpr auto kStyleSheetFrames =
    "QTableWidget::item:hover,QListWidget::item:hover,QTreeWidget::item:hover,QTableView::item:hover,"
    "QListView::item:hover{background:#101018;}"
    "QTableWidget::item:selected,QListWidget::item:selected,QTreeWidget::item:selected,"
    "QTableView::item:selected,QListView::item:selected{background:#14141a;color:#ff6b35;}"
    "QPlainTextEdit,QTextEdit{background:#0a0a0c;color:#f0f0f0;border:1px solid #1a1a1e;"
    "font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;font-size:9pt;}"
    "QGroupBox{color:#a0a5aa;border:1px solid #1a1a1e;margin-top:8px;padding-top:8px;font-size:9pt;"
    "font-weight:600;}"
    "QGroupBox::title{subcontrol-origin:margin;subcontrol-position:top left;padding:0 6px;color:#ff6b35;}"
    "QToolTip{background:#14141a;color:#f0f0f0;border:1px solid #ff6b35;padding:4px 8px;font-size:9pt;}"
    "QScrollBar:vertical{width:8px;background:#0a0a0c;border:none;}"
    "QScrollBar:horizontal{height:8px;background:#0a0a0c;border:none;}"
    "QScrollBar::handle:vertical{background:#2a2a32;min-height:20px;}"
    "QScrollBar::handle:horizontal{background:#2a2a32;min-width:20px;}"
    "QScrollBar::handle:hover{background:#ff6b35;}"
    "QScrollBar::add-line,QScrollBar::sub-line{width:0;height:0;}"
    "QSplitter::handle{background:#1a1a1e;width:1px;height:1px;}"
    "QToolButton{background:transparent;color:#a0a5aa;padding:3px 9px;border:none;"
    "font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;font-size:10px;font-weight:600;"
    "letter-spacing:0.05em;}"
    "QToolButton:hover{color:#f0f0f0;background:#14141a;}"
    "QToolButton:pressed{color:#020202;background:#ff6b35;}"
    "QToolButton:disabled{color:#555a60;}"
    "QToolButton::menu-indicator{image:none;width:0;}"
    "ads--CDockManager,ads--CDockContainerWidget{background:#020202;}"
    "ads--CDockAreaWidget{background:#0a0a0c;border:1px solid #1a1a1e;}"
    "ads--CDockAreaWidget[focused=\"true\"]{border:1px solid #ff6b35;}"
    "ads--CDockWidget{background:#0a0a0c;}"
    "ads--CDockAreaTitleBar{background:#14141a;border-top:2px solid #14141a;border-bottom:1px solid #1a1a1e;"
    "min-height:20px;}"
    "ads--CDockAreaWidget[focused=\"true\"] ads--CDockAreaTitleBar{border-top:2px solid #ff6b35;"
    "border-bottom:1px solid #ff6b35;}"
    "ads--CDockWidgetTab{background:transparent;color:#8a9099;padding:2px 10px;border-right:1px solid #1a1a1e;"
    "font-size:9pt;font-weight:600;}"
    "ads--CDockWidgetTab:hover,ads--CDockWidgetTab[activeTab=\"true\"]{color:#f0f0f0;}"
    "ads--CDockAreaWidget[focused=\"true\"] ads--CDockWidgetTab[activeTab=\"true\"]{color:#ff8a4d;}"
    "ads--CDockWidgetTab QLabel{color:#a0a5aa;}"
    "ads--CDockWidgetTab[activeTab=\"true\"] QLabel{color:#f0f0f0;font-weight:700;}"
    "ads--CDockAreaWidget[focused=\"true\"] ads--CDockWidgetTab[activeTab=\"true\"] QLabel{color:#ff8a4d;}"
    "ads--CDockWidgetTab[linkGroup=\"2\"]{border-left:4px solid #22c55e;}"
    "ads--CDockWidgetTab[linkGroup=\"3\"]{border-left:4px solid #ef4444;}"
    "ads--CDockWidgetTab[linkGroup=\"4\"]{border-left:4px solid #3b82f6;}"
    "ads--CDockWidgetTab[linkGroup=\"5\"]{border-left:4px solid #e0479e;}"
    "ads--CDockWidgetTab[linkGroup=\"6\"]{border-left:4px solid #84cc16;}"
    "ads--CDockWidgetTab[linkGroup=\"7\"]{border-left:4px solid #06b6d4;}"
    "ads--CDockWidgetTab QAbstractButton,ads--CDockAreaTitleBar QAbstractButton{background:transparent;"
    "border:none;padding:2px;}"
    "ads--CDockWidgetTab QAbstractButton:hover{background:#1a1a1e;}"
    "ads--CDockWidgetTab[activeTab=\"true\"] QAbstractButton:hover{background:#c75329;}"
    "ads--CDockAreaTitleBar QAbstractButton:hover{background:#c75329;}"
    "ads--CDockSplitter::handle{background:#1a1a1e;width:1px;height:1px;}"
    "ads--CDockSplitter::handle:hover{background:#ff6b35;}"
    "ads--CFloatingDockContainer{background:#020202;border:1px solid #1a1a1e;}"
    "ads--CFloatingDockContainer[focused=\"true\"]{border:1px solid #ff6b35;}"
    "ads--CAutoHideTab{background:#0a0a0c;color:#ff6b35;border:1px solid #1a1a1e;padding:3px 8px;font-size:9pt;"
    "font-weight:600;}"
    "ads--CAutoHideTab:hover,ads--CAutoHideTab[activeTab=\"true\"]{border:1px solid #ff6b35;}"
    "QCalendarWidget QWidget{background:#0a0a0c;color:#f0f0f0;}"
    "QCalendarWidget QAbstractItemView{selection-background-color:#ff6b35;selection-color:#020202;}"
    "QCalendarWidget QAbstractItemView:disabled{color:#5a5a62;}"
    "QCalendarWidget QToolButton{background:transparent;font-weight:600;}"
    "QCalendarWidget QToolButton:hover{color:#ff6b35;background:#14141a;}"
    "QCalendarWidget #qt_calendar_navigationbar{background:#0a0a0c;border-bottom:1px solid #1a1a1e;}"
    "QCalendarWidget QSpinBox{background:#14141a;}"
    "QSlider::groove:horizontal{background:#1a1a1e;height:3px;}"
    "QSlider::groove:vertical{background:#1a1a1e;width:3px;}"
    "QSlider::sub-page:horizontal,QSlider::add-page:vertical{background:#7a3a1e;}"
    "QSlider::handle:horizontal{background:#ff6b35;width:8px;margin:-5px 0;}"
    "QSlider::handle:vertical{background:#ff6b35;height:8px;margin:0 -5px;}"
    "QSlider::handle:hover{background:#ff8a4d;}";

} // namespace

UiPalette& uiPalette()
{
    static UiPalette palette;
    return palette;
}

UiPalette snapshotUiPalette() { return uiPalette(); }

int uiThemeMode() { return g_themeMode; }

bool isLightTheme() { return g_themeMode == 1; }

void setThemeMode(int mode)
{
    // Nothing writes the colours before the first switch, so this is the dark set.
    static const UiPalette savedDark = snapshotUiPalette();
    g_themeMode = mode;
    UiPalette& palette = uiPalette();
    if (mode == 0) {
        palette = savedDark;
        return;
    }
    for (const LightValue& light : kLightValues)
        palette.*light.member = QColor(light.r, light.g, light.b);
    for (int group = 1; group < 8; ++group) {
        const int* rgb = kLightLinkGroups[group - 1];
        palette.linkGroupColors[group] = QColor(rgb[0], rgb[1], rgb[2]);
    }
}

QString adaptStyleSheetToTheme(const QString& qss)
{
    const bool light = isLightTheme();
    return rewriteHexColors(rewriteFunctionalColors(qss, light), light);
}

QString tableStyleSheet()
{
    return adaptStyleSheetToTheme(QLatin1String(kStyleSheetControls) + QLatin1String(kStyleSheetFrames));
}

void applyUiPalette(QApplication* app)
{
    if (!app)
        return;
    const UiPalette& colours = uiPalette();
    QPalette palette;
    palette.setColor(QPalette::Window, colours.appBackground);
    palette.setColor(QPalette::WindowText, colours.textPrimary);
    palette.setColor(QPalette::Base, colours.panelBackground);
    palette.setColor(QPalette::AlternateBase, colours.alternateRow);
    palette.setColor(QPalette::Text, colours.textPrimary);
    palette.setColor(QPalette::Button, colours.raisedBackground);
    palette.setColor(QPalette::ButtonText, colours.textPrimary);
    palette.setColor(QPalette::BrightText, colours.messageError);
    palette.setColor(QPalette::Highlight, colours.accent);
    palette.setColor(QPalette::HighlightedText, colours.appBackground);
    palette.setColor(QPalette::ToolTipBase, colours.raisedBackground);
    palette.setColor(QPalette::ToolTipText, colours.textPrimary);
    palette.setColor(QPalette::PlaceholderText, colours.textDisabled);
    palette.setColor(QPalette::Link, colours.accent);
    palette.setColor(QPalette::Disabled, QPalette::Text, colours.textDisabled);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, colours.textDisabled);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, colours.textDisabled);
    QApplication::setPalette(palette);
}

QColor signColor(double value)
{
    const UiPalette& palette = uiPalette();
    if (value > 0)
        return palette.positive;
    if (value < 0)
        return palette.negative;
    return palette.textMuted;
}

} // namespace veltrane
