#include "selftest/VoicePackModes.h"

#include "selftest/CollectedReport.h"
#include "selftest/HarnessSandbox.h"
#include "voice/VoicePacks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

namespace veltrane {

QString writeVoicePackFixture(const QString& folder, const QString& fileName, const QString& lang,
                              const QList<VoicePackEntry>& entries, int chop, const QByteArray& trailing)
{
    QJsonArray files;
    QByteArray body;
    for (const VoicePackEntry& entry : entries) {
        files.append(QJsonObject{{QStringLiteral("name"), entry.name}, {QStringLiteral("size"), entry.bytes.size()}});
        body += entry.bytes;
    }
    const QJsonObject header{{QStringLiteral("files"), files}, {QStringLiteral("lang"), lang}};
    QByteArray pack = QByteArray(voicepacks::kPackMagicLine) + QJsonDocument(header).toJson(QJsonDocument::Compact)
                      + '\n' + body + trailing;
    if (chop > 0)
        pack.chop(chop);
    const QString path = folder + QLatin1Char('/') + fileName;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(pack);
    return path;
}

int runVoicePackTestMode(const QString& selectorValue, std::FILE* out)
{
    const auto reader = [](const QString& pack, const QString& folder, QString* lang, QString* why) {
        return voicepacks::unpackPack(pack, folder, lang, why);
    };
    return runVoicePackTestMode(selectorValue, reader, out);
}

int runVoicePackTestMode(const QString& selectorValue, const VoicePackUnpacker& unpackPack, std::FILE* out)
{
    CollectedReport report(selectorValue, out);
    const QTemporaryDir temp;
    const QString root = temp.path();
    const QString frag = root + QStringLiteral("/frag");
    const QByteArray blockA(1000, 'a');
    const QByteArray blockB(2345, 'b');
    const auto unpack = [&](const QString& pack, QString* lang = nullptr) {
        QString why;
        return unpackPack(pack, frag, lang, &why);
    };
    const auto fragFile = [&](const char* name) { return frag + QLatin1Char('/') + QLatin1String(name); };

    QString lang;
    const int good = unpack(writeVoicePackFixture(root, QStringLiteral("good.svpk"), QStringLiteral("de"),
                                                  {{QStringLiteral("de_num_50.mp3"), blockA},
                                                   {QStringLiteral("de_the_call_wall.mp3"), blockB}}),
                            &lang);
    QFile wall(fragFile("de_the_call_wall.mp3"));
    const QByteArray wallBytes = wall.open(QIODevice::ReadOnly) ? wall.readAll() : QByteArray();
    report.check(good == 2 && lang == QLatin1String("de") && wallBytes == blockB,
                 QStringLiteral("good-pack-unpacks-byte-exact"));
    report.check(!QFileInfo::exists(fragFile("de_num_50.mp3.part")), QStringLiteral("no-part-files-left"));

    const int evil = unpack(writeVoicePackFixture(root, QStringLiteral("evil.svpk"), QStringLiteral("de"),
                                                  {{QStringLiteral("../evil.mp3"), blockA}}));
    report.check(evil == -1 && !QFileInfo::exists(root + QStringLiteral("/evil.mp3")),
                 QStringLiteral("path-climb-refused"));

    const int mixed = unpack(writeVoicePackFixture(root, QStringLiteral("mixed.svpk"), QStringLiteral("de"),
                                                   {{QStringLiteral("fr_x.mp3"), blockA}}));
    report.check(mixed == -1, QStringLiteral("other-language-name-refused"));

    const int truncated = unpack(writeVoicePackFixture(root, QStringLiteral("trunc.svpk"), QStringLiteral("de"),
                                                       {{QStringLiteral("de_y.mp3"), blockA}}, 10));
    report.check(truncated == -1 && !QFileInfo::exists(fragFile("de_y.mp3")), QStringLiteral("truncated-pack-refused"));

    const int trailing = unpack(writeVoicePackFixture(root, QStringLiteral("trail.svpk"), QStringLiteral("de"),
                                                      {{QStringLiteral("de_z.mp3"), blockA}}, 0, QByteArrayLiteral("junk")));
    report.check(trailing == -1, QStringLiteral("trailing-bytes-refused"));

    const int english = unpack(writeVoicePackFixture(root, QStringLiteral("en.svpk"), QStringLiteral("en"),
                                                     {{QStringLiteral("en_x.mp3"), blockA}}));
    report.check(english == -1, QStringLiteral("english-is-never-a-pack"));
    report.check(voicepacks::isLanguageCovered(QStringLiteral("en")), QStringLiteral("english-always-available"));

    report.finish(QStringLiteral("VOICEPACKTEST fails=%1").arg(report.failures()));
    return report.failures();
}

int runVoicePackLiveTestMode(QCoreApplication* app, const QString& lang, int timeoutMs, std::FILE* out)
{
    enterHarnessSandbox(app, QStringLiteral("voicepacklive"));
    const QString root = voicepacks::fragRoot();
    // Only a folder of this run's sandbox is ever emptied.
    removeSandboxedFolder(root);
    std::fprintf(out, "pack root %s; available before: %d\n", qPrintable(root),
                 voicepacks::isLanguageCovered(lang) ? 1 : 0);
    std::fflush(out);

    int result = 2;
    QObject scope;
    voicepacks::Manager& manager = voicepacks::Manager::instance();
    QObject::connect(&manager, &voicepacks::Manager::packReady, &scope, [&](const QString& ready) {
        const int clips = int(QDir(root).entryList({ready + QStringLiteral("_*.mp3")}, QDir::Files).size());
        const bool covered = voicepacks::isLanguageCovered(ready);
        std::fprintf(out, "READY %s: %d clips, available now: %d\n", qPrintable(ready), clips, covered ? 1 : 0);
        std::fflush(out);
        result = clips > 0 && covered ? 0 : 1;
        QCoreApplication::quit();
    });
    QObject::connect(&manager, &voicepacks::Manager::packFailed, &scope, [&](const QString& failed, const QString& why) {
        std::fprintf(out, "FAILED %s: %s\n", qPrintable(failed), qPrintable(why));
        std::fflush(out);
        result = 1;
        QCoreApplication::quit();
    });
    QTimer::singleShot(0, &scope, [&] { manager.ensurePack(lang); });
    QTimer::singleShot(timeoutMs, &scope, [&] {
        std::fprintf(out, "TIMEOUT\n");
        std::fflush(out);
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    return result;
}

} // namespace veltrane
