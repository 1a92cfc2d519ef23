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

// The phrases the exemption file keeps as they stand in `language`: a phrase alone in every
// language, "codes<TAB>phrase" in those it names.
QStringList exemptIn(const QString& language)
{
    QFile file(QStringLiteral(VELTRANE_PHRASE_LISTS_DIR "/phrases-exempt.txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList exempt;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        if (tab < 0)
            exempt << line;
        else if (line.left(tab).split(u',').contains(language))
            exempt << line.mid(tab + 1);
    }
    return exempt;
}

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
    // The product's name, a sample address and what the exemption file keeps as it stands
    // in German read as they are; anything else recorded is a text no table knows.
    const QStringList keptAsIs = QStringList{QStringLiteral("Veltrane"), QStringLiteral("http://127.0.0.1:9000/veltrane")}
                                 + exemptIn(QStringLiteral("de"));
    for (const QString& missed : missesOf(missFile).split(u'\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(keptAsIs.contains(missed)) << missed.toStdString();
}

// The mixers' sliders set how loud a sound is, never a traded volume.
TEST_F(SettingsDialogLanguageTest, TheMixersSpeakOfLoudnessNotOfTradedVolume)
{
    const struct {
        const char* language;
        const char* loudness;
        const char* traded;
    } cases[] = {{"ja", "音量", "出来高"}, {"zh", "音量", "成交量"}, {"ko", "음량", "거래량"}, {"ar", "مستوى صوت", "حجم"}};
    for (const auto& c : cases) {
        setLanguage(QString::fromLatin1(c.language));
        QStringList tips;
        {
            const SettingsDialog dialog;
            for (const QSlider* slider : dialog.findChildren<QSlider*>()) {
                if (!slider->toolTip().isEmpty())
                    tips << slider->toolTip();
            }
        }
        setLanguage(QStringLiteral("en"));
        const QString alerts = tips.filter(QStringLiteral("×")).value(0);
        EXPECT_TRUE(alerts.contains(QString::fromUtf8(c.loudness))) << c.language << ": " << alerts.toStdString();
        EXPECT_FALSE(alerts.contains(QString::fromUtf8(c.traded))) << c.language << ": " << alerts.toStdString();
    }
}

} // namespace
} // namespace veltrane
