/*
 * Gives the whole application its look and builds the small styled widgets that dialogs and status
 * rows are made of. applyApplicationStyle sets the style, font, theme, palette and sheet in that
 * order, and reports the resolved font through one process-wide sink. The builders return widgets
 * without a parent, so the caller owns them until they are placed in a layout or given one. Most
 * colours here are fixed hex values that don't follow the theme; flatButtonStyleSheet alone reads
 * the current palette.
 */
#include "ui/ApplicationStyle.h"

#include "services/Logger.h"

#include "ui/ChromeStyle.h"
#include "ui/ScaleStyleSheetFonts.h"
#include "ui/UiFont.h"
#include "ui/UiPalette.h"
#include "ui/UiPrefs.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QtGlobal>

namespace veltrane {

namespace {

constexpr auto kLabelFormat = "color:%1;font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;"
                              "font-size:10px;letter-spacing:0.1em;";
// Shared by makeStatusRow and applyConnectionStatusChip, so a recoloured dot differs from a new
// one in its background only.
constexpr auto kDotFormat = "background:%1;border:none;";
constexpr auto kGrey = "#a0a5aa";

// A function-local static is built on first use, so setting and reading the sink work in either
// order. The reference lets setStyleLogSink assign straight into it.
StyleLogSink& styleLogSink()
{
    static StyleLogSink sink = [](const QString& line) { logMessage(LogLevel::Info, line.toStdString()); };
    return sink;
}

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QFont applicationFont()
{
    QFont font;
    font.setFamilies(uiFontFamilies());
    font.setPointSize(9);
    return font;
}

// Whether prices line up in columns: equal digit advances and a '+' as wide as U+2212.
void logResolvedFont(const QFont& font)
{
    const StyleLogSink& sink = styleLogSink();
    if (!sink)
        return;
    const QFontMetricsF metrics(font);
    // The comparison is relative, so tiny rounding differences in the advances still count as
    // equal.
    const bool signFixed = qFuzzyCompare(metrics.horizontalAdvance(QChar(u'+')),
                                         metrics.horizontalAdvance(QChar(u'\u2212')));
    // '1' and '0' stand in for all ten digits, '1' being the one a proportional face usually draws
    // narrower.
    const bool tabular = qFuzzyCompare(metrics.horizontalAdvance(QChar(u'1')),
                                       metrics.horizontalAdvance(QChar(u'0')));
    // QFontInfo names the family that was really matched, while the font itself would only repeat
    // the request. The "req=" part is fixed text and doesn't follow uiFontFamilies.
    sink(QStringLiteral("ui font: req=Tahoma... got=%1 tabular=%2 signFixed=%3")
             .arg(QFontInfo(font).family(), boolText(tabular), boolText(signFixed)));
}

// The label stores the upper-cased text, so reading it back gives "NAME" for "Name".
QLabel* makeUpperLabel(const QString& text, const QString& styleSheet)
{
    auto* label = new QLabel(text.toUpper());
    label->setStyleSheet(styleSheet);
    return label;
}

} // namespace

// The font line is written once, during applyApplicationStyle, so a sink set after that call
// misses it.
void setStyleLogSink(StyleLogSink sink) { styleLogSink() = std::move(sink); }

void applyApplicationStyle(QApplication* app)
{
    if (!app)
        return;
    // A Fusion-based ChromeStyle rather than plain Fusion, so the carets outlive this call.
    QApplication::setStyle(new ChromeStyle);
    const QFont font = applicationFont();
    QApplication::setFont(font);
    logResolvedFont(font);
    // Chosen before the palette and the table sheet are applied, so both are made with the mode
    // already set. An unset variable compares as empty and leaves the mode alone.
    if (qEnvironmentVariable("VELTRANE_THEME").compare(QLatin1String("light"), Qt::CaseInsensitive) == 0)
        setThemeMode(1);
    applyUiPalette(app);
    app->setStyleSheet(scaleStyleSheetFonts(tableStyleSheet(), uiTextScale()));
}

QString dialogStyleSheet()
{
    // %1 is the background, %2 the text, %3 the field fill, %4 borders and the scroll handle, %5
    // the accent, %6 the hovered handle. The 11px size is returned without the text scale applied.
    return QStringLiteral(
               "QDialog{background:%1;color:%2;}QWidget{background:%1;color:%2;font-family:'Tahoma','Verdana',"
               "'Segoe UI','Arial',sans-serif;font-size:11px;}QLineEdit,QComboBox,QSpinBox,QTimeEdit{background:%3;"
               "color:%2;border:1px solid %4;border-radius:0;padding:2px 6px;selection-background-color:%5;}"
               "QLineEdit:focus,QComboBox:focus,QSpinBox:focus,QTimeEdit:focus{border:1px solid %5;}"
               "QComboBox::drop-down{border-left:1px solid %4;width:14px;}QCheckBox{spacing:6px;}"
               "QCheckBox::indicator{width:11px;height:11px;border:1px solid %4;background:%3;}"
               "QCheckBox::indicator:checked{background:%5;border:1px solid %5;}QScrollArea{border:none;}"
               "QScrollBar:vertical{background:%1;width:10px;border:none;}QScrollBar::handle:vertical{background:%4;"
               "min-height:24px;}QScrollBar::handle:vertical:hover{background:%6;}")
        .arg(QStringLiteral("#020202"), QStringLiteral("#f0f0f0"), QStringLiteral("#14141a"),
             QStringLiteral("#1a1a1e"), QStringLiteral("#ff6b35"), QStringLiteral("#2a2a32"));
}

void applyConnectionStatusChip(QWidget* widget, const QString& state)
{
    if (!widget)
        return;
    QString colour = QLatin1String(kGrey);
    if (state == QLatin1String("Connected") || state == QLatin1String("LIVE"))
        colour = QStringLiteral("#22c55e");
    else if (state == QLatin1String("Reconnecting") || state == QLatin1String("RECONNECTING"))
        colour = QStringLiteral("#f59e0b");
    else if (state == QLatin1String("Disconnected") || state == QLatin1String("OFFLINE"))
        colour = QStringLiteral("#ef4444");
    // Replaces the widget's entire style sheet, so any other rule set on it is lost.
    widget->setStyleSheet(QLatin1String(kDotFormat).arg(colour));
}

// Adding the parts to the layout makes them children of the row, so the pointers handed back are
// valid only while the row lives.
QWidget* makeStatusRow(const QString& name, QFrame** statusDot, QLabel** valueLabel)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);

    auto* dot = new QFrame;
    dot->setFixedSize(8, 8);
    // Grey is also what an unrecognised state gives, so a new row reads as unknown until its first
    // state arrives.
    dot->setStyleSheet(QLatin1String(kDotFormat).arg(QLatin1String(kGrey)));
    layout->addWidget(dot);

    QLabel* nameLabel = makeUpperLabel(name, QLatin1String(kLabelFormat).arg(QLatin1String(kGrey)));
    // Names narrower than 60 pixels share one width, which lines up the values of stacked rows; a
    // longer name pushes its own value right.
    nameLabel->setMinimumWidth(60);
    layout->addWidget(nameLabel);

    auto* value = new QLabel(QStringLiteral("\u2014"));
    value->setStyleSheet(QLatin1String(kLabelFormat).arg(QLatin1String("#f0f0f0")));
    // The stretch of 1 gives the value all the spare width.
    layout->addWidget(value, 1);

    if (statusDot)
        *statusDot = dot;
    if (valueLabel)
        *valueLabel = value;
    return row;
}

QLabel* makeCapsLabel(const QString& text)
{
    return makeUpperLabel(text, QStringLiteral("color:%1;font-family:'Tahoma','Verdana','Segoe UI','Arial',"
                                               "sans-serif;font-size:10px;font-weight:600;letter-spacing:0.15em;"
                                               "padding:8px 0 4px 0;border-bottom:1px solid %2;")
                                    .arg(QStringLiteral("#ff6b35"), QStringLiteral("#1a1a1e")));
}

QLabel* makeHintLabel(const QString& text)
{
    QLabel* label = makeUpperLabel(text, QLatin1String(kLabelFormat).arg(QLatin1String(kGrey)));
    // Keeps the fields of stacked form rows in one column as long as the label fits in 140 pixels.
    label->setMinimumWidth(140);
    return label;
}

QWidget* makeFormRow(const QString& labelText, QWidget* field)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 1, 0, 1);
    layout->setSpacing(8);
    layout->addWidget(makeHintLabel(labelText), 0);
    // A null field leaves a row with just its label. A given one becomes the row's child, is
    // deleted with it, and has its own height limits replaced by 22 to 24 pixels.
    if (field) {
        field->setMinimumHeight(22);
        field->setMaximumHeight(24);
        layout->addWidget(field, 1);
    }
    return row;
}

QString flatButtonStyleSheet(const QColor& background, const QColor& text)
{
    const UiPalette& palette = uiPalette();
    // Hover is the lightest shade and pressed lies between it and the resting colour: a grey of
    // 100 goes to 135 and 115. Pure black stays black in all three. name() drops alpha, and the
    // colours are fixed in the string, so a palette change needs a new sheet. Pressed follows
    // hover because the later of two equal rules wins.
    return QStringLiteral("QPushButton { background:%1; color:%2; border:none;   border-radius:0; padding:4px 12px; "
                          "font-weight:600; }QPushButton:hover { background:%3; }QPushButton:pressed { "
                          "background:%4; }QPushButton:disabled { color:%5; background:%6; }")
        .arg(background.name(), text.name(), background.lighter(135).name(), background.lighter(115).name(),
             palette.textDim.name(), palette.panelBackground.name());
}

// "save" becomes "[ SAVE ]". Pass the bare word, since brackets already present would be doubled.
QString bracketButtonText(const QString& text) { return QStringLiteral("[ %1 ]").arg(text.toUpper()); }

QPushButton* makeBracketButton(const QString& text, bool primary)
{
    auto* button = new QPushButton(bracketButtonText(text));
    // Hover swaps %1 and %2, turning the button into dark text on its own accent or grey; pressed
    // keeps the dark text on %3.
    button->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:0;padding:5px 11px;"
                       "font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;font-size:10px;"
                       "font-weight:600;letter-spacing:0.1em;}QPushButton:hover{background:%2;color:%1;}"
                       "QPushButton:pressed{background:%3;color:%1;}")
            .arg(QStringLiteral("#020202"), primary ? QStringLiteral("#ff6b35") : QLatin1String(kGrey),
                 QStringLiteral("#2a2a32")));
    button->setMinimumHeight(24);
    return button;
}

} // namespace veltrane
