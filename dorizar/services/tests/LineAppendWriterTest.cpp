/*
 * Checks that LineAppendWriter brings queued lines into the files they name, in the order they
 * were appended. Each test holds the writer so that a queue builds up, lets it go by destroying it
 * or by a release and a flush, and then reads the files back.
 */
#include "services/LineAppendWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace veltrane {
namespace {

QByteArray appendedFileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

TEST(LineAppendWriterTest, TheDestructorWritesWhatIsStillQueued)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString path = temp.filePath(QStringLiteral("lines.jsonl"));
    auto writer = std::make_unique<LineAppendWriter>("test-appender");
    writer->holdForTests(true);
    writer->append(path, "one\n");
    writer->append(path, "two\n");
    ASSERT_FALSE(QFileInfo::exists(path)) << "held, the writer wrote nothing yet";
    // The hold is still on at this point, so the destructor has to write both lines in spite of
    // it.
    writer.reset();
    EXPECT_EQ(appendedFileText(path), QByteArray("one\ntwo\n"));
}

TEST(LineAppendWriterTest, ALineItsFileRefusesIsDroppedAndTheOthersKeepTheirOrder)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString first = temp.filePath(QStringLiteral("first.jsonl"));
    const QString second = temp.filePath(QStringLiteral("second.jsonl"));
    const QString refused = temp.filePath(QStringLiteral("no/such/folder/x.jsonl"));
    LineAppendWriter writer("test-appender");
    // One burst that goes back and forth between the files.
    const std::pair<QString, const char*> burst[] = {
        {first, "a1\n"}, {first, "a2\n"}, {refused, "lost\n"}, {second, "b1\n"}, {first, "a3\n"}};
    writer.holdForTests(true);
    for (const auto& [path, line] : burst)
        writer.append(path, line);
    writer.holdForTests(false);
    writer.flush();
    EXPECT_EQ(appendedFileText(first), QByteArray("a1\na2\na3\n"));
    EXPECT_EQ(appendedFileText(second), QByteArray("b1\n"));
    EXPECT_FALSE(QFileInfo::exists(refused));
    // Five lines were appended and one was refused, so 4 are counted; the later a4 makes it 5.
    EXPECT_EQ(writer.linesWritten(), 4);

    writer.append(first, "a4\n");
    writer.flush();
    EXPECT_EQ(appendedFileText(first), QByteArray("a1\na2\na3\na4\n")) << "a later line appends, never replaces";
    EXPECT_EQ(writer.linesWritten(), 5);
}

} // namespace
} // namespace veltrane
