// Shared set-up of the orders tests: one QApplication, an open logger in a private
// folder (so lines reach the log ring) and orders bodies as the broker sends them.
#pragma once

#include "services/LogRing.h"
#include "services/Logger.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace veltrane::test {

inline QApplication& ordersTestApp()
{
    // Another suite of this executable may have made the application already.
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    static QTemporaryDir home;
    static const bool configured = [] {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }();
    (void)configured;
    static int argc = 1;
    static char name[] = "dorizar_zorevav_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing Qt down at process exit is not worth the crashes.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The application and an open logger, once per process.
inline void ordersTestEnvironment()
{
    ordersTestApp();
    QStandardPaths::setTestModeEnabled(true);
    // A test with a home of its own closes the logger when it ends: open it again.
    if (!log_detail::loggerOpen.load())
        initLogging();
}

inline bool logRingContains(const std::string& text)
{
    return renderLogRing().text.find(text) != std::string::npos;
}

// What an order cell shows when it has no value.
inline const QString kDash = QStringLiteral("\u2014");

struct BrokerOrder {
    const char* id;
    const char* symbol;
    const char* side;
    const char* status;
    const char* type = "LMT";
    const char* tif = "DAY";
    double qty = 1;
    double filled = 0;
    double limit = 0;
    double stop = 0;
    double avgFill = 0;
    int64_t placedMs = 0;
};

inline QByteArray ordersBody(std::initializer_list<BrokerOrder> orders)
{
    QJsonArray rows;
    for (const BrokerOrder& order : orders) {
        rows.append(QJsonObject{
            {"id", order.id},         {"symbol", order.symbol}, {"side", order.side},
            {"status", order.status}, {"type", order.type},     {"tif", order.tif},
            {"qty", order.qty},       {"filled", order.filled}, {"limit", order.limit},
            {"stop", order.stop},     {"avg_fill", order.avgFill}, {"placed_ms", qint64(order.placedMs)},
        });
    }
    return QJsonDocument(QJsonObject{{"orders", rows}}).toJson(QJsonDocument::Compact);
}

} // namespace veltrane::test
