// Typed key text in, the portable form the key map and the overrides compare out.
#include "ui/KeyText.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(KeyTextTest, TypedTextBecomesItsPortableFormAndWhatNamesNoKeyIsEmpty)
{
    const struct {
        const char* typed;
        const char* portable;
    } cases[] = {
        {"  ctrl+shift+x ", "Ctrl+Shift+X"},
        {"F12", "F12"},
        {"shift+9", "Shift+9"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(portableKeyText(QString::fromLatin1(c.typed)), QString::fromLatin1(c.portable));
    }
}

} // namespace
} // namespace veltrane
