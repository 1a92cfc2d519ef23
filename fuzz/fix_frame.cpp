// Bytes from a FIX peer as the session takes them from its socket: cut into frames, each
// checked (BodyLength, CheckSum), parsed and handled by MsgType. The first byte says how
// many bytes each read holds, so frames also arrive split across reads.

#include "FuzzQt.h"

#include "fix/FixSession.h"
#include "fix/FixSessionConfig.h"

#include <QCoreApplication>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace veltrane;
    fuzz::ensureCoreApplication();
    if (size == 0)
        return 0;
    const qsizetype readSize = qsizetype(data[0]) * 4 + 1;
    const QByteArray stream = fuzz::bytesOf(data + 1, size - 1);
    fuzz::emptyScratchFolder();
    {
        FixSessionConfig config;
        config.host = QStringLiteral("127.0.0.1");
        config.port = 9;
        config.sequenceFile = fuzz::scratchFolder() + QStringLiteral("/broker_seq.dat");
        FixSession session(config);
        for (qsizetype at = 0; at < stream.size(); at += readSize)
            session.receiveInboundBytes(QByteArrayView(stream).sliced(at, std::min(readSize, stream.size() - at)));
    }
    QCoreApplication::sendPostedEvents();
    return 0;
}
