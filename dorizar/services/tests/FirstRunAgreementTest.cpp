/*
 * Clicks through the first-run agreement dialog, then checks what the caller gets back and what
 * the settings file holds, and compares the HTML made from legal text. Dialog tests go through
 * runAgreement, which lets a driver pass the open dialog to a step; that step has to end the
 * dialog, and the returned flags tell what happened. Stored values are read back only after the
 * background settings writer is done. Screenshot mode needs no driver, as it renders to an image
 * file and returns. The legal text tests show no dialog and mostly compare complete HTML strings.
 */
#include "WidgetTestSupport.h"
#include "services/FirstRunAgreement.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include "services/SettingsBehind.h"

#include <QSettings>
#include <QTest>
#include <QTimer>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// Used as a translator that leaves a visible mark: a text in guillemets went through translation,
// a text without them did not.
QString bracketed(const QString& text)
{
    return QStringLiteral("«") + text + QStringLiteral("»");
}

// The result of one run. accepted is what showFirstRunAgreement returned, and dialogShown tells an
// agreement given in the dialog from one that was already stored.
struct AgreementRun {
    bool accepted = false;
    bool dialogShown = false;
    bool leftOpen = false; // the step under test did not end the dialog
};

class FirstRunAgreementTest : public testing_support::IsolatedWidgetTest {
protected:
    // Runs the agreement and, once its dialog is up, hands the dialog to `step`.
    static AgreementRun runAgreement(const std::function<void(QDialog&)>& step,
                                     AgreementTranslator translator = nullptr)
    {
        AgreementRun run;
        testing_support::ModalDriver driver;
        // The show call blocks while the dialog is up, so the driver runs the step in the
        // meantime. The flags are copied only once drive has returned.
        driver.drive([&] { run.accepted = showFirstRunAgreement(translator); }, step);
        run.dialogShown = driver.dialogShown;
        run.leftOpen = driver.leftOpen;
        return run;
    }

    // Finds the agreement box by its empty object name, as the opt-in box is called "optBox".
    // Naming the agreement box, or adding another unnamed checkbox ahead of it, would break this
    // lookup. Gives null if no such box exists.
    static QCheckBox* agreementBox(QDialog& dialog)
    {
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
            if (box->objectName().isEmpty())
                return box;
        return nullptr;
    }

    // findChild matches type and name together, so a widget with the right name but another type
    // also gives null.
    template <typename T>
    static T* named(QDialog& dialog, const char* name)
    {
        return dialog.findChild<T*>(QLatin1String(name));
    }

    static void clickBox(QCheckBox* box)
    {
        ASSERT_NE(box, nullptr);
        // Clicks 8 pixels from the left edge, on the tick area. The default position is the
        // widget's centre, which in a wide box can lie beyond the end of the text, where a
        // checkbox does not react.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }

    static void clickButton(QDialog& dialog, const char* name)
    {
        auto* button = named<QPushButton>(dialog, name);
        // A failed ASSERT leaves only this helper. The calling step carries on, so a dialog that
        // was not ended shows up as leftOpen.
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The file as the next launch reads it, once what the dialog handed to the settings writer landed.
    static QVariant stored(const char* key)
    {
        waitForSettingsBehind();
        return testing_support::TestSettings().value(QLatin1String(key));
    }
    // Writes past the dialog's own writer to put the file into the state an earlier launch would
    // have left.
    static void store(const char* key, const QVariant& value) { testing_support::TestSettings().setValue(QLatin1String(key), value); }
};

// The current agreement version is 5. A stored 6 counts as accepted too, so going back to an older
// build does not ask again. Skipping the dialog must not write a crash upload choice either.
TEST_F(FirstRunAgreementTest, AcceptedCurrentOrLaterVersionSkipsTheDialog)
{
    for (const int version : {5, 6}) {
        SCOPED_TRACE(version);
        store(kAcceptedAgreementKey, version);

        // The step is only a way out: if the dialog did appear, reject() would close it and the
        // checks below would report it.
        const AgreementRun run = runAgreement([](QDialog& dialog) { dialog.reject(); });

        EXPECT_TRUE(run.accepted);
        EXPECT_FALSE(run.dialogShown);
        EXPECT_FALSE(stored(kCrashUploadEnabledKey).isValid());
    }
}

// A stored 4 is older than 5 and "abc" does not convert to a number, so both rows must show the
// dialog just as a first launch does.
TEST_F(FirstRunAgreementTest, AgreeingStoresTheVersionAndTheCrashOptIn)
{
    struct Case {
        const char* name;
        QVariant storedVersion; // invalid: no stored value
        bool optIn;
    };
    const Case cases[] = {
        {"first launch, opted in", QVariant(), true},
        {"first launch, not opted in", QVariant(), false},
        {"older agreement", 4, false},
        {"stored value not a number", QStringLiteral("abc"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one settings store, and the version 5 written by one row would make the
        // next skip the dialog.
        testing_support::TestSettings().clear();
        if (c.storedVersion.isValid())
            store(kAcceptedAgreementKey, c.storedVersion);
        // An earlier choice does not pre-tick the opt-in box, and is overwritten.
        store(kCrashUploadEnabledKey, true);

        const AgreementRun run = runAgreement([&](QDialog& dialog) {
            auto* optBox = named<QCheckBox>(dialog, "optBox");
            ASSERT_NE(optBox, nullptr);
            EXPECT_FALSE(optBox->isChecked());
            clickBox(agreementBox(dialog));
            if (c.optIn)
                clickBox(optBox);
            clickButton(dialog, "agreeBtn");
        });

        EXPECT_TRUE(run.dialogShown);
        EXPECT_FALSE(run.leftOpen);
        EXPECT_TRUE(run.accepted);
        EXPECT_EQ(stored(kAcceptedAgreementKey).toInt(), 5);
        // In the rows without the opt-in, the true stored beforehand has to become false. This
        // shows that agreeing writes the choice in both directions and not only when the box is
        // ticked.
        EXPECT_EQ(stored(kCrashUploadEnabledKey).toBool(), c.optIn);
    }
}

// Follows the agree button and the hint through unticked, ticked and unticked again. The two are
// always opposite: the hint shows exactly while the button is disabled.
TEST_F(FirstRunAgreementTest, AgreeIsUsableOnlyWhileTheAgreementBoxIsTicked)
{
    const AgreementRun run = runAgreement([](QDialog& dialog) {
        auto* agree = named<QPushButton>(dialog, "agreeBtn");
        auto* hint = named<QLabel>(dialog, "hint");
        ASSERT_NE(agree, nullptr);
        ASSERT_NE(hint, nullptr);
        EXPECT_FALSE(agree->isEnabled());
        EXPECT_FALSE(hint->isHidden());
        // A click on the disabled button must have no effect, so the dialog is still open for the
        // steps that follow.
        QTest::mouseClick(agree, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());

        clickBox(agreementBox(dialog));
        EXPECT_TRUE(agree->isEnabled());
        EXPECT_TRUE(hint->isHidden());

        clickBox(agreementBox(dialog));
        EXPECT_FALSE(agree->isEnabled());
        EXPECT_FALSE(hint->isHidden());
        dialog.reject();
    });

    EXPECT_TRUE(run.dialogShown);
    EXPECT_FALSE(run.accepted);
}

// Both boxes are ticked before leaving, so the test shows that ticks alone store nothing. The
// older version 4 stays in place and the crash upload key is never created.
TEST_F(FirstRunAgreementTest, EveryWayOfLeavingWithoutAgreeingDeclinesAndStoresNothing)
{
    const std::pair<const char*, std::function<void(QDialog&)>> cases[] = {
        {"decline button", [](QDialog& dialog) { clickButton(dialog, "declineBtn"); }},
        {"escape key", [](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
        {"window closed", [](QDialog& dialog) { dialog.close(); }},
    };
    for (const auto& [name, leave] : cases) {
        SCOPED_TRACE(name);
        store(kAcceptedAgreementKey, 4);

        const AgreementRun run = runAgreement([&](QDialog& dialog) {
            clickBox(agreementBox(dialog));
            clickBox(named<QCheckBox>(dialog, "optBox"));
            leave(dialog);
        });

        EXPECT_TRUE(run.dialogShown);
        EXPECT_FALSE(run.leftOpen);
        EXPECT_FALSE(run.accepted);
        EXPECT_EQ(stored(kAcceptedAgreementKey).toInt(), 4);
        EXPECT_FALSE(stored(kCrashUploadEnabledKey).isValid());
    }
}

TEST_F(FirstRunAgreementTest, TranslatorReachesTheMarkedTextsOnly)
{
    runAgreement(
        [](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("«Welcome to Veltrane Dorizar»"));
            // A button draws "&&" as a single ampersand, because a single one would mark a
            // keyboard shortcut. The translator receives the text with both.
            EXPECT_EQ(named<QPushButton>(dialog, "agreeBtn")->text(), QStringLiteral("«Agree && Continue»"));
            EXPECT_EQ(named<QPushButton>(dialog, "declineBtn")->text(), QStringLiteral("«Decline && Quit»"));
            EXPECT_EQ(named<QLabel>(dialog, "docTitle")->text(),
                      QStringLiteral("«License Agreement & Risk Disclosure»"));
            EXPECT_TRUE(named<QCheckBox>(dialog, "optBox")->toolTip().startsWith(QStringLiteral("«What a crash")));
            EXPECT_EQ(named<QLabel>(dialog, "brandVer")->text(), QStringLiteral("EULA v5"));
            EXPECT_FALSE(named<QLabel>(dialog, "footer")->text().contains(QStringLiteral("«")));
            EXPECT_FALSE(named<QLabel>(dialog, "brandTitle")->text().contains(QStringLiteral("«")));
            dialog.reject();
        },
        &bracketed);
}

// The action row's texts as the German, French and Arabic tables give them.
struct ActionRowTexts {
    const char* language;
    const char* hint;
    const char* decline;
    const char* agree;
};
// The Arabic row adds right-to-left text, while German and French have hints and button texts that
// compete for the same row width.
constexpr ActionRowTexts kActionRows[] = {
    {"de", "Setzen Sie oben das Häkchen bei „Ich stimme zu“, um fortzufahren.", "Ablehnen && beenden",
     "Zustimmen && fortfahren"},
    {"fr", "Cochez « J’accepte » ci-dessus pour continuer.", "Refuser && quitter", "Accepter && continuer"},
    {"ar", "حدد «أوافق» أعلاه للمتابعة.", "رفض && خروج", "موافقة && متابعة"},
};
// The translator is a plain function that receives only the text, so the row under test reaches it
// through this pointer. It must be set before the dialog is built with inActionRowLanguage, which
// dereferences it without a check.
const ActionRowTexts* gActionRow = nullptr;

// Matches the English source texts exactly and returns any other text unchanged. If one of these
// three is reworded in the dialog, it has to be reworded here too, or the fit is measured on the
// English text.
QString inActionRowLanguage(const QString& text)
{
    if (text == QString::fromUtf8("Check “I agree” above to continue."))
        return QString::fromUtf8(gActionRow->hint);
    if (text == QLatin1String("Decline && Quit"))
        return QString::fromUtf8(gActionRow->decline);
    if (text == QLatin1String("Agree && Continue"))
        return QString::fromUtf8(gActionRow->agree);
    return text;
}

// At the dialog's narrowest, the hint beside the two buttons shows every word of it in each
// language: the text laid out in the label's width fits the label.
TEST_F(FirstRunAgreementTest, TheHintFitsBesideTheButtonsInEachLanguage)
{
    for (const ActionRowTexts& row : kActionRows) {
        SCOPED_TRACE(row.language);
        gActionRow = &row;
        runAgreement(
            [](QDialog& dialog) {
                // Shrinks the dialog to its tightest size and activates the layout at once.
                // Otherwise the geometry read below could still belong to the earlier size.
                dialog.resize(dialog.minimumSize());
                dialog.layout()->activate();
                auto* hint = named<QLabel>(dialog, "hint");
                ASSERT_NE(hint, nullptr);
                const QRect room = hint->contentsRect();
                // Laid out as the label lays it out: on one line unless it wraps.
                const int wrap = hint->wordWrap() ? int(Qt::TextWordWrap) : 0;
                // The 10000 pixels of height leave wrapped text free to grow, so the result is the
                // height the text really needs at the label's width.
                const QRect needed = QFontMetrics(hint->font()).boundingRect(
                    QRect(0, 0, room.width(), 10000), wrap | int(hint->alignment()), hint->text());
                // With wrapping on, the width can still be exceeded by a single word wider than
                // the label; without it, by the whole line.
                EXPECT_LE(needed.width(), room.width()) << hint->text().toStdString();
                EXPECT_LE(needed.height(), room.height()) << hint->text().toStdString();
                for (const char* name : {"declineBtn", "agreeBtn"}) {
                    auto* button = named<QPushButton>(dialog, name);
                    // Measures the text as drawn: "Refuser && quitter" takes the width of "Refuser
                    // & quitter".
                    EXPECT_GE(button->width(), QFontMetrics(button->font()).horizontalAdvance(button->text().replace(
                                                   QStringLiteral("&&"), QStringLiteral("&"))))
                        << name;
                    EXPECT_GE(button->geometry().left(), hint->geometry().right()) << name << " lies over the hint";
                }
                dialog.reject();
            },
            &inActionRowLanguage);
    }
    // The translator must not be used outside this loop, and the rows' pointer is cleared to
    // match.
    gActionRow = nullptr;
}

// Naming an image file in the environment makes the function render the dialog there and return
// false, which must not be mistaken for a stored answer: neither settings key may exist
// afterwards.
TEST_F(FirstRunAgreementTest, ScreenshotModeRendersWithoutStoringAndOnlyOneTicksTheBox)
{
    const QString shot = temp_.filePath(QStringLiteral("eula.png"));
    const ScopedEnv shotEnv(kAgreementShotEnvVar, shot.toStdString());
    // No dialog is driven here: the screenshot run shows the dialog only to grab it.
    const auto render = [&](std::optional<std::string> checked) {
        const ScopedEnv checkedEnv(kAgreementShotCheckedEnvVar, checked);
        // Removes the previous picture, so a render that writes nothing yields a null image and
        // not the one from the call before.
        QFile::remove(shot);
        EXPECT_FALSE(showFirstRunAgreement());
        return QImage(shot);
    };

    const QImage unchecked = render(std::nullopt);
    // Checked first because two null images compare equal, and the equality checks below would
    // then pass without any picture.
    ASSERT_FALSE(unchecked.isNull());
    EXPECT_EQ(unchecked.size(), QSize(760, 680));
    // Only the exact value "1" ticks the box and changes the pixels; "true" and "yes" give the
    // same picture as an unset variable.
    EXPECT_NE(render("1"), unchecked);
    EXPECT_EQ(render("true"), unchecked);
    EXPECT_EQ(render("yes"), unchecked);
    EXPECT_FALSE(stored(kAcceptedAgreementKey).isValid());
    EXPECT_FALSE(stored(kCrashUploadEnabledKey).isValid());
}

// A title paragraph, then `body`.
QString legalHtml(const QString& body)
{
    // The first paragraph is always styled as the title. Putting one in front lets the body reach
    // the rules for ordinary paragraphs.
    return renderLegalTextHtmlFrom(QStringLiteral("Title\n\n") + body);
}

QString expectedHtml(const QString& bodyHtml)
{
    return QStringLiteral("<div style='color:#c3c9d2;'><p style='color:#eaf0f6;font-size:13px;font-weight:700;"
                          "letter-spacing:0.4px;margin:0 0 2px 0;'>Title</p>")
        + bodyHtml + QStringLiteral("</div>");
}

QString plain(const QString& text)
{
    return QStringLiteral("<p style='margin:0 0 10px 0;'>%1</p>").arg(text);
}

TEST(LegalTextHtmlTest, ParagraphsAreStyledByTheFirstRuleThatFits)
{
    const auto heading = [](const char* head, const char* rest) {
        // The two-argument arg() fills both places in one pass. With chained calls, a "%2" inside
        // the heading or the text would itself be replaced, and the row with placeholders would
        // expect the wrong HTML.
        return QStringLiteral("<p style='margin:0 0 10px 0;'><span style='color:#ff8a4d;font-weight:700;'>%1</span>"
                              "%2</p>")
            .arg(QLatin1String(head), QLatin1String(rest));
    };
    struct Case {
        const char* name;
        QString body;
        QString html;
    };
    // The "web domain" row also has the form of a numbered capital heading, yet it gets the small
    // grey style, so the domain rule comes before the heading rule. A heading runs up to the full
    // stop after the capitals, and the blank behind it stays with the rest. Lines holding only
    // blanks or tabs separate paragraphs like empty ones.
    const Case cases[] = {
        {"numbered capital heading", QStringLiteral("7. DATA AND RECORDS. Kept locally."),
         heading("7. DATA AND RECORDS.", " Kept locally.")},
        {"heading with hyphen and slash", QStringLiteral("5. THIRD-PARTY DATA/FEEDS. Late."),
         heading("5. THIRD-PARTY DATA/FEEDS.", " Late.")},
        {"mixed-case heading", QStringLiteral("7. Data and Records. Kept."),
         plain(QStringLiteral("7. Data and Records. Kept."))},
        {"sub-number heading", QStringLiteral("7.2 DATA AND RECORDS. Kept."),
         plain(QStringLiteral("7.2 DATA AND RECORDS. Kept."))},
        {"copyright", QStringLiteral("Copyright 2026 Veltrane Zorevav."),
         QStringLiteral("<p style='color:#6b7280;font-size:11px;margin:0 0 13px 0;'>Copyright 2026 Veltrane "
                        "Zorevav.</p>")},
        {"copyright in lower case", QStringLiteral("copyright 2026"), plain(QStringLiteral("copyright 2026"))},
        {"web domain", QStringLiteral("1. CONTACT. See veltrane.invalid/legal"),
         QStringLiteral("<p style='color:#8b93a0;font-size:11px;margin-top:15px;'>1. CONTACT. See "
                        "veltrane.invalid/legal</p>")},
        {"markup is escaped", QStringLiteral("Fees <b>&</b> \"costs\""),
         plain(QStringLiteral("Fees &lt;b&gt;&amp;&lt;/b&gt; &quot;costs&quot;"))},
        {"placeholders stay as written", QStringLiteral("2. TERMS. %1 and %2"), heading("2. TERMS.", " %1 and %2")},
        {"lines join with single blanks", QStringLiteral("  one \r\n two\nthree  "),
         plain(QStringLiteral("one two three"))},
        {"runs of empty lines make no paragraph", QStringLiteral("a\n\n \n\t\n\nb\n\n"),
         plain(QStringLiteral("a")) + plain(QStringLiteral("b"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(legalHtml(c.body), expectedHtml(c.html));
    }
}

TEST(LegalTextHtmlTest, FirstParagraphIsTheTitleWhateverItSays)
{
    EXPECT_EQ(renderLegalTextHtmlFrom(QStringLiteral("\n\nCopyright first\nline\n")),
              QStringLiteral("<div style='color:#c3c9d2;'><p style='color:#eaf0f6;font-size:13px;font-weight:700;"
                             "letter-spacing:0.4px;margin:0 0 2px 0;'>Copyright first line</p></div>"));
    EXPECT_EQ(renderLegalTextHtmlFrom(QStringLiteral(" \n\n")), QStringLiteral("<div style='color:#c3c9d2;'></div>"));
}

TEST(LegalTextHtmlTest, CompiledInAgreementIsRendered)
{
    const QString html = renderLegalTextHtml();

    EXPECT_TRUE(html.startsWith(QStringLiteral("<div style='color:#c3c9d2;'><p style='color:#eaf0f6;")));
    EXPECT_TRUE(html.contains(
        QStringLiteral("<span style='color:#ff8a4d;font-weight:700;'>7. DATA AND RECORDS.</span>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<p style='color:#6b7280;font-size:11px;margin:0 0 13px 0;'>Copyright")));
}

TEST(LegalTextHtmlTest, TickedBoxesHaveTheirCheckMarkImage)
{
    renderLegalTextHtml(); // loads the agreement's resources
    const QImage check(QStringLiteral(":/ui/check.png"));

    ASSERT_FALSE(check.isNull());
    EXPECT_TRUE(check.hasAlphaChannel());
    // Samples two points only: (6, 11) on the stroke must be fully opaque, and the corner (0, 0)
    // fully transparent so that the box's own fill shows around the mark.
    EXPECT_EQ(check.pixelColor(6, 11).alpha(), 255) << "the stroke is opaque at its corner";
    EXPECT_EQ(check.pixelColor(0, 0).alpha(), 0) << "around it is clear";
}

} // namespace
} // namespace veltrane
