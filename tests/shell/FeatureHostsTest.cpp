// What the main window hands the features: the database export's session
// watch ends with the session it began in, and the documents' firm-and-sector
// step asks nothing when both are known.
#include <cstdint>

#include "shell/FeatureHosts.h"
#include "tests/shell/ShellFixture.h"

namespace {

using FeatureHosts = ShellFixture;

struct SessionChange {
    const char* name;
    bool loggedIn;
    uint32_t sessionId;
    bool goesOn;
};

class ExportSessionWatch : public ShellFixture, public ::testing::WithParamInterface<SessionChange> {};

TEST_P(ExportSessionWatch, GoesOnOnlyWhileTheSessionItBeganInDoes) {
    engine.session.loggedIn = true;
    engine.session.sessionId = 7;
    const auto goesOn = ExportHostOf(*main).sessionWatch();
    EXPECT_TRUE(goesOn());
    engine.session.loggedIn = GetParam().loggedIn;
    engine.session.sessionId = GetParam().sessionId;
    EXPECT_EQ(goesOn(), GetParam().goesOn);
}

INSTANTIATE_TEST_SUITE_P(Changes, ExportSessionWatch,
                         ::testing::Values(SessionChange{"Unchanged", true, 7, true},
                                           SessionChange{"LoggedOut", false, 7, false},
                                           SessionChange{"AnotherSession", true, 8, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FeatureHosts, TheFirmAndSectorStepAsksNothingWhenBothAreKnown) {
    const TDocumentsHost host = DocumentsHostOf(*main);
    std::uint32_t firm = 3, sector = 4;
    EXPECT_FALSE(host.askFirmAndSector(firm, sector));
    EXPECT_EQ(firm, 3u);
    EXPECT_EQ(sector, 4u);
    EXPECT_EQ(host.currentFirm(), 0u) << "no active window";
    EXPECT_EQ(host.currentSector(), 0u) << "no current instrument";
}

}  // namespace
