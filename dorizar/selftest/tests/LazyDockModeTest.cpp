#include "selftest/LazyDockMode.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace veltrane {
namespace {

// Rewritten whole after every phase: a later, shorter log never leaves an earlier tail.
TEST(LazyDockDiagTest, EachWriteReplacesTheWholeFileAndAMissingFolderIsReported)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("lazydock_diag.txt");
    ASSERT_TRUE(writeLazydockDiag({"lazydock: phase=construct", "lazydock: phase=launched", "x"}, path));
    ASSERT_TRUE(writeLazydockDiag({"lazydock: phase=construct"}, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "lazydock: phase=construct");
    EXPECT_FALSE(writeLazydockDiag({"x"}, folder.filePath("no/such/folder/diag.txt")));
}

} // namespace
} // namespace veltrane
