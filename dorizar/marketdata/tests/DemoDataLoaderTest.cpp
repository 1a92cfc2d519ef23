/*
 * Fills a folder with usable and unusable files and checks which of them the loader puts into the
 * shared snapshot store.
 */
#include "ChartTestSupport.h"

#include "marketdata/DemoDataLoader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A fatal assertion returns from this helper alone, so the calling test would go on without
    // the file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(DemoDataLoaderTest, LoadsAcceptedJsonFilesAsVolumeHistories)
{
    test::chartTestEnvironment();
    SnapshotStore& store = SnapshotStore::instance();
    // The store is shared by the whole process, so histories from other tests would upset the
    // count below.
    store.clear();
    QTemporaryDir folder;
    const QByteArray body = test::chartBody(test::BarSpec{.count = 4});
    writeFile(folder.filePath("es.today.json"), body);
    writeFile(folder.filePath("NQ.json"), body);
    writeFile(folder.filePath("empty.json"), {});
    writeFile(folder.filePath("bad.json"), "{\"ohlc\":[]}");
    writeFile(folder.filePath("ym.txt"), body);
    QDir(folder.path()).mkdir("dir.json");

    DemoDataLoader loader;
    // The symbol is the file name up to its first dot, upper-cased: es.today.json becomes ES. The
    // empty file, the one without bars, the .txt file and the folder dir.json do not count.
    EXPECT_EQ(loader.loadSnapshotFiles(folder.path()), 2);
    EXPECT_EQ(store.historyJson("ES", "tpo"), body);
    EXPECT_EQ(store.historyJson("NQ", "tpo"), body);
    EXPECT_EQ(store.historyCount(), 2);
    EXPECT_EQ(loader.loadSnapshotFiles(folder.filePath("missing")), 0);
    EXPECT_TRUE(demoSnapshotFolder().endsWith("/snapshots"));
    EXPECT_TRUE(QDir::isAbsolutePath(demoSnapshotFolder()));
    store.clear();
}

} // namespace
} // namespace veltrane
