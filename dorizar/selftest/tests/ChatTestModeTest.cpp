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

} // namespace
} // namespace veltrane
