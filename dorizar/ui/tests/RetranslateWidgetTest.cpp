#include "ui/RetranslateWidget.h"

#include "ui/Translate.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace veltrane {
namespace {

void ensureApp()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "dorizar_ui_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's teardown after windows and fonts crashes at process exit.
    new QApplication(argc, argv);
}

// German in force, from a store of this test's own.
class RetranslateWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApp();
        ASSERT_TRUE(temp_.isValid());
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
        QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, temp_.filePath(QStringLiteral("config")));
        QSettings().setValue(QLatin1String(kLanguageSettingKey), QStringLiteral("de"));
        detail::resetTranslationStateForTesting();
    }

    void TearDown() override
    {
        QSettings().remove(QLatin1String(kLanguageSettingKey));
        detail::resetTranslationStateForTesting();
    }

    QTemporaryDir temp_;
};

TEST_F(RetranslateWidgetTest, EachKindOfTextFollowsTheLanguageInForce)
{
    struct Case {
        const char* name;
        std::function<QWidget*(const QString&)> make;
        std::function<QString(QWidget*)> read;
    };
    const std::vector<Case> cases = {
        {"label", [](const QString& t) { return new QLabel(t); },
         [](QWidget* w) { return static_cast<QLabel*>(w)->text(); }},
        {"button", [](const QString& t) { return new QPushButton(t); },
         [](QWidget* w) { return static_cast<QPushButton*>(w)->text(); }},
        {"line edit placeholder",
         [](const QString& t) {
             auto* edit = new QLineEdit;
             edit->setPlaceholderText(t);
             return edit;
         },
         [](QWidget* w) { return static_cast<QLineEdit*>(w)->placeholderText(); }},
        {"tab text",
         [](const QString& t) {
             auto* tabs = new QTabWidget;
             tabs->addTab(new QWidget, t);
             return tabs;
         },
         [](QWidget* w) { return static_cast<QTabWidget*>(w)->tabText(0); }},
        {"tab tooltip",
         [](const QString& t) {
             auto* tabs = new QTabWidget;
             tabs->addTab(new QWidget, QStringLiteral("x"));
             tabs->setTabToolTip(0, t);
             return tabs;
         },
         [](QWidget* w) { return static_cast<QTabWidget*>(w)->tabToolTip(0); }},
        {"widget tooltip",
         [](const QString& t) {
             auto* widget = new QWidget;
             widget->setToolTip(t);
             return widget;
         },
         [](QWidget* w) { return w->toolTip(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QWidget> english(c.make(QStringLiteral("Alpaca error")));
        const std::unique_ptr<QWidget> unknown(c.make(QStringLiteral("4512.25")));

        retranslateWidget(english.get());
        retranslateWidget(unknown.get());

        EXPECT_EQ(c.read(english.get()), QStringLiteral("Alpaca-Fehler"));
        EXPECT_EQ(c.read(unknown.get()), QStringLiteral("4512.25")) << "text no table knows stays";
    }
}

TEST_F(RetranslateWidgetTest, TextShownInAnotherLanguageIsMappedBackThroughEnglish)
{
    QLabel label(QStringLiteral("Alpaca-Fehler"));
    QSettings().setValue(QLatin1String(kLanguageSettingKey), QStringLiteral("en"));
    detail::resetTranslationStateForTesting();

    retranslateWidget(&label);
    retranslateWidget(nullptr);

    EXPECT_EQ(label.text(), QStringLiteral("Alpaca error"));
}

} // namespace
} // namespace veltrane
