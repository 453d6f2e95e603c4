// The golden protocol letters as the simulator reads them: every letter of
// the server and of the terminal decodes through the simulator's own letter
// tables, field by field to the end (the file operations to their sub-code),
// whatever the terminal's code makes of them.
#include <gtest/gtest.h>

#include <string>

#include "sim/engine/Catalogue.h"
#include "sim/engine/Protocol.h"
#include "sim/engine/Store.h"
#include "tests/support/TestEnv.h"
#include "tests/vectors/GoldenFrames.h"

namespace {

std::vector<golden::Frame> Letters() {
    std::vector<golden::Frame> letters;
    for (golden::Frame& f : golden::LoadFrames(testenv::DataPath() + "vectors/frames.txt"))
        if (f.name.rfind("server_", 0) == 0 || f.name.rfind("client_", 0) == 0) letters.push_back(std::move(f));
    return letters;
}

// What the simulator expects in place of a letter with an oper code.
sim::Bare BareOf(const std::string& name) {
    if (name.rfind("client_session_kind", 0) == 0) return sim::Bare::SessionKind;
    if (name == "client_password_digest") return sim::Bare::Digest;
    if (name == "client_bare_nick") return sim::Bare::Nick;
    return sim::Bare::None;
}

class GoldenLetters : public ::testing::TestWithParam<golden::Frame> {};

TEST_P(GoldenLetters, DecodeThroughTheSimulatorsTables) {
    const golden::Frame& f = GetParam();
    const sim::Store store(sim::Catalogue::Builtin());
    const std::string body(f.body.begin(), f.body.end());
    const std::string line = f.name.rfind("server_", 0) == 0 ? sim::DescribeToClient(body, store)
                                                              : sim::DescribeFromClient(body, store, BareOf(f.name));
    EXPECT_EQ(line.find("undecodable"), std::string::npos) << line;
    // File transfer is not simulated: of a file operation only its sub-code is read.
    const bool fileOperation = f.name.rfind("client_", 0) == 0 && f.body.size() > 1 && f.body[1] == 23;
    if (!fileOperation) {
        EXPECT_EQ(line.find("trailing"), std::string::npos) << line;
    }
    EXPECT_FALSE(line.empty());
}

INSTANTIATE_TEST_SUITE_P(Protocol, GoldenLetters, ::testing::ValuesIn(Letters()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
