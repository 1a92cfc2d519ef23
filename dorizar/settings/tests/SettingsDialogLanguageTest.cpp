// Preferences opened in another language: texts the dialog joins from translated parts
// (the sound mixers' tooltips, the wake-word box, the theme editor's numbered rows, the
// status lines) come in that language, and no lookup of a whole joined text is a miss.
#include "settings/SettingsDialog.h"

#include "services/DiscordPresence.h"
#include "ui/Translate.h"

#include "IsolatedHomeFixture.h"
#include "LogTestSupport.h"
#include "SettingsTestApp.h"
#include "SettingsTestServices.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QKeySequenceEdit>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class SettingsDialogLanguageTest : public testing_support::IsolatedHomeFixture {
protected:
    SettingsDialogLanguageTest() { testing_support::settingsTestApp(); }
};

QString missesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QStringList texts(const QList<QLabel*>& labels)
{
    QStringList out;
    for (const QLabel* label : labels)
        out << label->text();
    return out;
}

TEST_F(SettingsDialogLanguageTest, PreferencesInGermanShowTheirJoinedTextsInGermanWithoutAMiss)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString missFile = folder.filePath(QStringLiteral("misses.txt"));
    const testing_support::ScopedEnv id(DiscordPresence::kAppIdEnv, std::nullopt);
    const testing_support::ScopedEnv misses(kMissFileEnvVar, missFile.toStdString());
    const testing_support::ScopedSettingsServices services;
    setLanguage(QStringLiteral("de"));
    detail::resetTranslationStateForTesting();
    QStringList tips;
    QStringList labels;
    QString wakeWord;
    QString prompt;
    {
        const SettingsDialog dialog;
        for (const QSlider* slider : dialog.findChildren<QSlider*>())
            tips << slider->toolTip();
        labels = texts(dialog.findChildren<QLabel*>());
        for (const QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
            if (box->text().contains(QStringLiteral("Hey Veltrane")))
                wakeWord = box->text();
        }
        if (const auto* keys = dialog.findChild<QKeySequenceEdit*>())
            prompt = keys->findChild<QLineEdit*>()->placeholderText();
    }
    setLanguage(QStringLiteral("en"));
    detail::resetTranslationStateForTesting();
    EXPECT_TRUE(tips.contains(QStringLiteral("Lautstärke Alarme (× Master)"))) << tips.join(u'|').toStdString();
    EXPECT_TRUE(wakeWord.startsWith(QStringLiteral("Auf \"Hey Veltrane\" hören"))) << wakeWord.toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("Klimax-Stufe 1"))) << "the theme editor's numbered rows";
    EXPECT_TRUE(labels.contains(QStringLiteral("Aus. Nichts lauscht."))) << "the local feed's status";
    EXPECT_EQ(prompt, QStringLiteral("Tastenkürzel drücken"));
    // The product's name and a sample address read the same in every language; anything
    // else recorded is a text no table knows.
    const QStringList keptAsIs{QStringLiteral("Veltrane"), QStringLiteral("http://127.0.0.1:9000/veltrane")};
    for (const QString& missed : missesOf(missFile).split(u'\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(keptAsIs.contains(missed)) << missed.toStdString();
}

} // namespace
} // namespace veltrane
