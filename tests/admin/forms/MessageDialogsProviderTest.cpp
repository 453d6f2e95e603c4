// The message dialog's provider posts its openings through the program's
// event loop, which may outlive it: an opening posted while the dialog lived
// runs then, and one that comes due after the dialog went is dropped.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin/MessageDialogs.h"
#include "core/SessionContext.h"

namespace {

class PostedWork final : public IMsgDlgHost {
public:
    void Post(std::function<void()> work) override { posted.push_back(std::move(work)); }
    bool ShowMsgs() const override { return false; }
    bool Depozit() const override { return false; }
    std::string TradingPhones() const override { return {}; }
    void SystemRecord(const std::string&) override {}
    void EndProgram() override {}

    //! Runs what is posted, as the event loop would.
    void RunAll() {
        std::vector<std::function<void()>> due;
        due.swap(posted);
        for (auto& work : due) work();
    }
    std::vector<std::function<void()>> posted;
};

TEST(MessageDialogsProvider, RunsWhatItPostedOnlyWhileItLives) {
    PostedWork loop;
    auto dialogs = std::make_unique<TMessageDialogs>(SessionContext(), loop);
    dialogs->ShowRcvdMsg(5);
    ASSERT_EQ(loop.posted.size(), 1u);
    dialogs->ShowRcvdMsg(5);
    EXPECT_EQ(loop.posted.size(), 1u) << "one opening is posted at a time";
    loop.RunAll();
    // The opening ran (the message is not there: nothing to show), so the
    // next one is posted again.
    dialogs->ShowRcvdMsg(6);
    ASSERT_EQ(loop.posted.size(), 1u);
    dialogs.reset();
    // The dialog has gone: its opening must not reach it (under the
    // sanitizers, one that did would be a use after free).
    loop.RunAll();
    EXPECT_TRUE(loop.posted.empty());
}

}  // namespace
