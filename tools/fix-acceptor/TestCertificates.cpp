/*
 * Bridges makeTestCa, which works in std::string paths, to the QString interface of the Qt code:
 * the folder is encoded on the way in and the file paths are decoded on the way out.
 */
#include "TestCertificates.h"

#include "TestCa.h"

#include <QDir>
#include <QFile>

namespace veltrane::testing {

bool makeTestCertificates(const QString& folder, TestCertificateFiles& files, QString& error)
{
    TestCaFiles made;
    std::string reason;
    if (!makeTestCa(QFile::encodeName(QDir(folder).path()).toStdString(), made, reason)) {
        error = QString::fromStdString(reason);
        // On this path files is left untouched; only error is written.
        return false;
    }
    const auto name = [](const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); };
    files.caCert = name(made.caCert);
    files.goodCert = name(made.serverCert);
    files.goodKey = name(made.serverKey);
    files.wrongNameCert = name(made.wrongNameCert);
    files.wrongNameKey = name(made.wrongNameKey);
    files.selfSignedCert = name(made.selfSignedCert);
    files.selfSignedKey = name(made.selfSignedKey);
    return true;
}

} // namespace veltrane::testing
