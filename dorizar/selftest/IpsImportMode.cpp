#include "selftest/IpsImportMode.h"

#include "selftest/CollectedReport.h"
#include "services/IpsCrashReport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace veltrane {

namespace {

const char kSegvHeader[] = R"ips({"app_name":"veltrane-desktop","timestamp":"2026-09-10 06:59:26.00 +0200",)ips"
                           R"ips("app_version":"1.10.234","os_version":"macOS 26.4 (25E253)","bug_type":"309"})ips";
const char kSegvBody[] =
    R"ips({"cpuType":"ARM-64","exception":{"type":"EXC_BAD_ACCESS","signal":"SIGSEGV",)ips"
    R"ips("subtype":"KERN_PROTECTION_FAILURE at 0x000000016f2b7ff0"},)ips"
    R"ips("termination":{"namespace":"SIGNAL","indicator":"Segmentation fault: 11"},"faultingThread":0,)ips"
    R"ips("threads":[{"frames":[{"imageOffset":4242,"symbol":"veltrane::monoTypeface()","symbolLocation":20,"imageIndex":0},)ips"
    R"ips({"imageOffset":8192,"imageIndex":1}]}],"usedImages":[{"name":"veltrane-desktop"},{"name":"libskia.dylib"}]})ips";
const char kDyldHeader[] = R"ips({"app_name":"veltrane-desktop","timestamp":"2026-09-07 10:15:00.00 -0500",)ips"
                           R"ips("app_version":"1.10.230","os_version":"macOS 14.6 (23G80)"})ips";
const char kDyldBody[] =
    R"ips({"cpuType":"ARM-64","termination":{"namespace":"DYLD","indicator":"Library missing",)ips"
    R"ips("reasons":["Library not loaded: @rpath/QtCore.framework/Versions/A/QtCore",)ips"
    R"ips("built for macOS 26.0 which is newer than running OS"]},"faultingThread":0,"threads":[{}]})ips";
const char kOtherHeader[] = R"ips({"app_name":"SomethingElse","timestamp":"2026-09-07 10:15:00.00 -0500"})ips";
const char kOtherBody[] = R"ips({"threads":[]})ips";

QString writeIpsFixture(const QString& folder, const char* name, const char* header, const char* body)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QByteArray(header) + '\n' + QByteArray(body));
    return path;
}

QString readLog(const QString& path)
{
    QFile file(path);
    return !path.isEmpty() && file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

int runIpsImportChecks(const QString& selectorValue, std::FILE* out)
{
    CollectedReport report(selectorValue, out);
    // A private folder of its own, named in full (an application name may hold slashes).
    const QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/veltrane-ipsimport-XXXXXX"));
    const QString folder = temp.path();
    const QString logs = folder + QStringLiteral("/logs");
    const QString segv =
        writeIpsFixture(folder, "veltrane-desktop-2026-09-10-065926.ips", kSegvHeader, kSegvBody);
    const QString dyld =
        writeIpsFixture(folder, "veltrane-desktop-2026-09-07-101500.ips", kDyldHeader, kDyldBody);
    const QString other = writeIpsFixture(folder, "SomethingElse-2026-09-07-101500.ips", kOtherHeader, kOtherBody);

    const QString segvLog = temp.isValid() ? convertIpsCrashReport(segv, logs) : QString();
    const QString dyldLog = temp.isValid() ? convertIpsCrashReport(dyld, logs) : QString();
    const QString otherLog = temp.isValid() ? convertIpsCrashReport(other, logs) : QString();
    const QString again = temp.isValid() ? convertIpsCrashReport(segv, logs) : QStringLiteral("no folder");

    report.check(segvLog.endsWith(QLatin1String("crash-2026-09-10T06-59-26.log")),
                 QStringLiteral("segv-file-named-by-crash-time"));
    const QString segvText = readLog(segvLog);
    const struct {
        const char* text;
        const char* label;
    } segvLines[] = {
        {"timestamp: 2026-09-10T06:59:26", "segv-header-timestamp"},
        {"reason: EXC_BAD_ACCESS (SIGSEGV) KERN_PROTECTION_FAILURE", "segv-reason"},
        {"  #00 veltrane-desktop veltrane::monoTypeface() + 20", "segv-frame-symbol"},
        {"  #01 libskia.dylib +0x2000", "segv-frame-offset"},
        {"version: 1.10.234", "segv-version"},
    };
    for (const auto& line : segvLines)
        report.check(segvText.contains(QLatin1String(line.text)), QString::fromLatin1(line.label));
    const QString dyldText = readLog(dyldLog);
    report.check(dyldText.contains(QLatin1String("reason: DYLD: Library missing: Library not loaded")),
                 QStringLiteral("dyld-reason"));
    report.check(dyldText.contains(QLatin1String("macOS 14.6")), QStringLiteral("dyld-os"));
    report.check(otherLog.isEmpty(), QStringLiteral("other-app-ignored"));
    report.check(again.isEmpty(), QStringLiteral("second-import-is-a-no-op"));

    report.finish(QStringLiteral("IPSIMPORTTEST fails=%1").arg(report.failures()));
    return report.failures();
}

} // namespace veltrane
