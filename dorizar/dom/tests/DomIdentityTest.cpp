// Whether a book, a print or a paper change is the ladder's: its own market under any
// spelling of root or contract, anything unnamed, anything while the ladder has none.
#include "dom/DomIdentity.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(DomIdentityTest, TakesItsOwnMarketAndWhatComesUnnamed)
{
    struct Case {
        const char* name;
        const char* ladder;
        const char* incoming;
        bool takes;
    };
    const Case cases[] = {
        {"unnamed", "ES", "", true},
        {"its contract", "ES", "ESZ5", true},
        {"its root, lower case", "ESZ5", "es", true},
        {"another market", "ES", "NQ", false},
        {"blank is a name of nothing", "ES", "  ", false},
        {"a ladder without symbol", "", "NQ", true},
    };
    for (const Case& c : cases) {
        DomIdentity identity;
        identity.symbol = QString::fromLatin1(c.ladder);
        EXPECT_EQ(identity.takes(QString::fromLatin1(c.incoming)), c.takes) << c.name;
    }
}

} // namespace
} // namespace veltrane
