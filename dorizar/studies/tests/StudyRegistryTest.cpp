#include "studies/StudyRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrane {
namespace {

using studies::Study;
using studies::StudyRegistry;

class NamedStudy final : public Study {
public:
    explicit NamedStudy(std::string name) : name_(std::move(name)) {}
    std::string typeId() const override { return "same"; }
    std::string displayName() const override { return name_; }

private:
    std::string name_;
};

StudyRegistry::Entry entry(const std::string& id, const std::string& title, bool plugin)
{
    return {.id = id,
            .title = title,
            .category = "Cat",
            .factory = [title] { return std::make_unique<NamedStudy>(title); },
            .plugin = plugin};
}

struct RegisterCase {
    const char* name;
    bool firstIsPlugin;
    bool secondIsPlugin;
    bool replace;
    bool secondTaken;
};

class StudyRegistryTest : public ::testing::TestWithParam<RegisterCase> {};

TEST_P(StudyRegistryTest, SameIdReplacesOnlyAPluginWithAPluginOnRequest)
{
    const RegisterCase& c = GetParam();
    StudyRegistry registry;
    ASSERT_TRUE(registry.registerStudy(entry("other", "Other", false), false));
    ASSERT_TRUE(registry.registerStudy(entry("same", "First", c.firstIsPlugin), false));

    EXPECT_EQ(registry.registerStudy(entry("same", "Second", c.secondIsPlugin), c.replace), c.secondTaken);

    const auto entries = registry.entries();
    ASSERT_EQ(entries.size(), 2u);
    // A replacing entry keeps the place of the one it replaces.
    EXPECT_EQ(entries[1].id, "same");
    const std::string expected = c.secondTaken ? "Second" : "First";
    EXPECT_EQ(entries[1].title, expected);
    EXPECT_EQ(entries[1].factory()->displayName(), expected);
}

INSTANTIATE_TEST_SUITE_P(Entries, StudyRegistryTest,
                         ::testing::Values(RegisterCase{"PluginOverPluginReplacing", true, true, true, true},
                                           RegisterCase{"PluginOverPluginNotReplacing", true, true, false, false},
                                           RegisterCase{"PluginOverBuiltIn", false, true, true, false},
                                           RegisterCase{"BuiltInOverPlugin", true, false, true, false}),
                         [](const ::testing::TestParamInfo<RegisterCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(StudyRegistryEntryTest, EntryWithoutIdOrFactoryIsRefused)
{
    StudyRegistry registry;
    StudyRegistry::Entry noFactory = entry("x", "X", true);
    noFactory.factory = nullptr;

    EXPECT_FALSE(registry.registerStudy(entry("", "Empty", true), false));
    EXPECT_FALSE(registry.registerStudy(noFactory, false));
    EXPECT_TRUE(registry.entries().empty());
}

} // namespace
} // namespace veltrane
