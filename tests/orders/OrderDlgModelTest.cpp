// The limit and market order dialog's model: the checks at OK with their
// texts, the requests it sends (byte for byte, the golden frames the
// simulator reads too), the refusals that keep the input, the items that go
// while it is open, the reopen after a refusal and the saved order files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/Numbers.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "market/Instrument.h"
#include "net/ServerError.h"
#include "platform/Paths.h"
#include "tests/orders/EntryModel.h"
#include "tests/support/MarketLetters.h"
#include "tests/support/SessionState.h"

namespace entrytest {
namespace {

using golden::Hex;

//! The body of a golden frame with its action header's session id and
//! numbers as this fixture's protocol writes them.
std::vector<std::uint8_t> Golden(const std::string& name) { return marketletters::GoldenBody(name); }

using OrderDlg = EntryModel;

// ---- the checks at OK

struct CheckCase {
    const char* name;
    int direction;
    const char* price;
    const char* volume;
    std::function<void(FakeControls&)> more;
    int message;          // Str id; 0 for the Russian-only date text, -1 none
    const char* focus;    // "" none
};

class Checks : public EntryModel, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(Checks, TheFirstFailingCheckShowsItsTextAndTheFormAgain) {
    const CheckCase& c = GetParam();
    Type([&] {
        controls.Direction.SetItemIndex(c.direction);
        if (c.direction >= 0) model.DirectionClick();
        controls.Price.SetText(c.price);
        controls.Volume.SetText(c.volume);
        model.VolumeChange();
        model.TrdAccChange(0);
        if (c.more) c.more(controls);
        model.ShowExpiry();
    });
    // A refused order meets the script's Cancel next.
    EXPECT_EQ(model.ShowModal(NewOrder()), c.message < 0 ? 1 : 2);
    const auto texts = Boxes();
    if (c.message < 0) {
        EXPECT_TRUE(texts.empty()) << texts.front();
        EXPECT_EQ(Creates().size(), 1u);
        return;
    }
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], c.message == 0 ? std::string("Введите дату истечения") : Str(c.message));
    EXPECT_TRUE(Creates().empty());
    EXPECT_EQ(view.execs, 2);
    if (*c.focus) {
        ASSERT_FALSE(view.focus.empty());
        EXPECT_EQ(view.focus.back().substr(0, std::string(c.focus).size()), c.focus);
    }
}

const auto Times = [](const char* h, const char* m) {
    return [h, m](FakeControls& f) {
        f.Hours.SetText(h);
        f.Minutes.SetText(m);
    };
};

const auto Date = [](const char* d, const char* m, const char* y) {
    return [d, m, y](FakeControls& f) {
        f.Day.SetText(d);
        f.Month.SetText(m);
        f.Year.SetText(y);
    };
};

INSTANTIATE_TEST_SUITE_P(
    Cases, Checks,
    ::testing::Values(
        CheckCase{"NoDirection", -1, "100", "10", nullptr, 745, "Direction"},
        CheckCase{"Comma", 0, "1,5", "10", nullptr, 768, "Price"},
        CheckCase{"MinusInside", 0, "12-3", "10", nullptr, 768, "Price"},
        CheckCase{"Exponent", 0, "1e5", "10", nullptr, 768, "Price"},
        CheckCase{"TwoPoints", 0, "1.2.3", "10", nullptr, 768, "Price"},
        // More decimals than the instrument shows are refused, not rounded
        // unseen: the trader sends the price the form shows.
        CheckCase{"MoreDecimalsThanShown", 0, "100.125", "10", nullptr, 768, "Price"},
        CheckCase{"ZerosPastTheDecimalsPass", 0, "100.120", "10", nullptr, -1, ""},
        CheckCase{"GroupedPricePasses", 0, "1 851.50", "10", nullptr, -1, ""},
        // A limit order at no price is none the trader meant.
        CheckCase{"ZeroPrice", 0, "0", "10", nullptr, 762, "Price"},
        CheckCase{"EmptyPrice", 0, "", "10", nullptr, 762, "Price"},
        CheckCase{"ZeroPriceWithDecimals", 0, "0.00", "10", nullptr, 762, "Price"},
        // The price's minus is allowed; a number the price cannot carry as
        // typed, too long for it or of more digits than it holds, is none.
        CheckCase{"NegativePricePasses", 0, "-5", "10", nullptr, -1, ""},
        CheckCase{"FifteenDigitsPass", 0, "9 999 999 999 999.99", "10", nullptr, -1, ""},
        CheckCase{"TwentyDigits", 0, "99999999999999999999", "10", nullptr, 768, "Price"},
        CheckCase{"SeventeenDigitsHeldPass", 0, "123456789012345.67", "10", nullptr, -1, ""},
        CheckCase{"EighteenDigits", 0, "1234567890123456.78", "10", nullptr, 768, "Price"},
        CheckCase{"TooLongForANumber", 0, FourHundredNines.c_str(), "10", nullptr, 768, "Price"},
        CheckCase{"BadGroups", 0, "100", "10 00", nullptr, 774, "Volume"},
        CheckCase{"VolumeWithPoint", 0, "100", "1.5", nullptr, 774, "Volume"},
        CheckCase{"NegativeVolume", 0, "100", "-5", nullptr, 774, "Volume"},
        CheckCase{"EmptyVolume", 0, "100", "", nullptr, 763, "Volume"},
        CheckCase{"ZeroVolume", 0, "100", "0", nullptr, 763, "Volume"},
        CheckCase{"GroupedVolumePasses", 0, "100", "1 000", nullptr, -1, ""},
        // The order's time is read from both edits as plain numbers: one
        // edit empty beside the other, or a number with blanks inside,
        // could not be read when the order goes out. They are refused.
        CheckCase{"HoursWithoutMinutes", 0, "100", "10", Times("10", ""), 767, "Minutes"},
        CheckCase{"MinutesWithoutHours", 0, "100", "10", Times("", "30"), 767, "Hours"},
        CheckCase{"BlanksInTheTime", 0, "100", "10", Times("1 0", "30"), 767, ""},
        CheckCase{"HourOutOfRange", 0, "100", "10", Times("24", "00"), 767, ""},
        CheckCase{"GoodTimePasses", 0, "100", "10", Times("18", "45"), -1, ""},
        // A month's date: February is that of the twelve months from the
        // trading date, whatever year is typed.
        CheckCase{"LeapDayBeyondTheTradingYear", 0, "100", "10", Date("29", "2", "2028"), 766, ""},
        CheckCase{"LeapDayOfNoLeapYear", 0, "100", "10", Date("29", "2", "2027"), 766, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A price longer than a number holds, typed key by key: the money volume
// is none meanwhile and nothing is logged per key; OK refuses it in words
// and logs it once.
TEST_F(OrderDlg, APriceTooLongForANumberIsRefusedInWordsAndLoggedOnce) {
    testenv::FakeSystemLog log;
    Type([&] {
        controls.Direction.SetItemIndex(0);
        model.DirectionClick();
        controls.Volume.SetText("10");
        model.VolumeChange();
        model.TrdAccChange(0);
        std::string typed;
        for (int key = 0; key < 330; ++key) {
            typed += '9';
            model.PriceKeyPress(typed);
            controls.Price.SetText(typed);
            model.PriceChange();
        }
        EXPECT_EQ(controls.VolContr.Text(), "");
        EXPECT_EQ(log.lines.size(), 0u) << log.lines.front();
    });
    EXPECT_EQ(model.ShowModal(NewOrder()), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Str(768)});
    // Besides the box's own lines, the price once, cut short.
    const auto told = std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& line) {
        return line.find("Order price out of range: " + std::string(40, '9')) != std::string::npos &&
               line.find(std::string(41, '9')) == std::string::npos;
    });
    EXPECT_EQ(told, 1);
    for (const std::string& line : log.lines) EXPECT_EQ(line.find("Volume"), std::string::npos) << line;
    ASSERT_FALSE(view.focus.empty());
    EXPECT_EQ(view.focus.back(), "Price selected");
    EXPECT_TRUE(Creates().empty());
}

struct DateCase {
    const char* name;
    const char* day;
    const char* month;
    const char* year;
    int message;
};
class DateChecks : public EntryModel, public ::testing::WithParamInterface<DateCase> {};

TEST_P(DateChecks, ExpiryDatesOfInstrumentsThatKeepOrders) {
    Instrument({{"SaveOrderForNextTrade", 1}});
    const DateCase& c = GetParam();
    Fill(0, "100", "10");
    view.steps.back().fill = [&, fill = view.steps.back().fill] {
        fill();
        controls.Day.SetText(c.day);
        controls.Month.SetText(c.month);
        controls.Year.SetText(c.year);
        model.ShowExpiry();
    };
    model.ShowModal(NewOrder());
    const auto texts = Boxes();
    if (c.message < 0) {
        EXPECT_TRUE(texts.empty()) << texts.front();
        EXPECT_EQ(Creates().size(), 1u);
        // The date's edits keep what was typed, but for blanks around it,
        // which the order could not read.
        const auto kept = [](std::string text) {
            std::erase(text, ' ');
            return text;
        };
        EXPECT_EQ(controls.Day.Text(), kept(c.day));
        EXPECT_EQ(controls.Month.Text(), kept(c.month));
        EXPECT_EQ(controls.Year.Text(), kept(c.year));
        return;
    }
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], c.message == 0 ? std::string("Введите дату истечения") : Str(c.message));
    EXPECT_TRUE(Creates().empty());
    if (c.message == 0) {
        // A date begun and left unfinished sends the user to its day, as it stands.
        ASSERT_FALSE(view.focus.empty());
        EXPECT_EQ(view.focus.back(), "Day");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DateChecks,
                         ::testing::Values(DateCase{"DayOnly", "14", "", "", 0},
                                           DateCase{"BeforeTheTradingDate", "13", "3", "2025", 766},
                                           DateCase{"NoSuchDay", "30", "2", "2025", 766},
                                           DateCase{"TwoDigitYearWithAMonth", "20", "3", "25", 766},
                                           DateCase{"TheTradingDate", "14", "03", "2025", -1},
                                           DateCase{"ADayAheadWithItsNoughts", "05", "04", "2025", -1},
                                           DateCase{"BlanksAroundTheDay", " 5 ", "4", "2025 ", -1},
                                           // Blanks inside the parts are skipped: "20 25" is 2025.
                                           DateCase{"BlanksInsideTheParts", "1 5", "4", "20 25", -1},
                                           // February is that of the twelve months from the
                                           // trading date, whatever year is typed.
                                           DateCase{"LeapDayBeyondTheTradingYear", "29", "2", "2028", 766},
                                           DateCase{"TheLastDayOfFebruary", "28", "2", "2028", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrderDlg, HiddenQuantityBelowTheVolumeIsRefused) {
    Instrument({{"HiddenQtyEnabled", 1}});
    Fill(0, "100", "10");
    view.steps.back().fill = [this, fill = view.steps.back().fill] {
        fill();
        controls.Hidden.SetText("5");
    };
    Fill(0, "100", "10");
    view.steps.back().fill = [this, fill = view.steps.back().fill] {
        fill();
        controls.Hidden.SetText("10");
    };
    EXPECT_EQ(model.ShowModal(NewOrder()), 1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Str(764)});
    EXPECT_EQ(Creates().size(), 1u);
}

TEST_F(OrderDlg, NoAccountChosenIsRefused) {
    Type([this] {
        controls.Direction.SetItemIndex(0);
        controls.Price.SetText("100");
        controls.Volume.SetText("10");
        model.TrdAccChange(-1);
    });
    model.ShowModal(NewOrder());
    EXPECT_EQ(Boxes(), std::vector<std::string>{Str(759)});
}

// ---- what is sent

TEST_F(OrderDlg, ALimitOrderGoesOutAsTheGoldenCreateFrame) {
    Fill(1, "1 851.50", "100");
    EXPECT_EQ(model.ShowModal(NewOrder()), 1);
    const auto creates = Creates();
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(Hex(creates[0]), Hex(Golden("client_create_limit_order")));
    ASSERT_EQ(orderHost.log.size(), 1u);
    EXPECT_EQ(orderHost.log[0].kind, 2);
    EXPECT_EQ(orderHost.log[0].instrument, "SHARE1");
    EXPECT_EQ(orderHost.log[0].price, "1 851.50") << "as the form showed it";
    EXPECT_EQ(orderHost.log[0].quantity, "100");
    EXPECT_EQ(orderHost.log[0].account, "ACC-01");
}

// The user chooses a market order and the limit order again: the limit
// order gets back the price it had, not the market order's "0", and the
// price's echo reads what the field holds at each step.
TEST_F(OrderDlg, ALimitOrderChosenAgainAfterAMarketOrderGetsBackItsPrice) {
    Fill(0, "1852", "130");
    view.steps.back().fill = [&, fill = view.steps.back().fill] {
        fill();
        const std::string volume = controls.VolContr.Text();
        controls.Type.SetItemIndex(1);
        model.TypeChanged();
        EXPECT_EQ(controls.Price.Text(), "0");
        EXPECT_EQ(model.State().Caption("L_Price"), Str(500) + "0.00");
        controls.Type.SetItemIndex(0);
        model.TypeChanged();
        EXPECT_EQ(TextToFloat(controls.Price.Text()), 1852);
        EXPECT_EQ(model.State().Caption("L_Price"), Str(500) + "1 852.00");
        EXPECT_EQ(controls.VolContr.Text(), volume);
    };
    EXPECT_EQ(model.ShowModal(NewOrder()), 1);
    ASSERT_EQ(Creates().size(), 1u);
    ASSERT_EQ(orderHost.log.size(), 1u);
    EXPECT_EQ(orderHost.log[0].price, "1 852.00");
}

// A limit order chosen in a form that had no limit price keeps the "0" and
// is refused: it would go out at a price nobody typed.
TEST_F(OrderDlg, ALimitOrderLeftAtTheMarketOrdersZeroIsRefused) {
    TOrderCall call = NewOrder();
    call.objType = 54;
    Type([this] {
        controls.Direction.SetItemIndex(0);
        model.DirectionClick();
        controls.Volume.SetText("130");
        model.VolumeChange();
        model.TrdAccChange(0);
        controls.Type.SetItemIndex(0);
        model.TypeChanged();
        EXPECT_EQ(controls.Price.Text(), "0");
    });
    EXPECT_EQ(model.ShowModal(call), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Str(762)});
    EXPECT_TRUE(Creates().empty());
    ASSERT_FALSE(view.focus.empty());
    EXPECT_EQ(view.focus.back(), "Price selected");
}

// After a refused input the form comes back with the field at fault
// focused: its activation sends the focus to the price only when the form
// is shown anew, not when it comes back nor when a box over it closes.
TEST_F(OrderDlg, AfterARefusedInputTheFieldAtFaultKeepsTheFocus) {
    Fill(0, "100", "0");
    view.steps.back().fill = [&, fill = view.steps.back().fill] {
        model.FormActivated();
        ASSERT_FALSE(view.focus.empty());
        EXPECT_EQ(view.focus.back(), "Price");
        fill();
        const std::size_t focused = view.focus.size();
        model.FormActivated();  // a box over the form closed
        EXPECT_EQ(view.focus.size(), focused);
    };
    Type([this] {
        model.FormActivated();
        EXPECT_EQ(view.focus.back(), "Volume selected");
    }, 2);
    EXPECT_EQ(model.ShowModal(NewOrder()), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Str(763)});
    EXPECT_EQ(view.behind, 1) << "the form stays in view behind the box";
    // A new showing focuses the price again.
    Type([this] {
        model.FormActivated();
        EXPECT_EQ(view.focus.back(), "Price");
    }, 2);
    EXPECT_EQ(model.ShowModal(NewOrder()), 2);
}

TEST_F(OrderDlg, AMarketOrderGoesOutAsTheGoldenCreateFrame) {
    Type([this] {
        controls.Type.SetItemIndex(1);
        model.TypeChanged();
        controls.Direction.SetItemIndex(0);
        model.DirectionClick();
        controls.Volume.SetText("25");
        controls.TotalVolumeOnly.SetChecked(true);
        model.TrdAccChange(0);
    });
    EXPECT_EQ(model.ShowModal(NewOrder()), 1);
    const auto creates = Creates();
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(Hex(creates[0]), Hex(Golden("client_create_market_order")));
    ASSERT_EQ(orderHost.log.size(), 1u);
    EXPECT_EQ(orderHost.log[0].kind, 1);
    EXPECT_EQ(orderHost.log[0].price, "");
}

TEST_F(OrderDlg, NotLoggedInTheOrderIsRefusedWithTheInputKept) {
    host.loggedIn = false;
    Fill(0, "100", "10");
    Type(nullptr, 2);
    EXPECT_EQ(model.ShowModal(NewOrder()), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{TOrderDlgModel::NotConnectedText()});
    EXPECT_TRUE(Creates().empty());
    EXPECT_TRUE(orderHost.log.empty());
    EXPECT_EQ(controls.Volume.Text(), "10");
    EXPECT_EQ(TextToFloat(controls.Price.Text()), 100);
}

TEST_F(OrderDlg, CancelAndEscapeGiveTwoAndSendNothing) {
    Type(nullptr, 2);
    EXPECT_EQ(model.ShowModal(NewOrder()), 2);
    EXPECT_TRUE(Creates().empty());
}

//! A buy typed and OK pressed; Cancel in the confirmation, then in the form.
class Confirmation : public EntryModel {
protected:
    void CancelledAt(const std::string& price, const std::string& volume) {
        host.confirm = true;
        view.confirmAnswer = 2;
        Fill(0, price, volume);
        Type(nullptr, 2);
        EXPECT_EQ(model.ShowModal(NewOrder()), 2);
        EXPECT_EQ(view.confirms, 1);
    }
};

TEST_F(Confirmation, TheConfirmationsCancelShowsTheFormAgainWithItsValues) {
    CancelledAt("100", "10");
    EXPECT_TRUE(Creates().empty());
    EXPECT_EQ(model.ConfirmState().Caption("l_sell_buy"), Str(243));
    EXPECT_EQ(model.ConfirmState().Caption("l_price"), Str(500) + "100.00");
    EXPECT_EQ(model.ConfirmState().Caption("l_quantity"), Str(501) + "10");
    EXPECT_EQ(model.ConfirmState().Caption("OKBtn"), Str(729));
    EXPECT_EQ(controls.Volume.Text(), "10");
    EXPECT_FALSE(model.State().Get("Price").bold);
}

TEST_F(Confirmation, AQuantityBeyondTwoBillionIsShownAsTyped) {
    CancelledAt("1", "3000000000");
    EXPECT_EQ(model.ConfirmState().Caption("l_quantity"), Str(501) + "3 000 000 000");
    EXPECT_EQ(model.State().Caption("L_Quantity"), Str(501) + "3 000 000 000");
}

// The quantity's label echoes the digits typed, whatever their count: a
// count too long for any order is shown as typed, never rounded.
TEST_F(OrderDlg, TheQuantitysEchoIsTheNumberTyped) {
    const std::pair<const char*, const char*> cases[] = {{"999999999999999999", "999 999 999 999 999 999"},
                                                         {"12 345", "12 345"},
                                                         {"0042", "42"},
                                                         {"", "0"},
                                                         {"12a3", "12"}};
    Type([&] {
        for (const auto& [typed, shown] : cases) {
            controls.Volume.SetText(typed);
            model.VolumeChange();
            EXPECT_EQ(model.State().Caption("L_Quantity"), Str(501) + shown) << typed;
        }
    }, 2);
    model.ShowModal(NewOrder(0));
}

// The confirmation says what goes out: a limit order's price and money
// volume, a market order's "market" in place of the zeros it sends.
TEST_F(Confirmation, AMarketOrderIsConfirmedAtTheMarketNotAtZero) {
    host.confirm = true;
    view.confirmAnswer = 2;
    Type([this] {
        controls.Type.SetItemIndex(1);
        model.TypeChanged();
        controls.Direction.SetItemIndex(0);
        model.DirectionClick();
        controls.Volume.SetText("5");
        model.VolumeChange();
        model.TrdAccChange(0);
    });
    Type(nullptr, 2);
    EXPECT_EQ(model.ShowModal(NewOrder()), 2);
    ASSERT_EQ(view.confirms, 1);
    EXPECT_EQ(model.ConfirmState().Caption("l_price"), Str(500) + Str(499));
    EXPECT_FALSE(model.ConfirmState().Visible("l_volume"));
    EXPECT_EQ(model.ConfirmState().Caption("l_quantity"), Str(501) + "5");
    // A limit order afterwards shows its price and volume again.
    view.confirms = 0;
    CancelledAt("100", "10");
    EXPECT_EQ(model.ConfirmState().Caption("l_price"), Str(500) + "100.00");
    EXPECT_TRUE(model.ConfirmState().Visible("l_volume"));
    EXPECT_EQ(model.ConfirmState().Caption("l_volume"), Str(242) + ": 1 000.00");
}

TEST_F(OrderDlg, AnInstrumentDeletedWhileTheFormIsOpenEndsTheDialog) {
    Fill(0, "100", "10");
    view.steps.back().fill = [fill = view.steps.back().fill] {
        fill();
        Delete(InstrumentGroup, Share);
    };
    EXPECT_EQ(model.ShowModal(NewOrder()), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Str(821)});
    EXPECT_TRUE(Creates().empty());
}

TEST_F(OrderDlg, AnInstrumentDeletedWhileTheConfirmationIsUpEndsTheDialog) {
    host.confirm = true;
    view.whileConfirm = [] { Delete(InstrumentGroup, Share); };
    Fill(0, "100", "10");
    EXPECT_EQ(model.ShowModal(NewOrder()), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Str(821)});
    EXPECT_TRUE(Creates().empty());
}

// What the form shows goes while it is open: the order changed or the deal
// whose commission is entered ends the dialog with Str 821; the chosen
// account has the accounts listed anew and the form shown again. Nothing
// is sent on what has gone.
struct OrderGoneCase {
    const char* name;
    int mode;                // 0 a new order, 1 an order changed, 3 a deal's commission
    std::uint32_t gid, id;   // what goes
    int execs;               // how often the form came up
};

void PrintTo(const OrderGoneCase& c, std::ostream* os) { *os << c.name; }

class Gone : public EntryModel, public ::testing::WithParamInterface<OrderGoneCase> {};

TEST_P(Gone, WhileTheFormIsOpenNothingIsSent) {
    const OrderGoneCase& c = GetParam();
    Create(OrderGroup, 5001, 53,
           {{"Number", 77}, {"TrdAccId", static_cast<int>(Acc01)}, {"Direction", 0}, {"Price", 100.0},
            {"Quantity", 10}, {"RestQuantity", 10}, {"State", 1}});
    Create(2004, 7001, 27,
           {{"TrdAccId", static_cast<int>(Acc01)}, {"Serial", 55}, {"Direction", 0}, {"Price", 100.0},
            {"Quantity", 10}, {"State", 0}});
    TDlgShow show;
    show.mode = c.mode;
    show.instrumentId = Share;
    show.change = c.mode != 0;
    if (c.mode == 1) {
        FindItem(wtOrders, 5001)->ItemToControls();
        show.item = {OrderGroup, 5001};
    } else if (c.mode == 3) {
        FindItem(wtDeals, 7001)->ItemToControls();
        show.source = {2004, 7001};
    }
    Type([&] {
        if (c.mode == 0) {
            controls.Direction.SetItemIndex(0);
            model.DirectionClick();
            controls.Price.SetText("100");
            controls.Volume.SetText("10");
            model.TrdAccChange(0);
        } else {
            controls.Price.SetText("101");
        }
        Delete(c.gid, c.id);
    });
    EXPECT_EQ(model.Show(show), 2);
    EXPECT_EQ(view.execs, c.execs);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Str(821)});
    const auto frames = protocolHost().Take();
    EXPECT_TRUE(frames.empty()) << frames.size() << " frames sent";
    if (c.mode == 0) {
        EXPECT_EQ(model.Accounts().size(), 1u) << "the accounts listed anew";
        EXPECT_EQ(model.AccountIndex(), 0) << "the one account left is chosen";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Gone,
                         ::testing::Values(OrderGoneCase{"TheOrderChanged", 1, OrderGroup, 5001, 1},
                                           OrderGoneCase{"TheDealOfTheCommission", 3, 2004, 7001, 1},
                                           OrderGoneCase{"TheChosenAccount", 0, 19, Acc01, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrderDlg, TheFeedIsHeldWhileTheDialogRunsAndANestedCallAnswersCancel) {
    bool heldInside = false;
    int nested = 0;
    Fill(0, "100", "10");
    view.steps.back().fill = [&, fill = view.steps.back().fill] {
        fill();
        heldInside = busy.Busy();
        nested = model.ShowModal(NewOrder());
    };
    EXPECT_EQ(model.ShowModal(NewOrder()), 1);
    EXPECT_TRUE(heldInside);
    EXPECT_EQ(nested, 2);
    EXPECT_FALSE(busy.Busy());
    EXPECT_EQ(Creates().size(), 1u);
}

// A refused order is told and comes back in the dialog. The user here works
// through the trade library: he hears of refusals, of his own orders too,
// only with the setting that shows them (MO) on.
class RefusedOrder : public EntryModel, public ::testing::WithParamInterface<bool> {};

TEST_P(RefusedOrder, ComesBackAfterTheSendingCallWithItsValues) {
    const bool shown = GetParam();
    protocolHost().mo = shown;
    Fill(1, "99.5", "40");
    // The server refuses while the waiting form is up.
    waiting().whileOpen = [this] { RefuseFirstCreate(1402); };
    EXPECT_EQ(model.ShowModal(NewOrder()), 1);
    waiting().whileOpen = nullptr;
    if (!shown) {
        EXPECT_TRUE(Boxes().empty());
        EXPECT_TRUE(view.posted.empty()) << "the order does not come back";
        EXPECT_FALSE(busy.Busy());
        return;
    }
    EXPECT_EQ(Boxes(), std::vector<std::string>{ServerErrorText(1402)});
    ASSERT_EQ(view.posted.size(), 1u);
    EXPECT_TRUE(busy.Busy());  // nothing from the feed until the dialog is back
    Type(nullptr, 2);
    view.RunPosted();
    EXPECT_FALSE(busy.Busy());
    EXPECT_EQ(controls.Volume.Text(), "40");
    EXPECT_EQ(TextToFloat(controls.Price.Text()), 99.5);
    EXPECT_EQ(controls.Direction.ItemIndex(), 1);
    EXPECT_EQ(orderHost.log.size(), 1u);  // the sent order's record only
}

INSTANTIATE_TEST_SUITE_P(OutsideErrors, RefusedOrder, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Shown") : std::string("Hidden"); });

TEST_F(OrderDlg, ARefusedOrderComesBackOnTheAccountItWasSentOn) {
    protocolHost().mo = true;  // refusals shown: the user here works through the trade library
    Fill(0, "100", "10");
    // The second of the two stock accounts.
    view.steps.back().fill = [this, fill = view.steps.back().fill] {
        fill();
        model.TrdAccChange(1);
    };
    waiting().whileOpen = [this] { RefuseFirstCreate(1402); };
    EXPECT_EQ(model.ShowModal(NewOrder()), 1);
    waiting().whileOpen = nullptr;
    ASSERT_EQ(view.posted.size(), 1u);
    Type(nullptr, 2);
    view.RunPosted();
    ASSERT_EQ(model.AccountIndex(), 1);
    EXPECT_EQ(model.Accounts()[1].id, Acc02);
    EXPECT_EQ(model.TrdAccId(), static_cast<std::int32_t>(Acc02));
}

TEST_F(OrderDlg, TheAutomaticModeSendsTheOrderLeftInTheForm) {
    testenv::SetUserType(utRoot);
    Fill(1, "99.5", "40");
    view.steps.back().fill = [this, fill = view.steps.back().fill] {
        fill();
        controls.avt.SetChecked(true);
    };
    EXPECT_EQ(model.ShowModal(NewOrder()), 1);
    EXPECT_TRUE(view.timer);
    ASSERT_EQ(Creates().size(), 1u);
    model.AutoTick();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(controls.avt.Checked());
    EXPECT_EQ(Creates().size(), 1000u);
    EXPECT_EQ(controls.Volume.Text(), "40");
    EXPECT_EQ(controls.Direction.ItemIndex(), 1);
    EXPECT_EQ(model.TrdAccId(), static_cast<std::int32_t>(Acc01));
}

TEST_F(OrderDlg, AnOrderIsChangedWithTheRestQuantityAlwaysCarried) {
    Create(OrderGroup, 5001, 53,
           {{"Number", 77}, {"TrdAccId", static_cast<int>(Acc01)}, {"Direction", 0}, {"Price", 100.0},
            {"Quantity", 10}, {"RestQuantity", 10}, {"State", 1}});
    TItem* order = FindItem(wtOrders, 5001);
    ASSERT_NE(order, nullptr);
    order->ItemToControls();
    TOrderCall call;
    call.mode = 1;
    call.change = true;
    call.instrumentId = Share;
    call.item = {wtOrders, 5001};
    Type([this] { controls.Price.SetText("101.25"); });
    EXPECT_EQ(model.ShowModal(call), 1);
    const auto frames = protocolHost().Take();
    ASSERT_EQ(frames.size(), 1u);
    // The action's header (oper, session, first index, number, group and the
    // order's number: 23 bytes), then the mask and the fields.
    ASSERT_GT(frames[0].size(), 23u);
    EXPECT_EQ(frames[0][1], 11);
    EXPECT_EQ(Hex({frames[0].begin() + 23, frames[0].end()}), Hex(Golden("request_limit_order_change")));
}

// A deal's account changed from its dialog: the form gives back 1, its OK,
// and the account chosen stays with the dialog for the deal's request (the
// account's number as the call's result would read as another button).
TEST_F(OrderDlg, ADealsAccountChoiceAnswersOKAndKeepsTheAccount) {
    TDlgShow show;
    show.mode = 2;
    show.change = true;
    show.instrumentId = Share;
    Type([&] {
        controls.Direction.SetItemIndex(0);
        controls.Price.SetText("100");
        controls.Volume.SetText("10");
        model.TrdAccChange(1);
    });
    EXPECT_EQ(model.Show(show), 1);
    EXPECT_EQ(model.TrdAccId(), static_cast<std::int32_t>(Acc02));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Creates().empty());
}

// An order that cannot be written to its file is said to be unsaved, and
// the form comes back: no "saved" box and no record of an order made.
TEST_F(OrderDlg, AnOrderTheFileCannotTakeIsSaidUnsavedAndTheFormComesBack) {
    host.toFile = true;
    const std::string blocker = files.path() + "blocker";
    ASSERT_TRUE(WriteFileAtomically(blocker, "a file where the folder would be"));
    host.folder = blocker + "/";
    Fill(1, "1851.5", "100");
    EXPECT_EQ(model.ShowModal(NewOrder()), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"The order could not be saved to a file"});
    EXPECT_EQ(view.execs, 2);
    EXPECT_TRUE(orderHost.log.empty());
    EXPECT_TRUE(Creates().empty());
}

// A line offering more than 2 147 483 647 pieces gives the dialog that
// volume, not a negative one.
TEST_F(OrderDlg, ALineOfferingMoreThanTheSignedRangeGivesItsWholeVolume) {
    Create(QuotGroup, 3101, 31, {{"Price", 100.0}, {"SellVolume", 3000000000u}, {"BuyVolume", 0}});
    TOrderCall call = NewOrder();
    call.quoteId = 3101;
    std::string volume;
    Type([&] { volume = controls.Volume.Text(); }, 2);
    model.ShowModal(call);
    EXPECT_EQ(TextToFloat(volume), 3000000000.0) << volume;
}

// ---- saved order files

TEST_F(OrderDlg, ASavedOrderIsTheRecordByteForByteAndNeverReplacedWithinASecond) {
    host.toFile = true;
    Fill(1, "1851.5", "100");
    Fill(1, "1851.5", "100");
    model.ShowModal(NewOrder());
    model.ShowModal(NewOrder());
    EXPECT_TRUE(Creates().empty());
    const std::string first = files.path() + std::to_string(TradeDate) + "_" + std::to_string(host.serverTime);
    std::ifstream in(first, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 200u);
    std::vector<std::uint8_t> expected(200, 0);
    const std::vector<std::uint8_t> head = {
        0xeb, 0x03, 0x00, 0x00, 0x53, 0x48, 0x41, 0x52, 0x45, 0x31};
    std::copy(head.begin(), head.end(), expected.begin());
    expected[40] = 1;
    expected[41] = 2;
    const std::uint8_t price[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0xee, 0x9c, 0x40, 0x64, 0x00, 0x00, 0x00,
                                  0x00, 0x00, 0x00, 0x00, 0xf0, 0x99, 0x06, 0x41, 0x0e, 0x03, 0xe9, 0x07,
                                  0x0f, 0x1e, 0x0a, 0x00, 0x41, 0x43, 0x43, 0x2d, 0x30, 0x31};
    std::copy(std::begin(price), std::end(price), expected.begin() + 44);
    EXPECT_EQ(Hex(bytes), Hex(expected));
    std::ifstream second(first + "_1", std::ios::binary);
    EXPECT_TRUE(second.good());
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Order saved", "Order saved"}));
    EXPECT_EQ(orderHost.log.size(), 2u);
}

}  // namespace
}  // namespace entrytest

namespace entrytest {
namespace {

// A price outside a band that may not be crossed disables the button that
// sends: the dialog's OK without the confirmation, the confirmation's OK
// with it. The band is checked as the price is typed (the key handler) and
// stepped, and when the account or the direction changes; a price the
// program writes leaves it as it was. The check only blocks buttons: an OK
// that reaches the dialog all the same sends, and so does the automatic
// mode, which shows no form.
struct BandCase {
    const char* name;
    bool confirm;
};

void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class BandBlocks : public EntryModel, public ::testing::WithParamInterface<BandCase> {};

TEST_P(BandBlocks, ABandThatMayNotBeCrossedBlocksOKOrTheConfirmationsOK) {
    const BandCase& c = GetParam();
    testenv::SetUserType(utRoot);
    host.confirm = c.confirm;
    Instrument({{"LastDeal", 50.0, 0}, {"LastDealPriceDispPerc", 10.0}});
    // The button that sends is enabled: true, disabled: false.
    auto sends = [&] {
        return c.confirm ? model.ConfirmState().Enabled("OKBtn") && model.State().Enabled("Button1")
                         : model.State().Enabled("Button1");
    };
    auto key = [&](const char* price) {
        model.PriceKeyPress(price);
        controls.Price.SetText(price);
        model.PriceChange();
    };
    Type([&] {
        controls.Direction.SetItemIndex(0);
        model.DirectionClick();
        key("56");
        controls.Volume.SetText("10");
        model.VolumeChange();
        EXPECT_FALSE(sends());
        EXPECT_EQ(model.State().Caption("l_att_txt"), "from the last deal price more than 10% (code 1004)");
        model.TrdAccChange(0);
        EXPECT_FALSE(sends()) << "the account's change checks the price again";
        // Typed back inside the band, OK again.
        key("55");
        EXPECT_TRUE(sends());
        // Written by the program: the band stays as it was.
        controls.Price.SetText("56");
        model.PriceChange();
        EXPECT_TRUE(sends());
        controls.Price.SetText("55");
        model.PriceChange();
        model.StepPrice(true);
        EXPECT_EQ(controls.Price.Text(), "55.01");
        EXPECT_FALSE(sends()) << "a step checks the new price";
        controls.avt.SetChecked(true);
    });
    // OK reaches the dialog all the same: the order goes out.
    EXPECT_EQ(model.ShowModal(NewOrder()), 1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Creates().size(), 1u);
    EXPECT_EQ(view.confirms, c.confirm ? 1 : 0);
    // The automatic mode shows no form and sends the order left in it.
    model.AutoTick();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(controls.avt.Checked());
    EXPECT_EQ(Creates().size(), 1000u);
}

INSTANTIATE_TEST_SUITE_P(Cases, BandBlocks,
                         ::testing::Values(BandCase{"WithoutConfirmation", false},
                                           BandCase{"WithConfirmation", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A deal is shown with its price in the limit order's layout, whatever
// order the form showed last, or none yet.
struct DealViewCase {
    const char* name;
    int typeBefore;  // the order type the form shows before, -1 none
    int mode;        // 2 the deal shown, 3 its commission
};

void PrintTo(const DealViewCase& c, std::ostream* os) { *os << c.name; }

class DealView : public EntryModel, public ::testing::WithParamInterface<DealViewCase> {};

TEST_P(DealView, ShowsTheDealsPrice) {
    const DealViewCase& c = GetParam();
    Create(2004, 7001, 27,
           {{"TrdAccId", static_cast<int>(Acc01)}, {"Serial", 55}, {"Direction", 0}, {"Price", 1851.5},
            {"Quantity", 1000}, {"State", 0}});
    controls.Type.SetItemIndex(c.typeBefore);
    FindItem(wtDeals, 7001)->ItemToControls();
    TDlgShow show;
    show.mode = c.mode;
    show.change = c.mode == 3;
    show.instrumentId = Share;
    show.source = {2004, 7001};
    bool priceShown = false;
    std::string price;
    Type(
        [&] {
            priceShown = model.State().Visible("Price");
            price = controls.Price.Text();
        },
        2);
    EXPECT_EQ(model.Show(show), 2);
    EXPECT_TRUE(priceShown);
    EXPECT_EQ(TextToFloat(price), 1851.5);
    EXPECT_EQ(controls.Type.ItemIndex(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DealView,
                         ::testing::Values(DealViewCase{"FirstDialogOfTheRun", -1, 2},
                                           DealViewCase{"AfterAMarketOrder", 1, 2},
                                           DealViewCase{"CommissionAfterAMarketOrder", 1, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// A deal's commission is checked at OK when its group is enabled; its own
// fields take the focus, and nothing is sent from the dialog itself. The
// caller reads the amount from the text skipping what is no digit, so a
// pasted "1,5" would go out as 15: it is refused instead.
struct CommissionCase {
    const char* name;
    std::uint32_t account;
    const char* perCent;
    const char* money;
    const char* focus;  // "" accepted
};

void PrintTo(const CommissionCase& c, std::ostream* os) { *os << c.name; }

class CommissionChecks : public EntryModel, public ::testing::WithParamInterface<CommissionCase> {};

TEST_P(CommissionChecks, RefuseWhatIsNoAmountWhileTheGroupIsEnabled) {
    const CommissionCase& c = GetParam();
    Create(2004, 7001, 27,
           {{"TrdAccId", static_cast<int>(c.account)}, {"Serial", 55}, {"Direction", 0}, {"Price", 1851.5},
            {"Quantity", 1000}, {"State", 0}});
    FindItem(wtDeals, 7001)->ItemToControls();
    TDlgShow show;
    show.mode = 3;
    show.change = true;
    show.instrumentId = Share;
    show.source = {2004, 7001};
    Type([&] {
        controls.ComissPrc.SetText(c.perCent);
        controls.Comission.SetText(c.money);
    });
    const int result = model.Show(show);
    const auto texts = Boxes();
    if (!*c.focus) {
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(texts.empty()) << texts.front();
        EXPECT_EQ(view.execs, 1);
        if (c.account == Acc01) {
            EXPECT_EQ(controls.Comission.Text(), "9257.5") << "the money as plain text";
        }
    } else {
        EXPECT_EQ(result, 2) << "the form again, then the script's Cancel";
        EXPECT_EQ(texts, std::vector<std::string>{"Wrong commission entered"});
        ASSERT_FALSE(view.focus.empty());
        EXPECT_EQ(view.focus.back(), std::string(c.focus) + " selected");
    }
    EXPECT_TRUE(Creates().empty());
}

// ACC-02 requires confirmation: its deal's commission group is disabled.
INSTANTIATE_TEST_SUITE_P(Cases, CommissionChecks,
                         ::testing::Values(CommissionCase{"BadPerCent", Acc01, "1,5", "10", "ComissPrc"},
                                           CommissionCase{"BadMoney", Acc01, "0.5", "1,5", "Comission"},
                                           CommissionCase{"MinusMoney", Acc01, "0.5", "-3", "Comission"},
                                           CommissionCase{"Amounts", Acc01, "0.5", "9 257.50", ""},
                                           CommissionCase{"GroupDisabled", Acc02, "1,5", "1,5", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Once the form has closed it takes a new order's looks, whatever its mode:
// a deal's commission shown again after a failed check is shown so.
TEST_F(OrderDlg, AfterEveryShowingTheFormTakesANewOrdersLooks) {
    Create(2004, 7001, 27,
           {{"TrdAccId", static_cast<int>(Acc01)}, {"Serial", 55}, {"Direction", 0}, {"Price", 1851.5},
            {"Quantity", 1000}, {"State", 0}});
    FindItem(wtDeals, 7001)->ItemToControls();
    TDlgShow show;
    show.mode = 3;
    show.instrumentId = Share;
    show.source = {2004, 7001};
    Type([&] {
        EXPECT_EQ(model.State().Get("form").background, std::optional<std::uint32_t>(entrycolors::Olive));
        controls.ComissPrc.SetText("1,5");
        controls.Comission.SetText("10");
    });
    Type(
        [&] {
            EXPECT_EQ(model.State().Get("form").background, std::optional<std::uint32_t>(entrycolors::ButtonFace));
            EXPECT_TRUE(model.State().Enabled("Panel1"));
            EXPECT_TRUE(model.State().Visible("Button1"));
        },
        2);
    EXPECT_EQ(model.Show(show), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Wrong commission entered"});
    EXPECT_EQ(view.execs, 2);
}

TEST_F(OrderDlg, AYieldThatIsNoNumberIsRefusedBeforeThePrice) {
    Instrument({{"Dohod", 1}});
    Fill(0, "1,5", "10");
    view.steps.back().fill = [&, fill = view.steps.back().fill] {
        fill();
        EXPECT_TRUE(model.State().Visible("OpeningYield"));
        controls.OpeningYield.SetText("7,5");
    };
    EXPECT_EQ(model.ShowModal(NewOrder()), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Str(773)});
    ASSERT_FALSE(view.focus.empty());
    EXPECT_EQ(view.focus.back(), "OpeningYield selected");
    EXPECT_TRUE(Creates().empty());
}

// A band's block belongs to the price that made it: a market order in the
// same dialog, or the next dialog, has OK enabled.
TEST_F(OrderDlg, ABandsBlockGoesWithItsPrice) {
    Instrument({{"LastDeal", 50.0, 0}, {"LastDealPriceDispPerc", 10.0}});
    Type(
        [this] {
            controls.Direction.SetItemIndex(0);
            model.DirectionClick();
            model.PriceKeyPress("56");
            controls.Price.SetText("56");
            model.PriceChange();
            ASSERT_FALSE(model.State().Enabled("Button1"));
            controls.Type.SetItemIndex(1);
            model.TypeChanged();
            EXPECT_TRUE(model.State().Enabled("Button1")) << "a market order has no price to forbid";
            EXPECT_EQ(model.State().Caption("l_att_txt"), "");
            controls.Type.SetItemIndex(0);
            model.TypeChanged();
            model.PriceKeyPress("56");
            controls.Price.SetText("56");
            model.PriceChange();
            EXPECT_FALSE(model.State().Enabled("Button1"));
        },
        2);
    EXPECT_EQ(model.ShowModal(NewOrder()), 2);
    bool enabled = false;
    Type([&] { enabled = model.State().Enabled("Button1"); }, 2);
    EXPECT_EQ(model.ShowModal(NewOrder()), 2);
    EXPECT_TRUE(enabled) << "the next dialog starts without the last one's block";
}

}  // namespace
}  // namespace entrytest
