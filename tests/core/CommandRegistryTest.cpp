// The commands by name: a command runs the handler registered last, a
// command without one runs nothing, and a handler that registers commands
// while it runs (a modal loop's) finishes as it began; a registry hands its
// handlers over whole.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/CommandRegistry.h"

TEST(CommandRegistry, RunsTheLastHandlerAndNothingWithoutOne) {
    TCommandRegistry commands;
    std::vector<std::string> ran;
    EXPECT_FALSE(commands.Has("N16"));
    EXPECT_FALSE(commands.Run("N16"));
    commands.Register("N16", [&] { ran.push_back("first"); });
    commands.Register("N16", [&] { ran.push_back("second"); });
    EXPECT_TRUE(commands.Has("N16"));
    EXPECT_TRUE(commands.Run("N16"));
    EXPECT_FALSE(commands.Has("N17"));
    commands.Register("N16", {});
    EXPECT_FALSE(commands.Has("N16"));
    EXPECT_FALSE(commands.Run("N16"));
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
}

TEST(CommandRegistry, AHandlerThatReplacesItselfWhileRunningFinishes) {
    TCommandRegistry commands;
    std::vector<std::string> ran;
    commands.Register("MISend", [&] {
        commands.Register("MISend", {});
        commands.Register("N15", [&] { ran.push_back("export"); });
        ran.push_back("sent");
    });
    EXPECT_TRUE(commands.Run("MISend"));
    EXPECT_TRUE(commands.Run("N15"));
    EXPECT_FALSE(commands.Run("MISend"));
    EXPECT_EQ(ran, (std::vector<std::string>{"sent", "export"}));
}

// A feature registers its commands into a registry of its own; the program
// hands them to the main window's, which then holds the only copy.
TEST(CommandRegistry, HandsOverEveryHandlerAndKeepsNone) {
    TCommandRegistry feature;
    std::vector<std::string> ran;
    feature.Register("MIGenOwnKeys", [&] { ran.push_back("own"); });
    feature.Register("MIGenKeysFNC", [&] { ran.push_back("client"); });
    TCommandRegistry main;
    std::vector<std::string> names;
    feature.HandOver([&](const std::string& name, TCommandRegistry::Handler handler) {
        names.push_back(name);
        main.Register(name, std::move(handler));
    });
    EXPECT_EQ(names, (std::vector<std::string>{"MIGenKeysFNC", "MIGenOwnKeys"}));
    EXPECT_FALSE(feature.Has("MIGenOwnKeys"));
    EXPECT_FALSE(feature.Run("MIGenKeysFNC"));
    EXPECT_TRUE(main.Run("MIGenOwnKeys"));
    EXPECT_TRUE(main.Run("MIGenKeysFNC"));
    EXPECT_EQ(ran, (std::vector<std::string>{"own", "client"}));
}
