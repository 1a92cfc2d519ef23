// The audio page: the sound folder is stored on OK and auditioned by each cue's preview
// button, and a cancelled dialog takes a previewed folder back.
#include "settings/SettingsDialog.h"

#include "audio/SoundEngine.h"

#include "IsolatedHomeFixture.h"
#include "SettingsTestApp.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class SettingsDialogSoundTest : public testing_support::IsolatedHomeFixture {
protected:
    SettingsDialogSoundTest() { testing_support::settingsTestApp(); }

    static QString storedFolder() { return QSettings().value(QStringLiteral("audio/folder")).toString(); }
    static QPushButton* previewButtonOf(QTableWidget* table, const char* label)
    {
        for (int r = 0; r < table->rowCount(); ++r) {
            if (table->item(r, 0)->text() == QLatin1String(label))
                return qobject_cast<QPushButton*>(table->cellWidget(r, 1));
        }
        return nullptr;
    }

    QTemporaryDir folder;
};

TEST_F(SettingsDialogSoundTest, PreviewAuditionsTheShownFolderAndCancelTakesItBack)
{
    ASSERT_TRUE(folder.isValid());
    QFile cue(folder.filePath(QStringLiteral("order_fill.wav")));
    ASSERT_TRUE(cue.open(QIODevice::WriteOnly));
    cue.write(QByteArray(64, '\0'));
    cue.close();
    SoundEngine& sound = SoundEngine::instance();
    sound.reloadSettings();

    SettingsDialog dialog;
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("soundFolder"));
    auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("soundTable"));
    ASSERT_TRUE(edit && table);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(table->rowCount(), 44) << "every wired cue, none of the six unwired ones";
    EXPECT_EQ(previewButtonOf(table, "Size leaving (DOM)"), nullptr);
    QPushButton* fillPreview = previewButtonOf(table, "Order filled");
    ASSERT_NE(fillPreview, nullptr);

    edit->setText(folder.path());
    fillPreview->click();
    EXPECT_EQ(storedFolder(), folder.path());
    SoundSource source = SoundSource::Silent;
    EXPECT_EQ(sound.cuePathFor(SoundEvent::order_fill, &source), folder.filePath(QStringLiteral("order_fill.wav")));
    EXPECT_EQ(source, SoundSource::SoundFolder);

    dialog.reject();
    EXPECT_FALSE(QSettings().contains(QStringLiteral("audio/folder")));
    EXPECT_NE(sound.cuePathFor(SoundEvent::order_fill, &source), folder.filePath(QStringLiteral("order_fill.wav")));
}

TEST_F(SettingsDialogSoundTest, OkStoresTheFolderAndClearEmptiesIt)
{
    QSettings().setValue(QStringLiteral("audio/folder"), QStringLiteral("/tmp/old-sounds"));
    SettingsDialog dialog;
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("soundFolder"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("/tmp/old-sounds"));
    QPushButton* clear = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == QLatin1String("Clear"))
            clear = button;
    }
    ASSERT_NE(clear, nullptr);
    clear->click();
    EXPECT_EQ(storedFolder(), QStringLiteral("/tmp/old-sounds")) << "nothing is stored before OK";
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(storedFolder(), QString());
}

} // namespace
} // namespace veltrane
