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
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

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

} // namespace
} // namespace veltrane
