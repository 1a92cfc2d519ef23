#include "ui/ArabicLabelDirection.h"

#include "ui/Translate.h"

#include "StyleTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace veltrane {
namespace {

// In the Arabic interface an Arabic label or button is laid out right to left (its full stop
// at its left end, "ES" after the Arabic words) inside a window that stays left to right; a
// text that opens with a Latin letter or a number stays left to right, and nothing turns in
// any other language.
TEST(ArabicLabelDirectionTest, ArabicLabelsTurnRightToLeftInsideTheLeftToRightWindow)
{
    test::styleTestApp();
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    ArabicLabelDirection filter;
    qApp->installEventFilter(&filter);
    const auto removeFilter = qScopeGuard([&] { qApp->removeEventFilter(&filter); });
    for (const char* language : {"ar", "de"}) {
        SCOPED_TRACE(language);
        setLanguage(QString::fromLatin1(language));
        const bool arabic = QLatin1String(language) == QLatin1String("ar");
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* sentence = new QLabel(QStringLiteral("لم يُحفظ الدفتر التجريبي."));
        auto* mixed = new QPushButton(QStringLiteral("إغلاق ES"));
        auto* check = new QCheckBox(QStringLiteral("تفعيل التنبيهات"));
        auto* latin = new QLabel(QStringLiteral("ES 5,000.25 · منذ 5 ث"));
        auto* number = new QLabel(QStringLiteral("12:30"));
        for (QWidget* widget : {static_cast<QWidget*>(sentence), static_cast<QWidget*>(mixed),
                                static_cast<QWidget*>(check), static_cast<QWidget*>(latin),
                                static_cast<QWidget*>(number)})
            layout->addWidget(widget);
        window.resize(300, 200);
        window.show();
        QApplication::sendPostedEvents();
        (void)window.grab();
        const Qt::LayoutDirection arabicText = arabic ? Qt::RightToLeft : Qt::LeftToRight;
        EXPECT_EQ(sentence->layoutDirection(), arabicText);
        EXPECT_EQ(mixed->layoutDirection(), arabicText);
        EXPECT_EQ(check->layoutDirection(), arabicText);
        EXPECT_EQ(latin->layoutDirection(), Qt::LeftToRight);
        EXPECT_EQ(number->layoutDirection(), Qt::LeftToRight);
        EXPECT_EQ(window.layoutDirection(), Qt::LeftToRight) << "the window stays left to right";

        // A text set later is laid out anew when it is painted.
        sentence->setText(QStringLiteral("NQ 18,000"));
        (void)window.grab();
        EXPECT_EQ(sentence->layoutDirection(), Qt::LeftToRight);
    }
}

// A direction the code set on a widget is the widget's own: the filter neither turns a
// deliberately right-to-left label back in Arabic nor touches one in another language, and
// a label it turned goes back to its window's direction once the language changes.
TEST(ArabicLabelDirectionTest, AWidgetsOwnDirectionStandsAndOnlyArabicTurnsLabels)
{
    test::styleTestApp();
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    ArabicLabelDirection filter;
    qApp->installEventFilter(&filter);
    const auto removeFilter = qScopeGuard([&] { qApp->removeEventFilter(&filter); });
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* ownRightToLeft = new QLabel(QStringLiteral("ES 5,000.25"));
    ownRightToLeft->setLayoutDirection(Qt::RightToLeft);
    auto* ownLeftToRight = new QLabel(QStringLiteral("لم يُحفظ الدفتر التجريبي."));
    ownLeftToRight->setLayoutDirection(Qt::LeftToRight);
    auto* turned = new QLabel(QStringLiteral("إغلاق ES"));
    for (QLabel* label : {ownRightToLeft, ownLeftToRight, turned})
        layout->addWidget(label);
    window.resize(300, 200);
    window.show();
    for (const char* language : {"ar", "de", "ar", "ja"}) {
        SCOPED_TRACE(language);
        setLanguage(QString::fromLatin1(language));
        (void)window.grab();
        EXPECT_EQ(ownRightToLeft->layoutDirection(), Qt::RightToLeft);
        EXPECT_EQ(ownLeftToRight->layoutDirection(), Qt::LeftToRight);
        EXPECT_EQ(turned->layoutDirection(),
                  QLatin1String(language) == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
    }
}

// A painted Arabic text is laid out right to left in its box as aligned, with its letters
// joined: the painter drops the letter spacing of a spaced heading font while it paints it,
// in every language, and gets its own direction and font back after.
TEST(ArabicLabelDirectionTest, APaintedArabicTextIsLaidOutRightToLeftWithItsLettersJoined)
{
    test::styleTestApp();
    QImage image(200, 40, QImage::Format_ARGB32);
    QPainter painter(&image);
    QFont spaced = painter.font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    // As the desk's face outside Arabic.
    spaced.setStyleStrategy(QFont::PreferNoShaping);
    painter.setFont(spaced);
    painter.setLayoutDirection(Qt::LeftToRight);
    const qreal spacing = painter.font().letterSpacing();
    ASSERT_GT(spacing, 1.0);
    const struct {
        QString text;
        bool arabic;
    } cases[] = {{QStringLiteral("العربية"), true}, {QStringLiteral("إغلاق ES"), true},
                 {QStringLiteral("Deutsch"), false}, {QStringLiteral("ES إغلاق"), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        int flags = Qt::AlignLeft | Qt::AlignVCenter;
        {
            const PaintedTextDirection direction(painter, c.text, &flags);
            EXPECT_EQ(painter.layoutDirection(), c.arabic ? Qt::RightToLeft : Qt::LeftToRight);
            EXPECT_EQ(painter.font().letterSpacing() == spacing, !c.arabic);
            EXPECT_EQ((painter.font().styleStrategy() & QFont::PreferNoShaping) != 0, !c.arabic) << "shaped";
            EXPECT_EQ((flags & Qt::AlignAbsolute) != 0, c.arabic) << "the box keeps its left alignment";
        }
        EXPECT_EQ(painter.layoutDirection(), Qt::LeftToRight);
        EXPECT_EQ(painter.font().letterSpacing(), spacing);
        EXPECT_NE(painter.font().styleStrategy() & QFont::PreferNoShaping, 0);
    }
}

// A signed figure after Arabic words is painted as one left-to-right run: its sign, its
// digits and its percent or unit side by side in reading order with no Arabic ink among them,
// in a right-to-left line and in a panel's left-to-right one alike. A Latin-led text and a
// figure glued to a word are painted as given.
TEST(ArabicLabelDirectionTest, ASignedFigureInAPaintedArabicLineKeepsItsSignAndPercentWithItsNumber)
{
    test::styleTestApp();
    const struct {
        QString text;
        QString sign, number, suffix;
    } cases[] = {{QStringLiteral("ارتفع +4.00%"), QStringLiteral("+"), QStringLiteral("4.00"), QStringLiteral("%")},
                 {QStringLiteral("هبط -5.01% اليوم"), QStringLiteral("-"), QStringLiteral("5.01"), QStringLiteral("%")},
                 {QStringLiteral("الفارق \u22121,250.5 نقطة"), QStringLiteral("\u2212"), QStringLiteral("1,250"),
                  QStringLiteral(".5")},
                 {QStringLiteral("الكمون 12ms · جيد"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("ms")}};
    const QColor inks[] = {Qt::red, Qt::green, Qt::blue};
    for (const Qt::LayoutDirection lineDirection : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text.toStdString() + (lineDirection == Qt::RightToLeft ? " rtl" : " ltr"));
            QImage image(420, 40, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            QFont font = painter.font();
            font.setPixelSize(18);
            painter.setFont(font);
            painter.setLayoutDirection(lineDirection);
            int flags = Qt::AlignLeft | Qt::AlignVCenter;
            const PaintedTextDirection direction(painter, c.text, &flags);
            // The sign, the number and its suffix each in an ink of their own, the rest black.
            const QString shown = direction.text();
            const qsizetype start = shown.indexOf(c.sign + c.number);
            ASSERT_GE(start, 0);
            QList<QTextLayout::FormatRange> parts;
            qsizetype from = start;
            for (int part = 0; part < 3; ++part) {
                const qsizetype length = (part == 0 ? c.sign : part == 1 ? c.number : c.suffix).size();
                QTextLayout::FormatRange range;
                range.start = int(from);
                range.length = int(length);
                range.format.setForeground(inks[part]);
                parts.append(range);
                from += length;
            }
            QTextLayout layout(shown, painter.font(), painter.device());
            QTextOption option;
            option.setTextDirection(painter.layoutDirection());
            layout.setTextOption(option);
            layout.setFormats(parts);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            line.setLineWidth(400);
            layout.endLayout();
            painter.setPen(Qt::black);
            layout.draw(&painter, QPointF(10, 8));
            painter.end();

            // Each ink's columns, read off the picture; 3 for "not Arabic ink".
            int first[4] = {INT_MAX, INT_MAX, INT_MAX, INT_MAX};
            int last[4] = {-1, -1, -1, -1};
            std::vector<bool> black(image.width(), false);
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    const int r = pixel.red(), g = pixel.green(), b = pixel.blue();
                    int ink = -1;
                    if (r - std::max(g, b) > 60)
                        ink = 0;
                    else if (g - std::max(r, b) > 60)
                        ink = 1;
                    else if (b - std::max(r, g) > 60)
                        ink = 2;
                    else if (std::max({r, g, b}) < 120)
                        black[x] = true;
                    if (ink >= 0) {
                        first[ink] = std::min(first[ink], x);
                        last[ink] = std::max(last[ink], x);
                    }
                }
            }
            for (int part = 0; part < 3; ++part)
                ASSERT_GE(last[part], 0) << "part " << part << " painted";
            EXPECT_LT(last[0], first[1]) << "the sign left of its number";
            EXPECT_LT(last[1], first[2]) << "the suffix right of its number";
            EXPECT_LE(first[1] - last[0], 6) << "the sign beside its number";
            EXPECT_LE(first[2] - last[1], 6) << "the suffix beside its number";
            for (int x = first[0]; x <= last[2]; ++x)
                EXPECT_FALSE(black[x]) << "Arabic ink inside the figure at x=" << x;
        }
    }
    for (const QString& kept : {QStringLiteral("ES +4.00%"), QStringLiteral("رمز A1B"), QStringLiteral("-5.01%")})
        EXPECT_EQ(isolatedFigures(kept), kept);
}

// A count over a count, a date and a range are one figure each: isolated part by part, the
// parts of "12/30" would be laid out right to left and read "30/12".
TEST(ArabicLabelDirectionTest, AFractionADateAndARangeAreIsolatedWhole)
{
    const QString open(QChar(0x2066));
    const QString close(QChar(0x2069));
    const struct {
        const char* text;
        const char* figure;
    } cases[] = {{"عرض 12/30 - ", "12/30"}, {"التاريخ 2023-01-05", "2023-01-05"}, {"النطاق 5-10%", "5-10%"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const QString figure = QString::fromUtf8(c.figure);
        QString expected = text;
        expected.replace(figure, open + figure + close);
        EXPECT_EQ(isolatedFigures(text), expected);
    }
}

} // namespace
} // namespace veltrane
