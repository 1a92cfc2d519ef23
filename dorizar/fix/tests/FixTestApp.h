#pragma once

// What the fix tests share: the application object, the alarms a session raised,
// messages written out field by field and an order frame to send.

#include "fix/FixSession.h"

#include "veltrane/fix.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace veltrane {

// The session's sockets and timers need an application object; leaked, because a
// static one crashes at exit.
inline void ensureFixTestApp()
{
    static int argc = 1;
    static char name[] = "dorizar_fix_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

namespace fix_test {

struct Alarm {
    FixSession::Alarm kind;
    QString text;
};

inline void collectAlarms(FixSession& session, std::vector<Alarm>& into)
{
    QObject::connect(&session, &FixSession::sessionAlarm,
                     [&into](FixSession::Alarm kind, const TraderText& text) { into.push_back({kind, text.english()}); });
}

// A message's fields as a test writes them out.
inline FixFields fields(std::initializer_list<std::pair<int, QByteArrayView>> list)
{
    return FixFields(list);
}

// A NewOrderSingle as the engine encodes it for the shell, with the caller's own MsgSeqNum.
inline QByteArray newOrderFrame(const char* clOrdId, uint64_t seq = 7, double price = 5000.0)
{
    uint8_t* out = nullptr;
    size_t length = 0;
    const QByteArray time = fixSendingTime();
    const int32_t code = fix_encode_new_order_single("VELTRANE", "BROKER", seq, time.constData(), clOrdId, "ESZ6", '1',
                                                     2, '2', price, 0.0, '0', time.constData(), &out, &length);
    EXPECT_EQ(code, 0);
    QByteArray frame(reinterpret_cast<const char*>(out), static_cast<qsizetype>(length));
    fix_free_buffer(out, length);
    return frame;
}

} // namespace fix_test

} // namespace veltrane
