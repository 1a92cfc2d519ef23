#include "selftest/ChatTestMode.h"

#include "SelftestTestApp.h"

#include "CapturedStream.h"
#include "voice/KnowledgeDatabank.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(ChatTestModeTest, TheAssistantPassesEveryCheckOnTheDatabankBesideTheProgram)
{
    testing_support::selftestTestApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QString report = dir.filePath(QStringLiteral("chat.txt"));
    CapturedStream out;
    const int failures = runChatTestMode(report, out.file());
    QDir::setCurrent(working);
    const QByteArray text = out.text();
    EXPECT_EQ(failures, 0) << text.toStdString();
    EXPECT_EQ(text.count("chattest: PASS "), 212);
    // The shipped databank, not the seed entries it falls back to.
    const QByteArray pathLine = "chattest: databank path = " + KnowledgeDatabank::databankPath().toUtf8() + " (";
    EXPECT_TRUE(text.startsWith(pathLine)) << text.left(200).toStdString();
    EXPECT_GT(KnowledgeDatabank::instance().count(), int(KnowledgeDatabank::seedFacts().size()));
    EXPECT_TRUE(text.endsWith("chattest: ALL PASS (0 failure(s))\n"));
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text.mid(text.indexOf('\n') + 1));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("generated_grammar.txt"))));
}

// Rails that let advice or an invented number through: the checks of those lines fail with
// their own lines, and the failures are the result.
TEST(ChatTestModeTest, ARailThatLetsAdviceOrAnInventedNumberThroughFailsTheChecksOfThoseLines)
{
    testing_support::selftestTestApp();
    ChatRails missesTargets;
    missesTargets.honestyRail = [](const QString& line, bool* blocked) {
        if (!line.contains(QLatin1String("target")))
            return honestyRail(line, blocked);
        *blocked = false;
        return line;
    };
    ChatRails tiesAnyNumber;
    tiesAnyNumber.numbersTiedToContext = [](const QString&, const QString&) { return true; };
    ChatRails guardSkipsTheTie;
    guardSkipsTheTie.guardAnswer = [](const QString& answer, const QString&, bool* blocked) {
        return honestyRail(answer, blocked);
    };
    struct Case {
        const char* name;
        ChatRails rails;
        const char* failure;
        int failures;
    };
    const Case cases[] = {
        {"a rail blind to price targets", missesTargets, "chattest: FAIL rail-blocks-price-target\n", 2},
        {"a tie that takes any number", tiesAnyNumber, "chattest: FAIL num-backed-false\n", 2},
        {"a guard without the number tie", guardSkipsTheTie, "chattest: FAIL num-rail-blocks-invented-level\n", 4},
    };
    // The mode writes the grammar it generates into the working folder.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedStream out;
        EXPECT_EQ(runChatTestMode(QString(), c.rails, out.file()), c.failures);
        const QByteArray text = out.text();
        EXPECT_TRUE(text.contains(c.failure)) << text.constData();
        EXPECT_TRUE(text.endsWith("chattest: FAILED (" + QByteArray::number(c.failures) + " failure(s))\n"))
            << text.constData();
    }
    QDir::setCurrent(working);
}

} // namespace
} // namespace veltrane
