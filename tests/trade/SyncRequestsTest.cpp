// Questions that block until the terminal answers (price, yield, volume), the
// system-of-quotation table and the short quote list. The library's waits
// run the fake terminal instead of sleeping, so every case is one thread
// and plays out the same way every time.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "tests/trade/FakeTerminal.h"
#include "tests/trade/TradeTestSupport.h"

namespace {

class SyncTest : public tradetest::LibraryTest {
protected:
    template <class R>
    void WriteSlot(trade::AreaId id, std::size_t i, const R& r) {
        std::memcpy(lib->area(id).base + 1 + i * sizeof r, &r, sizeof r);
    }
    bool AreaEmpty(trade::AreaId id) { return trade::AllZero(lib->area(id).base, trade::kAreas[id].size); }
    std::uint8_t& ListStatus() { return lib->area(trade::kQuotList).base[0]; }

    static PriceDohodRecord PriceQuestion(std::int32_t id, double yield) {
        PriceDohodRecord r{};
        r.instrumentId = id;
        r.yield = yield;
        r.yieldPresent = 1;
        return r;
    }
    static VolumeRecord VolumeQuestion(std::int32_t id, double price, std::int32_t quantity) {
        VolumeRecord r{};
        r.instrumentId = id;
        r.price = price;
        r.quantity = quantity;
        return r;
    }

    faketerm::FakeTerminal terminal{api};
};

struct QuestionCase {
    const char* name;
    std::int32_t instrument;
    double value;
    bool wantPrice;  // price from yield, else yield from price
    double expected;
};

void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.name; }

class QuestionTest : public SyncTest, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(QuestionTest, IsAnsweredAndItsSlotFreed) {
    const QuestionCase& c = GetParam();
    PriceDohodRecord seen{};
    onSleep = [&](int) {
        seen = api.getPriceDohod();
        terminal.ServeQuestions();
    };
    double got = c.wantPrice ? api.getPriceFromDohod(c.instrument, c.value) : api.getDohodFromPrice(c.instrument, c.value);
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(sleeps, 1);
    // What the terminal saw: the given value and its present byte only.
    EXPECT_EQ(seen.instrumentId, c.instrument);
    EXPECT_EQ(seen.yieldPresent, c.wantPrice ? 1 : 0);
    EXPECT_EQ(seen.pricePresent, c.wantPrice ? 0 : 1);
    EXPECT_EQ(double(c.wantPrice ? seen.yield : seen.price), c.value);
    EXPECT_TRUE(AreaEmpty(trade::kPriceDohod));
}

INSTANTIATE_TEST_SUITE_P(
    Questions, QuestionTest,
    ::testing::Values(QuestionCase{"PriceFromYield", 5, 7.25, true, faketerm::PriceForYield(7.25)},
                      QuestionCase{"YieldFromPrice", 5, 98.5, false, faketerm::YieldForPrice(98.5)},
                      QuestionCase{"UnknownInstrument", 19, 98.5, false, -1.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncTest, VolumeIsAnsweredAndItsSlotFreed) {
    onSleep = [&](int) { terminal.ServeQuestions(); };
    EXPECT_EQ(api.getVolume(4, 101.5, 20), faketerm::VolumeAnswer(101.5, 20));
    EXPECT_EQ(api.getVolume(9, 101.5, 20), -1.0);
    EXPECT_TRUE(AreaEmpty(trade::kVolume));
}

// A value that is not a number (an outside program's 0/0) is still the
// caller's own question: its poll must find it, or the caller waits for ever
// and the slot in the file-backed area is never freed.
TEST_F(SyncTest, AQuestionWhoseValueIsNotANumberIsCollected) {
    struct GaveUp {};
    onSleep = [&](int) {
        if (sleeps > 3) throw GaveUp{};
        terminal.ServeQuestions();
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        std::function<double()> ask;
    } cases[] = {
        {"price from yield", [&] { return api.getPriceFromDohod(5, nan); }},
        {"yield from price", [&] { return api.getDohodFromPrice(5, nan); }},
        {"volume", [&] { return api.getVolume(5, nan, 3); }},
    };
    for (const auto& c : cases) {
        sleeps = 0;
        double got = 0.0;
        bool answered = false;
        try {
            got = c.ask();
            answered = true;
        } catch (const GaveUp&) {
        }
        EXPECT_TRUE(answered) << c.name;
        EXPECT_TRUE(std::isnan(got) || !answered) << c.name;
    }
    EXPECT_TRUE(AreaEmpty(trade::kPriceDohod));
    EXPECT_TRUE(AreaEmpty(trade::kVolume));
}

TEST_F(SyncTest, InstrumentZeroIsAnsweredAtOnce) {
    // Its request would read as "no more questions" to the terminal and
    // hold up every question behind it.
    EXPECT_EQ(api.getVolume(0, 1.0, 1), -1.0);
    EXPECT_EQ(api.getPriceFromDohod(0, 1.0), -1.0);
    EXPECT_EQ(api.getDohodFromPrice(0, 1.0), -1.0);
    EXPECT_EQ(sleeps, 0);
    EXPECT_TRUE(AreaEmpty(trade::kVolume));
    EXPECT_TRUE(AreaEmpty(trade::kPriceDohod));
}

TEST_F(SyncTest, NoFreeSlotAnswersOneAtOnce) {
    for (std::size_t i = 0; i < 8000; ++i) {
        WriteSlot(trade::kPriceDohod, i, PriceQuestion(1, 1.0));
        WriteSlot(trade::kVolume, i, VolumeQuestion(1, 1.0, 1));
    }
    EXPECT_EQ(api.getPriceFromDohod(2, 5.0), 1.0);
    EXPECT_EQ(api.getDohodFromPrice(2, 5.0), 1.0);
    EXPECT_EQ(api.getVolume(2, 5.0, 1), 1.0);
    EXPECT_EQ(sleeps, 0);
}

TEST_F(SyncTest, SlotsNeverRunOut) {
    onSleep = [&](int) { terminal.ServeQuestions(); };
    for (int i = 0; i < 8001; ++i) {
        const double price = 100.0 + i;
        ASSERT_EQ(api.getVolume(3, price, 2), faketerm::VolumeAnswer(price, 2)) << "question " << i;
    }
    EXPECT_TRUE(AreaEmpty(trade::kVolume));
}

TEST_F(SyncTest, TheTerminalIsHandedOnlyQuestionsNotYetAnswered) {
    WriteSlot(trade::kVolume, 0, VolumeQuestion(3, 10.0, 2));
    WriteSlot(trade::kVolume, 2, VolumeQuestion(4, 10.0, 2));  // behind a free slot
    EXPECT_EQ(api.getStructVolume().instrumentId, 3);
    api.putVolume(3, 30.0);
    EXPECT_EQ(api.getStructVolume().instrumentId, 4);
    api.putVolume(4, 40.0);
    EXPECT_EQ(api.getStructVolume().instrumentId, 0);

    VolumeRecord answer = api.getVolumeID(3, 10.0, 2);
    EXPECT_EQ(double(answer.volume), 30.0);
    EXPECT_EQ(answer.answered, 1);
    EXPECT_EQ(answer.collected, 1);
    EXPECT_EQ(api.getVolumeID(3, 10.0, 2).instrumentId, 0);  // collected: gone

    WriteSlot(trade::kPriceDohod, 0, PriceQuestion(3, 4.0));
    WriteSlot(trade::kPriceDohod, 1, PriceQuestion(5, 6.0));
    EXPECT_EQ(api.getPriceDohod().instrumentId, 3);
    api.putPriceOrDohod(3, 96.0);
    EXPECT_EQ(api.getPriceDohod().instrumentId, 5);
    api.putPriceOrDohod(5, 94.0);
    EXPECT_EQ(api.getPriceDohod().instrumentId, 0);
    PriceDohodRecord price = api.getPriceDohodID(5, 6.0);
    EXPECT_EQ(double(price.price), 94.0);
    EXPECT_EQ(price.collected, 1);
}

TEST_F(SyncTest, AnAnswerGoesToTheQuestionTheTerminalWasHanded) {
    // A second question of the same instrument lands in a lower free slot
    // between the terminal's get and its answer.
    WriteSlot(trade::kVolume, 1, VolumeQuestion(3, 10.0, 2));
    ASSERT_EQ(double(api.getStructVolume().price), 10.0);
    WriteSlot(trade::kVolume, 0, VolumeQuestion(3, 20.0, 2));
    api.putVolume(3, 20.0);
    EXPECT_EQ(double(api.getVolumeID(3, 10.0, 2).volume), 20.0);
    EXPECT_EQ(api.getVolumeID(3, 20.0, 2).answered, 0);
    ASSERT_EQ(double(api.getStructVolume().price), 20.0);
    api.putVolume(3, 40.0);
    EXPECT_EQ(double(api.getVolumeID(3, 20.0, 2).volume), 40.0);

    WriteSlot(trade::kPriceDohod, 1, PriceQuestion(3, 4.0));
    ASSERT_EQ(double(api.getPriceDohod().yield), 4.0);
    WriteSlot(trade::kPriceDohod, 0, PriceQuestion(3, 6.0));
    api.putPriceOrDohod(3, 96.0);
    EXPECT_EQ(double(api.getPriceDohodID(3, 4.0).price), 96.0);
    EXPECT_EQ(api.getPriceDohodID(3, 6.0).pricePresent, 0);
}

TEST_F(SyncTest, IdenticalVolumeQuestionsAreAnsweredInSlotOrder) {
    WriteSlot(trade::kVolume, 0, VolumeQuestion(3, 10.5, 2));
    WriteSlot(trade::kVolume, 1, VolumeQuestion(3, 10.5, 2));
    api.putVolume(3, 21.0);
    EXPECT_EQ(double(api.getVolumeID(3, 10.5, 2).volume), 21.0);
    VolumeRecord second = api.getVolumeID(3, 10.5, 2);
    EXPECT_EQ(second.answered, 0);  // the later one waits for the next answer
    EXPECT_EQ(api.getStructVolume().instrumentId, 3);
    api.putVolume(3, 22.0);
    EXPECT_EQ(double(api.getVolumeID(3, 10.5, 2).volume), 22.0);
    EXPECT_TRUE(AreaEmpty(trade::kVolume));
}

TEST_F(SyncTest, APollMatchesTheValueInEitherField) {
    // An answered yield question whose given price equals the yield of an
    // open price question of the same instrument: the poll for the price
    // question meets the answered one first.
    PriceDohodRecord answered{};
    answered.instrumentId = 7;
    answered.price = 5.0;
    answered.yield = 95.0;
    answered.yieldPresent = answered.pricePresent = 1;
    WriteSlot(trade::kPriceDohod, 0, answered);
    WriteSlot(trade::kPriceDohod, 1, PriceQuestion(7, 5.0));
    PriceDohodRecord got = api.getPriceDohodID(7, 5.0);
    EXPECT_EQ(double(got.yield), 95.0);
    EXPECT_EQ(got.collected, 1);
    EXPECT_EQ(api.getPriceDohodID(7, 5.0).pricePresent, 0);  // the open one
    EXPECT_EQ(api.getPriceDohodID(8, 5.0).instrumentId, 0);
}

// A blocking call waits for the answer to its own question. Another open
// question of the same instrument and value lower down (the other kind of
// question, or one whose requester died, answered with older data) is not
// its answer: taking it hands back the other's given value as the result.
TEST_F(SyncTest, ABlockingCallCollectsItsOwnQuestion) {
    PriceDohodRecord yieldQuestion{};
    yieldQuestion.instrumentId = 7;
    yieldQuestion.price = 3.0;
    yieldQuestion.pricePresent = 1;
    WriteSlot(trade::kPriceDohod, 0, yieldQuestion);
    onSleep = [&](int) { terminal.ServeQuestions(); };
    EXPECT_EQ(api.getPriceFromDohod(7, 3.0), faketerm::PriceForYield(3.0));
    // The other question is still there, answered, for its own requester.
    PriceDohodRecord other = api.getPriceDohodID(7, 3.0);
    EXPECT_EQ(other.pricePresent, 1);
    EXPECT_EQ(double(other.yield), faketerm::YieldForPrice(3.0));
    EXPECT_TRUE(AreaEmpty(trade::kPriceDohod));

    VolumeRecord stale = VolumeQuestion(4, 10.0, 2);
    stale.volume = 1.0;  // answered long ago; its requester is gone
    stale.answered = 1;
    WriteSlot(trade::kVolume, 0, stale);
    EXPECT_EQ(api.getVolume(4, 10.0, 2), faketerm::VolumeAnswer(10.0, 2));
    EXPECT_EQ(double(api.getVolumeID(4, 10.0, 2).volume), 1.0);
    EXPECT_TRUE(AreaEmpty(trade::kVolume));
}

TEST_F(SyncTest, SystemOfQuotation) {
    EXPECT_EQ(api.getSystemOfQuotation(12), -1);
    EXPECT_EQ(api.putSystemOfQuotation(12, 3), 0);
    EXPECT_EQ(api.putSystemOfQuotation(13, 5), 0);
    EXPECT_EQ(api.putSystemOfQuotation(12, 4), 0);
    EXPECT_EQ(api.getSystemOfQuotation(12), 4);
    EXPECT_EQ(api.getSystemOfQuotation(13), 5);
    EXPECT_EQ(api.getSystemOfQuotation(0), 0);  // a free slot answers instrument 0
    for (std::size_t i = 2; i < 8000; ++i)
        WriteSlot(trade::kQuotSystem, i, QuotSystemRecord{static_cast<std::int32_t>(100 + i), 1});
    lib->quotSystems().Reindex();  // the rows came behind the library's back
    EXPECT_EQ(api.putSystemOfQuotation(14, 1), 1);
    EXPECT_EQ(api.getSystemOfQuotation(14), -1);
    EXPECT_EQ(api.getSystemOfQuotation(0), -1);  // no free slot left
    EXPECT_EQ(api.putSystemOfQuotation(13, 2), 0);  // a known one still changes
    EXPECT_EQ(api.getSystemOfQuotation(13), 2);
}

// ---- the short quote list ----

TEST_F(SyncTest, QuoteListIsServedAndCopiedForTheCaller) {
    onSleep = [&](int) { terminal.ServeQuotList(); };
    ASSERT_EQ(api.getQuotList(12), 2);
    EXPECT_EQ(ListStatus(), 0);
    // Another requester's answer overwrites the shared lines at once; this
    // thread still reads the list it was given.
    std::memset(lib->area(trade::kQuotList).base + 1, 0x5a, trade::kAreas[trade::kQuotList].size - 1);
    for (std::int32_t i = 0; i < 2; ++i) EXPECT_TRUE(faketerm::LineIsWhole(12, i, api.getQuot(i))) << i;
    for (std::int32_t n : {2, -1, 1999, 2000}) EXPECT_EQ(api.getQuot(n).buyQuantity, 0) << n;
}

TEST_F(SyncTest, QuoteListWithNoLines) {
    onSleep = [&](int) { terminal.ServeQuotList(); };
    EXPECT_EQ(api.getQuotList(10), 0);  // the terminal answers an empty list
    EXPECT_EQ(sleeps, 1);
    EXPECT_EQ(ListStatus(), 0);
}

TEST_F(SyncTest, QuoteListWithoutATerminalGivesUpAfter149Polls) {
    EXPECT_EQ(api.getQuotList(12), 0);
    EXPECT_EQ(sleeps, 149);
    EXPECT_EQ(ListStatus(), 0);
    EXPECT_EQ(api.getInstrForList(), 12);
}

TEST_F(SyncTest, AStaleStatusIsTakenOverAfterFifteenSeconds) {
    ListStatus() = 2;  // a late answer after its requester had given up
    int claimSleeps = 0;
    onSleep = [&](int ms) {
        if (ms == lib->waits().claimSleepMs)
            ++claimSleeps;
        else
            terminal.ServeQuotList();
    };
    EXPECT_EQ(api.getQuotList(13), 3);
    EXPECT_EQ(claimSleeps, lib->waits().claimStalePolls);
    EXPECT_EQ(ListStatus(), 0);
}

TEST_F(SyncTest, AStatusThatMovesIsNeverTakenOver) {
    // Another requester waits (1) for 1000 polls, then its answer is ready
    // (2) for 1000 more before it hands the list back: it is never stale.
    ListStatus() = 1;
    int claimSleeps = 0;
    onSleep = [&](int ms) {
        if (ms != lib->waits().claimSleepMs) {
            terminal.ServeQuotList();
            return;
        }
        ++claimSleeps;
        if (claimSleeps == 1000) ListStatus() = 2;
        if (claimSleeps == 2000) ListStatus() = 0;
    };
    EXPECT_EQ(api.getQuotList(14), 4);
    EXPECT_EQ(claimSleeps, 2000);
}

TEST_F(SyncTest, TerminalSideOfTheList) {
    ShortQuotRecord line = faketerm::QuotLine(3, 0);
    EXPECT_EQ(api.putShortQuot(line, 1999), 0);
    EXPECT_EQ(api.getInstrForList(), 1999);
    EXPECT_EQ(std::memcmp(lib->area(trade::kQuotList).base + 5 + 1999 * 20, &line, sizeof line), 0);
    EXPECT_EQ(api.putShortQuot(line, 2000), 1);
    EXPECT_EQ(api.getInstrForList(), 1999);
    EXPECT_EQ(api.putShortQuot(line, -3), 0);
    EXPECT_EQ(api.getInstrForList(), -1);
    // "Ready" only answers a list that is still asked for.
    api.putShortQuotListStatus();
    EXPECT_EQ(api.getShortQuotListStatus(), 0);
    ListStatus() = 1;
    EXPECT_EQ(api.getShortQuotListStatus(), 1);
    api.putShortQuotListStatus();
    EXPECT_EQ(api.getShortQuotListStatus(), 2);
}

}  // namespace
