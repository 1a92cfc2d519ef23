#pragma once

// Shared by the paper engine's tests: one application object and the protection orders
// of a book as the tests compare them.

#include "paper/PaperZorevavEngine.h"

#include <QCoreApplication>
#include <QString>

#include <ostream>
#include <vector>

namespace veltrane::testing_support {

inline QCoreApplication& paperApp()
{
    static int argc = 1;
    static char name[] = "dorizar_paper_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

// A resting order as the tests compare it.
struct Leg {
    bool buy = false;
    QString kind;
    int qty = 0;
    double price = 0.0;
    bool operator==(const Leg&) const = default;
};

inline void PrintTo(const Leg& l, std::ostream* os)
{
    *os << (l.buy ? "BUY " : "SELL ") << l.kind.toStdString() << ' ' << l.qty << " @ " << l.price;
}

// The book's protection orders of a symbol, in list order.
inline std::vector<Leg> protectionOf(const PaperZorevavEngine& engine, const QString& symbol)
{
    std::vector<Leg> legs;
    for (const PaperOrder& order : engine.ordersFor(symbol)) {
        if (order.child)
            legs.push_back({order.buy, order.kind, order.qty, order.price});
    }
    return legs;
}

} // namespace veltrane::testing_support
