// The repo and automatic repo deal reports read from signed documents:
// the order and the groups of the rows, the sign each volume gets from the
// terminal's own deal, the obligation's values, the numbers reformatted,
// the sorted rows beside the documents, and the documents refused before
// anything is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QRegularExpression>
#include <QPdfWriter>

#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "documents/DealReportForm.h"
#include "documents/model/RepoDealReport.h"
#include "platform/CodePage.h"
#include "market/Firms.h"
#include "tests/documents/PdfTools.h"
#include "tests/support/ContextSession.h"
#include "tests/support/SessionState.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WindowManager.h"

namespace {

using namespace dealreport;

// A deal report window that is up (the tests show one at a time).
TFormDealSign* ShownForm() {
    // Hidden forms are passed over, so the answer is null when none is up. The form is not taken
    // over here: a caller that wants it gone deletes it, as the tests do through a unique_ptr.
    TFormDealSign* form = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TFormDealSign*>(w); f && f->isVisible()) form = f;
    return form;
}

// The literals here are UTF-8 while the documents are Windows-1251, so text that goes into a
// document, or is looked for in the sorted rows, passes through this.
std::string W(const std::string& utf8) { return FromUtf8(CodePage::Win1251, utf8); }

// The signature follows the last deal's lines. Its lines are numbered so a test can tell that the
// last one, "sig 10", arrived.
void Signature(std::vector<std::string>& lines) {
    for (int i = 1; i <= kSignatureLines; ++i) lines.push_back("sig " + std::to_string(i));
}

// The defaults make one readable deal, so a test changes just the field it is about. The volumes
// carry blanks between digit groups, as the reader must accept them.
struct AutoDeal {
    std::string participant = "ТОО Ромашка", code = "ALFA01", kind = "RepoOpen", serial = "1", account = "ALFA-R";
    std::string volumeOpen = "1 000", volumeClose = "1 010.5", quantity = "100", state = "ОК";
};

// Writes 15 lines for each deal, in the order the reader takes them by position, then the
// signature. The order is not that of the struct: the quantity stands between the two volumes.
// Moving a line here shifts the meaning of those after it.
std::vector<std::string> AutoDocument(const std::vector<AutoDeal>& deals) {
    std::vector<std::string> lines;
    for (const AutoDeal& d : deals)
        for (const std::string& l : {std::string("14.03.2025"), std::string("10:07:02"), d.participant, d.code, d.kind,
                                     d.serial, d.account, std::string("12.5"), d.volumeOpen, std::string("KZTK"),
                                     d.quantity, d.volumeClose, std::string("1850.0"), std::string("1851.5"), d.state})
            lines.push_back(W(l));
    Signature(lines);
    return lines;
}

// The terminal's requested deals, and each time a report asked for a deal
// the terminal does not hold.
struct Held {
    std::vector<RepoDealFacts> facts;
    std::vector<std::int64_t> missed;
    // The function returned keeps a pointer to this Held, so the Held must outlive the report
    // calls that use it. A deal asked for twice and not found is listed twice, in the order asked,
    // which lets tests count lookups as well as failures.
    RepoDealLookup Lookup() {
        return [this](std::int64_t serial, const std::string& account) {
            std::optional<RepoDealFacts> found = FactsLookup(facts)(serial, account);
            if (!found) missed.push_back(serial);
            return found;
        };
    }
};

// Runs both steps, reading and the print pass, so an error of either one reaches the caller. The
// caller's list of missed deals is replaced, not added to; the print pass gets no lookup, so the
// list is complete once the read ends.
Report ReadAuto(const std::vector<AutoDeal>& deals, const std::vector<RepoDealFacts>& facts = {},
                std::vector<std::int64_t>* missed = nullptr) {
    Held held{facts, {}};
    const std::vector<std::string> lines = AutoDocument(deals);
    AutoRepoReport r = ReadAutoRepoReport(lines, static_cast<std::int32_t>(deals.size()), held.Lookup());
    if (missed) *missed = held.missed;
    PrintAutoRepoReport(r, lines);
    return r;
}

// As with AutoDeal, the defaults are a readable deal. Its account "ALFA-R" is the one Facts()
// gives, so the two match as soon as their numbers do.
struct RepoDeal {
    std::string participant = "ТОО Ромашка", market = "Рынок из документа", serial = "1", instrument = "MUM120_R";
    std::string account = "ALFA-R", operation = "Продажа", status = "РООК", priceOpen = "105.2", priceClose = "105.56";
    std::string quantity = "50", volumeOpen = "5 260", volumeClose = "5 278", risk = "1.5";
    std::string paidSeller = "10", paidBuyer = "20", percentSeller = "0.1", percentBuyer = "0.2";
};

// Writes 20 lines for each deal, then the signature. The seller's paid amount and percents come
// before the buyer's here, while the printed row has the buyer first.
std::vector<std::string> RepoDocument(const std::vector<RepoDeal>& deals) {
    std::vector<std::string> lines;
    for (const RepoDeal& d : deals)
        for (const std::string& l : {std::string("14.03.2025"), std::string("10:07:02"), d.participant, d.market,
                                     d.serial, d.instrument, d.account, d.operation, d.status, d.priceOpen,
                                     d.priceClose, d.quantity, d.volumeOpen, d.volumeClose, std::string("8.92"), d.risk,
                                     d.paidSeller, d.paidBuyer, d.percentSeller, d.percentBuyer})
            lines.push_back(W(l));
    Signature(lines);
    return lines;
}

// Read as it arrives, then its print pass.
RepoReport ReadRepoLines(const std::vector<std::string>& lines, std::int32_t count,
                         const std::vector<RepoDealFacts>& facts = {}, std::vector<std::int64_t>* missed = nullptr) {
    // The lookup goes to the print pass alone, as the read only sorts and groups the lines. An
    // error from the print pass leaves before the missed list is handed over.
    Held held{facts, {}};
    RepoReport r = ReadRepoReport(lines, 7, count);
    PrintRepoReport(r, lines, held.Lookup());
    if (missed) *missed = held.missed;
    return r;
}

RepoReport ReadRepo(const std::vector<RepoDeal>& deals, const std::vector<RepoDealFacts>& facts = {},
                    std::vector<std::int64_t>* missed = nullptr) {
    return ReadRepoLines(RepoDocument(deals), static_cast<std::int32_t>(deals.size()), facts, missed);
}

// State 0 stands for a leg that is done, and the sign tests use 4 for one still waiting.
// Counterparty and obligation stay unset, so the report falls back to the document unless a test
// fills them.
RepoDealFacts Facts(std::uint32_t serial, bool sell, bool closingLeg = false, int state = 0) {
    RepoDealFacts f;
    f.serial = serial;
    f.account = "ALFA-R";
    f.sell = sell;
    f.closingLeg = closingLeg;
    f.state = state;
    return f;
}

// The rows come in the order of the report, not of the document, so index 0 is the first deal
// after sorting.
std::vector<std::vector<std::string>> Deals(const Report& r) {
    std::vector<std::vector<std::string>> out;
    for (const Band& b : r.bands)
        if (b.type == Band::Deal) out.push_back(b.cells);
    return out;
}

// The bands in one line each: "P name", "C code", "K kind", "D serial", "-".
std::vector<std::string> Walk(const Report& r) {
    // Group bands and deals are told by their first cell; a rule and a total need no text.
    // Comparing the whole walk checks order, grouping and the place of each rule at once.
    std::vector<std::string> walk;
    for (const Band& b : r.bands) {
        switch (b.type) {
        case Band::Participant: walk.push_back("P " + b.cells[0]); break;
        case Band::TradeCode: walk.push_back("C " + b.cells[0]); break;
        case Band::RepoKind: walk.push_back("K " + b.cells[0]); break;
        case Band::Deal: walk.push_back("D " + b.cells[0]); break;
        case Band::Rule: walk.push_back("-"); break;
        case Band::InstrumentTotal: walk.push_back("T"); break;
        }
    }
    return walk;
}

// A document the report cannot read ends with the error of the step that
// fails, in the words of that step.
void ExpectError(const std::function<void()>& read, const std::string& error, const char* what) {
    // Some messages depend on the language, such as the one about the number of deals, so the
    // Russian ones are switched on for the call and the earlier setting is put back. The message
    // is compared whole, not searched for a part.
    const int language = LangRus;
    LangRus = 1;
    try {
        read();
        ADD_FAILURE() << what;
    } catch (const std::exception& e) {
        EXPECT_EQ(e.what(), error) << what;
    }
    LangRus = language;
}

TEST(AutoRepoDealReport, OneDealIsOnePageOfOneGroupOfEachLevel) {
    const Report r = ReadAuto({AutoDeal{}});
    EXPECT_EQ(r.kind, Kind::AutoRepo);
    EXPECT_EQ(r.market, kAutoRepoMarket);
    EXPECT_EQ(r.subtitle, "Он-лайн отчет по отдельной сделке авторепо");
    EXPECT_EQ(Walk(r), (std::vector<std::string>{"P ТОО Ромашка", "C ALFA01", "K RepoOpen", "D 1", "-"}));
    // The row has its own order: the closing volume follows the quantity, and the account follows
    // the number. Volumes are regrouped to two decimals, so "1 010.5" becomes "1 010.50", while
    // the rate "12.5" and the two prices stay as written.
    EXPECT_EQ(Deals(r)[0], (std::vector<std::string>{"1", "ALFA-R", "12.5", "1 000.00", "KZTK", "100", "1 010.50",
                                                     "1850.0", "1851.5", "ОК"}));
    EXPECT_EQ(r.signatureLines.back(), "sig 10");
    EXPECT_TRUE(r.sortFileName.empty()) << "the automatic repo report writes no sorted rows";
    EXPECT_EQ(r.notes.front(), "          КОА: количество объекта авторепо");
    // The subtitle depends on the number of deals: one deal has the singular wording, two have the
    // plural.
    EXPECT_EQ(ReadAuto({AutoDeal{}, AutoDeal{}}).subtitle, "Он-лайн отчет по сделкам авторепо");
}

TEST(AutoRepoDealReport, RowsGroupByParticipantTradingCodeAndRepoKind) {
    // The rows sort by participant, then trading code, then repo kind, then number, and each
    // change of a level opens new bands for the levels below it. All compare as text: "RepoClose"
    // stands before "RepoOpen", and deal "10" before deal "9". In UTF-8 "ё" would come after "а",
    // so the order also shows that the sort runs on the document's own bytes.
    std::vector<AutoDeal> deals(6);
    deals[0].participant = "ёж";
    deals[1].participant = "ад";
    deals[1].serial = "9";
    deals[2].participant = "ад";
    deals[2].serial = "10";
    deals[3].participant = "ад";
    deals[3].kind = "RepoClose";
    deals[4].participant = "ад";
    deals[4].code = "ALFA00";
    deals[5].participant = "ёж";
    deals[5].code = "BETA01";
    const Report r = ReadAuto(deals);
    // Windows-1251 puts "ё" before "а".
    EXPECT_EQ(Walk(r), (std::vector<std::string>{"P ёж", "C ALFA01", "K RepoOpen", "D 1", "-", "C BETA01",
                                                 "K RepoOpen", "D 1", "-", "P ад", "C ALFA00", "K RepoOpen", "D 1",
                                                 "-", "C ALFA01", "K RepoClose", "D 1", "-", "K RepoOpen", "D 10",
                                                 "D 9", "-"}));
}

TEST(AutoRepoDealReport, AClosingRepoKindSwapsTheVolumeTitles) {
    AutoDeal open, close;
    close.kind = kRepoClose;
    // The loop reads the bands of a temporary report. Binding a member of it keeps the whole
    // report alive to the end of the loop; going through a function that returns a reference would
    // not.
    for (const Band& b : ReadAuto({open, close}).bands) {
        if (b.type != Band::RepoKind) continue;
        // The kind's band carries the titles of the two volume columns in its second and third
        // cells. For a closing repo the first volume column is headed as the closing volume and
        // the second as the opening one.
        const bool closing = b.cells[0] == kRepoClose;
        EXPECT_EQ(b.cells[1], closing ? "*объем закрытия" : "*объем открытия") << b.cells[0];
        EXPECT_EQ(b.cells[2], closing ? "*объем открытия" : "*объем закрытия") << b.cells[0];
    }
}

// One leg of a deal and the two volumes its row must show. With found false the terminal holds no
// deal, and the side, leg and state are not used. The opening volume comes last so that a case can
// leave it out.
struct SignCase {
    const char* what;
    bool found, sell, closingLeg;
    int state;
    const char *open, *close;
    const char* volumeOpen = "1 000";
};

class AutoRepoSign : public ::testing::TestWithParam<SignCase> {};

TEST_P(AutoRepoSign, AnOpeningLegNotDoneTurnsTheSidesVolume) {
    const SignCase& c = GetParam();
    std::vector<RepoDealFacts> facts;
    if (c.found) facts.push_back(Facts(1, c.sell, c.closingLeg, c.state));
    std::vector<std::int64_t> missed;
    AutoDeal deal;
    deal.volumeOpen = c.volumeOpen;
    const Report r = ReadAuto({deal}, facts, &missed);
    // Cells 3 and 6 are the opening and the closing volume of the row.
    EXPECT_EQ(Deals(r)[0][3], c.open);
    EXPECT_EQ(Deals(r)[0][6], c.close);
    EXPECT_EQ(missed.size(), c.found ? 0u : 1u) << "the deal is looked up once, as its block is read";
}

INSTANTIATE_TEST_SUITE_P(
    Legs, AutoRepoSign,
    ::testing::Values(SignCase{"opening sale done", true, true, false, 0, "1 000.00", "1 010.50"},
                      SignCase{"opening sale waiting", true, true, false, 4, "-1 000.00", "1 010.50"},
                      // Nought is no amount owed either way: no "-0.00".
                      SignCase{"opening sale waiting of no volume", true, true, false, 4, "0.00", "1 010.50", "0"},
                      SignCase{"opening purchase waiting", true, false, false, 4, "1 000.00", "-1 010.50"},
                      SignCase{"closing sale waiting", true, true, true, 4, "1 000.00", "1 010.50"},
                      SignCase{"closing purchase done", true, false, true, 0, "1 000.00", "1 010.50"},
                      SignCase{"not among the terminal's deals", false, true, false, 4, "1 000.00", "1 010.50"}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in the name of a case, so blanks
        // and the apostrophe are replaced: "the terminal's deals" gives "the_terminal_s_deals".
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        std::replace(name.begin(), name.end(), '\'', '_');
        return name;
    });

TEST(AutoRepoDealReport, TheDealIsFoundByNumberAndTradeAccount) {
    // One held deal has the right number with another account, the other the right account with
    // another number. Both are waiting sales on an opening leg, so a match on half the key would
    // show as "-1 000.00".
    RepoDealFacts other = Facts(1, true, false, 4);
    other.account = "BETA-R";
    RepoDealFacts number2 = Facts(2, true, false, 4);
    std::vector<std::int64_t> missed;
    const Report r = ReadAuto({AutoDeal{}}, {other, number2}, &missed);
    EXPECT_EQ(Deals(r)[0][3], "1 000.00") << "another account's deal of the number is not this one";
    EXPECT_EQ(missed, std::vector<std::int64_t>{1});
}

// Both repo reports read a deal number by the program's integer
// conversion before they look the deal up: a sign is read, a number past
// 32 bits is none (it is not the deal its low 32 bits name).
TEST(RepoDealReports, TheDealNumberIsReadAsA32BitInteger) {
    // A null error marks a number that must be accepted; otherwise it is the message both reports
    // must give.
    struct Case {
        const char *serial, *error;
    };
    // The first two read as 7, the number of the held deal. 4294967303 is 2^32 + 7, so cutting it
    // to 32 bits would wrongly find that deal. 2147483648 is one more than the largest signed
    // 32-bit integer.
    const Case cases[] = {{"+7", nullptr},
                          {" 7", nullptr},
                          {"4294967303", "'4294967303' is not a valid integer value"},
                          {"2147483648", "'2147483648' is not a valid integer value"}};
    for (const Case& c : cases) {
        AutoDeal a;
        a.serial = c.serial;
        RepoDeal r;
        r.serial = c.serial;
        if (c.error) {
            ExpectError([&] { ReadAuto({a}, {Facts(7, true, false, 4)}); }, c.error, c.serial);
            ExpectError([&] { ReadRepo({r}, {Facts(7, true)}); }, c.error, c.serial);
            continue;
        }
        std::vector<std::int64_t> missed;
        // The minus proves that the deal was found, since an unknown deal leaves the volumes
        // unsigned. The two reports turn different columns: the waiting opening sale its opening
        // volume here, the repo sale in its opening status the closing volume below.
        EXPECT_EQ(Deals(ReadAuto({a}, {Facts(7, true, false, 4)}, &missed))[0][3], "-1 000.00") << c.serial;
        EXPECT_TRUE(missed.empty()) << c.serial;
        EXPECT_EQ(Deals(ReadRepo({r}, {Facts(7, true)}, &missed))[0][10], "-5 278.00") << c.serial;
        EXPECT_TRUE(missed.empty()) << c.serial;
    }
}

TEST(AutoRepoDealReport, TheQuantityLosesItsFractionAndGroupsItsDigits) {
    AutoDeal d;
    d.quantity = "1234567.9";
    EXPECT_EQ(Deals(ReadAuto({d}))[0][5], "1 234 567");
    // The fraction is cut towards zero: -20.9 gives -20, where rounding down would give -21.
    d.quantity = "-20.9";
    EXPECT_EQ(Deals(ReadAuto({d}))[0][5], "-20");
}

TEST(AutoRepoDealReport, TwoHundredDealsEndCleanlyEvenWhenTheLastParticipantIsEmpty) {
    // The largest count the reader accepts, with the deals from index 150 on having no
    // participant. The empty name sorts before the others, so its group opens the report and must
    // still get a band of its own, and just one.
    std::vector<AutoDeal> deals(kMaxDeals);
    for (std::size_t i = 0; i < deals.size(); ++i) {
        deals[i].serial = std::to_string(1000 + i);
        if (i >= 150) deals[i].participant = "";
    }
    const Report r = ReadAuto(deals);
    EXPECT_EQ(Deals(r).size(), deals.size());
    const std::vector<std::string> walk = Walk(r);
    EXPECT_EQ(walk.front(), "P ");
    EXPECT_EQ(std::count(walk.begin(), walk.end(), "P "), 1);
    EXPECT_EQ(walk.back(), "-");
}

TEST(AutoRepoDealReport, TheFirstDealsPrefixNamesTheConfirmer) {
    AutoDeal first, second;
    // The text between the two "+++" marks is the confirmer, and what follows them is the
    // participant. The prefix is cut from each deal before the rows sort, so "ТОО Ландыш" stands
    // first although it came second.
    first.participant = "+++КОНФ+++ТОО Ромашка";
    second.participant = "+++КОНФ+++ТОО Ландыш";
    second.serial = "2";
    const Report r = ReadAuto({first, second});
    EXPECT_TRUE(r.confirmerMode);
    EXPECT_EQ(r.confirmer, "КОНФ");
    EXPECT_EQ(Walk(r)[0], "P ТОО Ландыш");
    EXPECT_FALSE(ReadAuto({second}).confirmer.empty());
    EXPECT_FALSE(ReadAuto({AutoDeal{}}).confirmerMode);
}

TEST(AutoRepoDealReport, ADamagedDocumentIsRefusedSayingWhy) {
    AutoDeal blanks, serial, volume;
    // Blanks between digits are accepted in a volume, as the default "1 000" shows, but not in the
    // quantity of this report.
    blanks.quantity = "1 234";
    serial.serial = "12a";
    volume.volumeClose = "много";
    ExpectError([&] { ReadAuto({blanks}); }, "'1 234' is not a valid floating point value",
                "a quantity with blanks between its digit groups");
    ExpectError([&] { ReadAuto({serial}); }, "'12a' is not a valid integer value", "a deal number that is no whole number");
    ExpectError([&] { ReadAuto({volume}); }, "'много' is not a valid floating point value", "a volume that is no number");
    // The lines are indexed from 0, so index 14 is the fifteenth and last line of the first block.
    ExpectError([&] { ReadAutoRepoReport(std::vector<std::string>(14, "1"), 1, FactsLookup({})); }, "List index out of bounds (14)",
                "fewer lines than the deal needs");
    // The document holds one deal while the count says 201. The error is about the count, not
    // about a missing line, so the count is checked before the lines are read.
    ExpectError([&] { ReadAutoRepoReport(AutoDocument({AutoDeal{}}), 201, FactsLookup({})); },
                "Документ отчета по сделкам поврежден: число сделок 201 вне 0..200", "201 deals");
    // Nought lies within the 0..200 of the other message, yet a document of no deals is refused,
    // with a different error.
    ExpectError([&] { ReadAutoRepoReport(AutoDocument({}), 0, FactsLookup({})); }, "Range check error", "a document of no deals");
}

// Each block is read whole before the next one (its lines, its number,
// its deal looked up, its volumes); the quantity is converted only when
// its row prints, cut to a whole number of 64 bits.
TEST(AutoRepoDealReport, EachBlockIsReadInTurnAndTheQuantityWhenItsRowPrints) {
    AutoDeal badNumber, plain;
    badNumber.serial = "12a";
    std::vector<std::string> lines = AutoDocument({badNumber, plain});
    // 20 lines are the whole first block of 15 and 5 of the second. A reader that collected the
    // lines of both blocks first would end with an index error instead of the bad number.
    lines.resize(20);
    ExpectError([&] { ReadAutoRepoReport(lines, 2, FactsLookup({})); }, "'12a' is not a valid integer value",
                "a bad number in the first block before missing lines");

    AutoDeal second;
    second.serial = "2";
    second.volumeOpen = "много";
    Held held;
    // The second deal is already among the missed ones when its volume fails, so the lookup comes
    // before the volumes are converted.
    ExpectError([&] { ReadAutoRepoReport(AutoDocument({plain, second}), 2, held.Lookup()); },
                "'много' is not a valid floating point value", "the second block's volume");
    EXPECT_EQ(held.missed, (std::vector<std::int64_t>{1, 2})) << "both deals looked up, each with its block";

    // Neither quantity fits in 32 bits, and both must come out whole; the second also loses its
    // fraction.
    struct Case {
        const char *quantity, *shown;
    } cases[] = {{"10000000000000000", "10 000 000 000 000 000"}, {"5000000000.7", "5 000 000 000"}};
    for (const Case& c : cases) {
        AutoDeal d;
        d.quantity = c.quantity;
        EXPECT_EQ(Deals(ReadAuto({d}))[0][5], c.shown) << c.quantity;
    }
    AutoDeal huge;
    // The largest signed 64-bit integer is about 9.22e18, so 1e19 reads as a number but cannot be
    // cut to a whole one. The failure comes from the conversion, not from reading the text.
    huge.quantity = "1e19";
    ExpectError([&] { ReadAuto({huge}); }, "Invalid floating point operation", "a quantity no 64 bits hold");
}

// The rows are sorted and written for other programs before any of their
// numbers is read; the print pass reads them, looks each deal up, and ends
// with the first failure, a lookup's too.
TEST(RepoDealReport, NumbersAreReadInThePrintPassAfterTheSortedRowsAreMade) {
    RepoDeal price;
    price.priceOpen = "дорого";
    const std::vector<std::string> lines = RepoDocument({price});
    // The bad price does not stop this step: it just copies the text into the sorted rows, as the
    // next check shows. The same report then fails in the print pass.
    RepoReport r = ReadRepoReport(lines, 7, 1);
    EXPECT_NE(r.sortFile.find(W("дорого")), std::string::npos);
    ExpectError([&] { PrintRepoReport(r, lines, FactsLookup({})); }, "'дорого' is not a valid floating point value",
                "a price that is no number");

    const std::vector<std::string> plain = RepoDocument({RepoDeal{}});
    RepoReport held = ReadRepoReport(plain, 7, 1);
    // Stands for a lookup that fails rather than finds nothing. Its exception must come through
    // with its message unchanged, from the full print pass and from the loading of the first row
    // alike.
    const RepoDealLookup noPayments = [](std::int64_t, const std::string&) -> std::optional<RepoDealFacts> {
        throw Exception("Wrong this in TItemGroup::GetCount()");
    };
    ExpectError([&] { PrintRepoReport(held, plain, noPayments); }, "Wrong this in TItemGroup::GetCount()",
                "an obligation without its payments");
    ExpectError([&] { StartRepoPrint(held, noPayments); }, "Wrong this in TItemGroup::GetCount()",
                "the first row loaded before the preview");
}

TEST(RepoDealReport, RowsGroupByParticipantAndInstrumentWithARuleUnderEachInstrument) {
    // Rows sort by participant, instrument and number, all as text. An instrument has no band of
    // its own in the walk; only the rule shows where it ends. So "AAA" of "ад" closes with a rule
    // before the deals "10" and "9" of the default instrument. The differing operation of the last
    // deal does not split its group.
    std::vector<RepoDeal> deals(5);
    deals[0].participant = "ад";
    deals[0].serial = "9";
    deals[1].participant = "ад";
    deals[1].serial = "10";
    deals[2].participant = "ад";
    deals[2].instrument = "AAA";
    deals[3].participant = "ёж";
    deals[4].participant = "ёж";
    deals[4].serial = "10";
    deals[4].operation = "Покупка";
    const Report r = ReadRepo(deals);
    EXPECT_EQ(r.kind, Kind::Repo);
    EXPECT_EQ(r.subtitle, "Он-лайн отчет по сделкам репо");
    EXPECT_EQ(Walk(r), (std::vector<std::string>{"P ёж", "D 1", "D 10", "-", "P ад", "D 1", "-", "D 10", "D 9", "-"}));
    EXPECT_EQ(ReadRepo({RepoDeal{}}).subtitle, "Он-лайн отчет по отдельной сделке репо");
    EXPECT_EQ(r.notes.back(), "     Операция: S - продажа; B - покупка");
}

// The terminal's side, the document's status and opening volume, then the two volumes expected.
// The closing volume is the default "5 278" in each case.
struct RepoSignCase {
    const char* what;
    bool sell;
    const char *status, *volumeOpen, *open, *close;
};

class RepoSign : public ::testing::TestWithParam<RepoSignCase> {};

TEST_P(RepoSign, TheSidesVolumeOfTheLegCarriesTheMinus) {
    const RepoSignCase& c = GetParam();
    RepoDeal d;
    d.status = c.status;
    d.volumeOpen = c.volumeOpen;
    d.operation = "Покупка";  // the document's operation does not decide
    // The terminal's deal sets the signs while the operation cell still shows the document's word.
    // A sale case therefore prints "B" beside the signs of a sale.
    const std::vector<std::string> cells = Deals(ReadRepo({d}, {Facts(1, c.sell)}))[0];
    EXPECT_EQ(cells[9], c.open);
    EXPECT_EQ(cells[10], c.close);
    EXPECT_EQ(cells[3], "B");
}

// The status tells the leg, the terminal's deal the side. On the opening leg a sale turns the
// closing volume and a purchase the opening one; on the closing leg it is the other way round. The
// status "РЗОжПод" counts as closing too. The minus is put before the finished text, so a volume
// of -5 260 that gets one reads "--5 260.00".
INSTANTIATE_TEST_SUITE_P(
    Legs, RepoSign,
    ::testing::Values(RepoSignCase{"sale_opening", true, "РООК", "5 260", "5 260.00", "-5 278.00"},
                      RepoSignCase{"sale_closing", true, "РЗОК", "5 260", "-5 260.00", "5 278.00"},
                      RepoSignCase{"purchase_opening", false, "РООК", "5 260", "-5 260.00", "5 278.00"},
                      RepoSignCase{"purchase_closing", false, "РЗОжПод", "5 260", "5 260.00", "-5 278.00"},
                      RepoSignCase{"a_negative_volume_gets_the_sign_in_front", false, "РООК", "-5 260", "--5 260.00", "5 278.00"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(RepoDealReport, ADealTheTerminalDoesNotHoldShowsTheDocumentWithoutSignOrCounterparty) {
    std::vector<std::int64_t> missed;
    // The terminal holds deal 2 and the document names deal 1, so the lookup misses although the
    // accounts agree.
    const Report r = ReadRepo({RepoDeal{}}, {Facts(2, true)}, &missed);
    const std::vector<std::string> cells = Deals(r)[0];
    EXPECT_EQ(cells[4], "-");
    EXPECT_EQ(cells[9], "5 260.00");
    EXPECT_EQ(cells[10], "5 278.00");
    EXPECT_EQ(cells[12], "1.50");
    EXPECT_EQ(missed, (std::vector<std::int64_t>{1, 1})) << "as the row is loaded, and for its counterparty";
}

TEST(RepoDealReport, TheObligationsValuesReplaceTheDocumentsWithTwoDecimals) {
    RepoDealFacts facts = Facts(1, true);
    facts.counterparty = "BETA";
    // The values stand as risk level, paid by the seller, paid by the buyer, the seller's
    // percents, the buyer's percents. The row prints the buyer before the seller, so the second
    // and third swap places, and so do the last two. Different values in each field make a mix-up
    // visible.
    facts.obligation = RepoDealFacts::Obligation{2.346, 1000.5, 2000.25, 3.1, 0.004};
    const std::vector<std::string> cells = Deals(ReadRepo({RepoDeal{}}, {facts}))[0];
    EXPECT_EQ(cells[4], "BETA");
    EXPECT_EQ(cells[12], "2.35") << "risk level";
    EXPECT_EQ(cells[13], "2 000.25") << "paid by the buyer";
    EXPECT_EQ(cells[14], "1 000.50") << "paid by the seller";
    EXPECT_EQ(cells[15], "0.00") << "the buyer's percents";
    EXPECT_EQ(cells[16], "3.10") << "the seller's percents";
    EXPECT_EQ(Deals(ReadRepo({RepoDeal{}}, {Facts(1, true)}))[0][16], "0.10") << "no obligation: the document's";
}

TEST(RepoDealReport, NumbersAreRegroupedAndTheOperationIsSOrB) {
    RepoDeal d;
    d.priceOpen = "1 234.5";
    d.quantity = "1 000 000";
    // Copied after the price and quantity are set, so both rows share the price "1 234.5", which
    // is printed with four decimals. The numbers "1" and "2" keep the rows in this order after
    // sorting.
    RepoDeal lower = d;
    lower.operation = "продажа";
    lower.serial = "2";
    // Above 2 147 483 647, the largest signed 32-bit integer. Unlike the automatic repo report,
    // this one accepts blanks between the digits of a quantity.
    lower.quantity = "3 000 000 000";
    const std::vector<std::vector<std::string>> cells = Deals(ReadRepo({d, lower}));
    EXPECT_EQ(cells[0][6], "1 234.5000");
    EXPECT_EQ(cells[0][7], "105.5600");
    EXPECT_EQ(cells[0][8], "1 000 000");
    EXPECT_EQ(cells[1][8], "3 000 000 000") << "a quantity beyond 32 bits shown whole";
    EXPECT_EQ(cells[0][3], "S");
    EXPECT_EQ(cells[1][3], "B") << "only \"Продажа\" exactly is a sale";
    EXPECT_EQ(cells[0][11], "8.92") << "the yield as written";
}

TEST(RepoDealReport, TheSortedRowsKeepTheDocumentsTextsWithoutTheConfirmer) {
    // The participants arrive in reverse order, "Б" before "А", so the order found in the file
    // comes from the sort.
    RepoDeal b, a;
    b.participant = "+++КОНФ+++Б";
    a.participant = "+++КОНФ+++А";
    RepoDealFacts facts = Facts(1, true);
    // Nines in each field, so an obligation value that slipped into the file would stand where the
    // document's "1.5" is looked for.
    facts.obligation = RepoDealFacts::Obligation{9, 9, 9, 9, 9};
    const Report r = ReadRepo({b, a}, {facts});
    EXPECT_EQ(r.sortFileName, "_repo_sort");
    EXPECT_EQ(r.confirmer, "КОНФ");
    const std::string& f = r.sortFile;
    // Two deals of 20 lines each: the signature's lines are not among the sorted rows.
    EXPECT_EQ(std::count(f.begin(), f.end(), '\n'), 40);
    EXPECT_EQ(f.substr(0, 12), "14.03.2025\r\n");
    EXPECT_LT(f.find("\r\n" + W("А") + "\r\n"), f.find("\r\n" + W("Б") + "\r\n"));
    EXPECT_NE(f.find("\r\n" + W("Рынок из документа") + "\r\n"), std::string::npos) << "line 4 as received";
    EXPECT_NE(f.find("\r\n5 260\r\n"), std::string::npos) << "numbers as received";
    EXPECT_NE(f.find("\r\n1.5\r\n"), std::string::npos) << "the document's risk level, not the obligation's";
    EXPECT_EQ(f.find("+++"), std::string::npos);
}

TEST(RepoDealReport, TwoHundredDealsAreAllShown) {
    std::vector<RepoDeal> deals(kMaxDeals);
    // The numbers all differ, so no two rows are alike and a lost one changes the count.
    for (std::size_t i = 0; i < deals.size(); ++i) deals[i].serial = std::to_string(i + 1);
    EXPECT_EQ(Deals(ReadRepo(deals)).size(), deals.size());
}

TEST(RepoDealReport, ADamagedDocumentIsRefusedSayingWhy) {
    // The quantity must be a whole number here, so "10.5" is refused, whereas the automatic repo
    // report cuts its fraction. An empty number and a lone "-" are errors too, not read as nought
    // or as a missing value.
    RepoDeal fraction, price, serial, risk;
    fraction.quantity = "10.5";
    price.priceOpen = "дорого";
    serial.serial = "";
    risk.risk = "-";
    ExpectError([&] { ReadRepo({fraction}); }, "'10.5' is not a valid integer value", "a quantity that is no whole number");
    ExpectError([&] { ReadRepo({price}); }, "'дорого' is not a valid floating point value", "a price that is no number");
    ExpectError([&] { ReadRepo({serial}); }, "'' is not a valid integer value", "an empty deal number");
    ExpectError([&] { ReadRepo({risk}); }, "'-' is not a valid floating point value", "a risk level that is no number");
    // A negative count ends with the range error, before any line is asked for.
    ExpectError([&] { ReadRepoReport(RepoDocument({RepoDeal{}}), 7, -1); }, "Range check error", "a negative count");
    ExpectError([&] { ReadRepoReport(std::vector<std::string>(19, "x"), 7, 1); }, "List index out of bounds (19)",
                "fewer lines");
}

// A report painted into a PDF that qpdf checks; its pages' text.
std::vector<QString> PdfPages(const Report& report, const std::string& market, SignatureStatus status) {
    TFormDealSign form(report, "R7_1_repo", market);
    // The page header prints the signature's status, so it has to be set before the pages are
    // painted.
    form.SetSignatureStatus(status);
    testenv::TempDir dir("repodealreport");
    const std::string pdf = dir.path() + "report.pdf";
    {
        // The writer lives in a block of its own because the PDF is complete only once the writer
        // is destroyed; the tools that follow open the finished file.
        QPdfWriter writer(QString::fromStdString(pdf));
        pdftools::SetA4(writer, true, 150);
        form.PaintPages(writer);
    }
    EXPECT_TRUE(pdftools::Checks(pdf));
    std::vector<QString> pages;
    for (int page = 1; page <= pdftools::Pages(pdf); ++page) pages.push_back(pdftools::PageText(pdf, page));
    return pages;
}

TEST(AutoRepoDealReportPdf, EachParticipantHasItsOwnPageUnderTheHeader) {
    // The first deal belongs to one participant; the other two belong to the default one, with an
    // opening and a closing repo kind. That gives two pages for three deals, and both volume
    // headings on the second page.
    std::vector<AutoDeal> deals(3);
    deals[0].participant = "ТОО Ландыш";
    deals[2].kind = kRepoClose;
    deals[2].serial = "2";
    const std::vector<QString> pages = PdfPages(ReadAuto(deals), "", SignatureStatus::Valid);
    ASSERT_EQ(pages.size(), 2u);
    for (const QString& page : pages) {
        EXPECT_TRUE(page.contains("Он-лайн отчет по сделкам авторепо")) << page.toStdString();
        EXPECT_TRUE(page.contains("Верна"));
        EXPECT_FALSE(page.contains("Рынок:")) << "the automatic repo market is not named";
    }
    EXPECT_TRUE(pages[0].contains("Участник торгов:"));
    EXPECT_TRUE(pages[0].contains("ТОО Ландыш"));
    EXPECT_FALSE(pages[0].contains("ТОО Ромашка"));
    EXPECT_TRUE(pages[1].contains("ТОО Ромашка"));
    EXPECT_TRUE(pages[1].contains("Торговый код:"));
    EXPECT_TRUE(pages[1].contains("Вид репо:"));
    EXPECT_TRUE(pages[1].contains("*объем закрытия"));
    // The notes and the signature come after the last band, so they are looked for on the last
    // page.
    EXPECT_TRUE(pages[1].contains("КОА: количество объекта авторепо"));
    EXPECT_TRUE(pages[1].contains("sig 10"));
}

// A user of a firm ZETA, logged in as the kind a case names.
class LoggedInUser : public ::testing::TestWithParam<std::uint8_t> {
protected:
    // The session member is built before this body runs, so the groups and the user go into the
    // test's own session. The user's firm is linked by its id, 10, and so has to be in group 4
    // under that id.
    LoggedInUser() {
        own_.session.RootGroups.CreateStandard();
        auto* firm = new TFirm(10, FindGroup(4));
        firm->NickName = "ZETA firm";
        firm->LongCode = "ZETA";
        EXPECT_EQ(FindGroup(4)->Add(firm), 0);
        own_.session.State.UserFirmId = 10;
        testenv::SetUserType(GetParam());
    }
    // The groups are cleared in the body while the session member is still alive; members are
    // destroyed only afterwards.
    ~LoggedInUser() override {
        own_.session.RootGroups.Clear();
        ClearGroupPaths();
    }

private:
    testenv::ContextSession own_;
};

// The page header writes the internet trader's own firm into the
// participant's label; a participant's band fills it before it prints, so
// the firm shows where the band begins a page of its own: every participant
// of the automatic repo report after the first.
TEST_P(LoggedInUser, AnInternetTraderSeesHisFirmWhereAParticipantBeginsAPage) {
    std::vector<AutoDeal> deals(2);
    deals[0].participant = "ТОО Ландыш";
    const std::vector<QString> pages = PdfPages(ReadAuto(deals), "", SignatureStatus::Valid);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages[0].contains("ТОО Ландыш")) << "the first band prints under the report's first header";
    const bool itrader = GetParam() == utItrader;
    // On the second page exactly one of the two names stands: the trader's firm for an internet
    // trader, the participant for the other kind.
    EXPECT_EQ(pages[1].contains("ТОО Ромашка"), !itrader) << pages[1].toStdString();
    EXPECT_EQ(pages[1].contains("ZETA"), itrader) << pages[1].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, LoggedInUser, ::testing::Values(utItrader, utTrader));

// A report comes with a letter, after the command that asked for it, while
// the main window is the active one: under a window manager it still comes
// in front and takes the keyboard.
TEST(DealReportWindowManager, TheReportComesInFrontOfTheActiveMainWindow) {
    NEEDS_A_WINDOW_MANAGER();
    QWidget main;
    main.resize(800, 600);
    main.show();
    main.activateWindow();
    // The main window has to be active first, or the report coming in front of it would prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main, testenv::kWindowManagerWait));
    TDealReportWindows windows([](const std::string&) { return SignatureStatus::Valid; });
    Report r;
    r.kind = Kind::Online;
    windows.ShowReport(r, "/nowhere/R7_1", "Рынок");
    // Takes over the form so that it is deleted at the end, also when a check below stops the test
    // early.
    const std::unique_ptr<TFormDealSign> owned(ShownForm());
    TFormDealSign* form = owned.get();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowActive(form, testenv::kWindowManagerWait));
    std::vector<WId> stacking;
    // A window manager restacks in its own time, so the list is read again on each try until the
    // report is last in it, which is the top. An empty list counts as not yet there.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            stacking = testenv::Stacking();
            return !stacking.empty() && stacking.back() == form->winId();
        },
        testenv::kWindowManagerWait))
        << "the report is not the top of the stacking";
}

// The confirmer's caption of a form is emptied by the first document
// without a confirmer the form shows; later documents of that form print
// the confirmer's name without it. Each kind of report is a form of its own.
TEST(DealReportWindows, AFormThatShowedNoConfirmerPrintsLaterConfirmersWithoutTheCaption) {
    // One set of windows serves the whole test, as the emptied caption must carry over from one
    // report to the next.
    TDealReportWindows windows([](const std::string&) { return SignatureStatus::Valid; });
    std::vector<TFormDealSign*> seen;
    // Earlier forms stay alive, so the new one is found as the form not yet seen. Null means that
    // no new form came up, which the callers check.
    const auto show = [&](Kind kind, bool confirmer) -> TFormDealSign* {
        Report r;
        r.kind = kind;
        r.confirmerMode = confirmer;
        r.confirmer = confirmer ? "КОНФ" : "";
        windows.ShowReport(r, "/nowhere/R7_1_repo", "Рынок репо");
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TFormDealSign*>(w); form && std::find(seen.begin(), seen.end(), form) == seen.end()) {
                seen.push_back(form);
                return form;
            }
        return nullptr;
    };
    // Paints the form and looks for the caption on its first page. The name must be there in
    // either case, so a false answer means the caption alone is missing.
    const auto captioned = [](TFormDealSign* form) {
        testenv::TempDir dir("confirmercaption");
        const std::string pdf = dir.path() + "report.pdf";
        {
            QPdfWriter writer(QString::fromStdString(pdf));
            pdftools::SetA4(writer, true, 150);
            form->PaintPages(writer);
        }
        const QString text = pdftools::PageText(pdf, 1);
        EXPECT_TRUE(text.contains("КОНФ"));
        return text.contains("Участник системы подтверждения:");
    };
    // The order is the point: a repo report with a confirmer has the caption, one without empties
    // it, and the next repo report lacks it. The online report comes last to show that the
    // emptying did not reach its own form.
    TFormDealSign* first = show(Kind::Repo, true);
    ASSERT_TRUE(first);
    EXPECT_TRUE(captioned(first));
    ASSERT_TRUE(show(Kind::Repo, false));
    TFormDealSign* later = show(Kind::Repo, true);
    ASSERT_TRUE(later);
    EXPECT_FALSE(captioned(later)) << "the caption stays empty";
    TFormDealSign* other = show(Kind::Online, true);
    ASSERT_TRUE(other);
    EXPECT_TRUE(captioned(other)) << "another form keeps its caption";
    for (TFormDealSign* form : seen) delete form;
}

// Printing makes the report's pass again once the printer is chosen, and
// prints the bands of that pass; a cancelled choice makes none.
TEST(DealReportWindows, APrintMakesThePrintPassAgain) {
    TDealReportWindows windows([](const std::string&) { return SignatureStatus::Valid; });
    Report r;
    r.kind = Kind::Repo;
    r.bands = {{Band::Participant, {"ПЕРВЫЙ"}}};
    int passes = 0;
    // The second pass returns another text than the bands the report came with, so the printed
    // page tells which of the two was used. The counter is captured by reference and is declared
    // before the form's owner, so it outlives the form.
    r.printAgain = [&passes] {
        ++passes;
        return std::vector<Band>{{Band::Participant, {"ВТОРОЙ"}}};
    };
    windows.ShowReport(r, "/nowhere/R7_1_repo", "Рынок репо");
    const std::unique_ptr<TFormDealSign> owned(ShownForm());
    TFormDealSign* form = owned.get();
    ASSERT_NE(form, nullptr);
    // The form is owned by the pointer above and is read again after printing, so a close must not
    // delete it.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    testenv::TempDir dir("printagain");
    const std::string pdf = dir.path() + "printed.pdf";
    // The printer writes to a PDF file, so the test needs no real one and can read what was
    // printed.
    form->Printer().setOutputFormat(QPrinter::PdfFormat);
    form->Printer().setOutputFileName(QString::fromStdString(pdf));
    // Answers the printer's dialog once it is up.
    const auto answerThePrinter = [&](bool accept) {
        // The click below does not return while the printer's dialog is up, so the answer has to
        // come from a timer that fires inside the dialog's own event loop. The timer may be local
        // because it is needed only until the click returns.
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            // The report form may itself be the active modal widget, so it is left out; the timer
            // goes on until another dialog appears. It stops before answering, so one click gets
            // one answer.
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()); dialog && dialog != form) {
                answer.stop();
                if (accept) dialog->accept(); else dialog->reject();
            }
        });
        answer.start();
        form->findChild<QPushButton*>("Print")->click();
    };
    answerThePrinter(false);
    EXPECT_EQ(passes, 0);
    answerThePrinter(true);
    EXPECT_EQ(passes, 1);
    // The preview keeps the pages it was built with.
    ASSERT_EQ(form->Report().bands.size(), 1u);
    // Printing worked on a set of bands of its own and left the form's as they were.
    EXPECT_EQ(form->Report().bands[0].cells[0], "ПЕРВЫЙ");
    const QString printed = pdftools::PageText(pdf, 1);
    EXPECT_TRUE(printed.contains("ВТОРОЙ")) << printed.toStdString();
    EXPECT_FALSE(printed.contains("ПЕРВЫЙ"));
}

TEST(RepoDealReportPdf, TheDealsGoOnOverPagesWithoutTheirTitlesAndTheSignatureEndsThem) {
    // One participant and one instrument, so any new page comes from the number of rows and not
    // from a new group.
    std::vector<RepoDeal> deals(90);
    for (std::size_t i = 0; i < deals.size(); ++i) deals[i].serial = std::to_string(i + 1);
    Report report = ReadRepo(deals);
    // The header's date and time belong to the arrival of the report; reading the document is not
    // relied on to set them, so the test does.
    report.date = "14.03.2025";
    report.time = "10:07:02";
    const std::vector<QString> pages = PdfPages(report, "Рынок репо", SignatureStatus::Invalid);
    ASSERT_GE(pages.size(), 2u);
    for (const QString& page : pages) {
        EXPECT_TRUE(page.contains("Он-лайн отчет по сделкам репо")) << page.toStdString();
        EXPECT_TRUE(page.contains("Не верна"));
        EXPECT_TRUE(page.contains("Рынок репо"));
        EXPECT_TRUE(page.contains("10:07:02")) << "the time the document came";
    }
    EXPECT_TRUE(pages[0].contains("Контрагент"));
    // The second page continues the same participant, so no band with titles is printed there,
    // although the header checked above repeats.
    EXPECT_FALSE(pages[1].contains("Контрагент")) << "the titles print with the participant's band only";
    EXPECT_TRUE(pages.back().contains("Операция: S - продажа; B - покупка"));
    EXPECT_TRUE(pages.back().contains("sig 10"));
    EXPECT_FALSE(pages[0].contains("sig 10"));
}

// The column titles belong to the repo kind's band: deals that go on to
// the next page go on without them.
TEST(AutoRepoDealReportPdf, TheColumnTitlesPrintWithTheRepoKindsBandOnly) {
    // All the deals share participant, code and kind, so the kind's band is printed once, on the
    // first page. Each row carries the account "ALFA-R", which shows that the second page holds
    // deals.
    std::vector<AutoDeal> deals(70);
    for (std::size_t i = 0; i < deals.size(); ++i) deals[i].serial = std::to_string(i + 10);
    const std::vector<QString> pages = PdfPages(ReadAuto(deals), "", SignatureStatus::Valid);
    ASSERT_GE(pages.size(), 2u);
    EXPECT_TRUE(pages[0].contains("Объект авторепо"));
    EXPECT_TRUE(pages[1].contains("ALFA-R")) << "the deals go on";
    EXPECT_FALSE(pages[1].contains("Объект авторепо")) << pages[1].toStdString();
}

// A word of a PDF's first page and where it stands across the page.
struct Word {
    QString text;
    double left = 0, right = 0;
    double Centre() const { return (left + right) / 2; }
};

// Paints the report and asks pdftotext for the box of each word on page 1. The expression keeps
// the left and right edges and the text, and drops the heights, as only the place across the page
// matters. The block again closes the PDF before the tool reads it.
std::vector<Word> FirstPageWords(const Report& report) {
    TFormDealSign form(report, "R7_1_repo", "Рынок репо");
    testenv::TempDir dir("repoalign");
    const std::string pdf = dir.path() + "report.pdf";
    {
        QPdfWriter writer(QString::fromStdString(pdf));
        pdftools::SetA4(writer, true, 150);
        form.PaintPages(writer);
    }
    const QString html = pdftools::Tool("pdftotext", {"-f", "1", "-l", "1", "-bbox", QString::fromStdString(pdf), "-"}).out;
    static const QRegularExpression word(R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re");
    std::vector<Word> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The captures come as left, right, text, while Word takes the text first.
        words.push_back({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

// The risk level and the two interest columns are centred in their cells;
// the paid amounts stand to the right. Two values of different widths in
// one column show which: centred, their middles meet; to the right, their
// right ends.
TEST(RepoDealReportPdf, TheRiskAndInterestColumnsAreCentredThePaidAmountsRight) {
    // The field is a pointer to a member, so one loop can fill any of the columns. The narrow
    // value goes into the first deal and the wide one into the second.
    struct Case {
        std::string RepoDeal::*field;
        const char *narrow, *wide;
        bool centred;
    };
    // The values all differ, so each text is found in its own column. They stay below 1 000
    // because a blank between digit groups would split a value into two words.
    const Case cases[] = {{&RepoDeal::risk, "7", "999", true},
                          {&RepoDeal::percentBuyer, "8", "888", true},
                          {&RepoDeal::percentSeller, "6", "666", true},
                          {&RepoDeal::paidBuyer, "5", "555", false}};
    std::vector<RepoDeal> deals(2);
    deals[1].serial = "2";
    for (const Case& c : cases) {
        deals[0].*c.field = c.narrow;
        deals[1].*c.field = c.wide;
    }
    const std::vector<Word> words = FirstPageWords(ReadRepo(deals));
    // Values print with two decimals, so "7" is looked for as "7.00". One that is missing fails
    // the test but gives an empty word, so the other columns are still checked.
    const auto find = [&](const std::string& value) -> Word {
        const QString text = QString::fromStdString(value + ".00");
        const auto it = std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == text; });
        EXPECT_NE(it, words.end()) << value;
        return it == words.end() ? Word{} : *it;
    };
    for (const Case& c : cases) {
        const Word narrow = find(c.narrow), wide = find(c.wide);
        if (c.centred) {
            EXPECT_NEAR(narrow.Centre(), wide.Centre(), 1.0) << c.narrow;
        } else {
            EXPECT_NEAR(narrow.right, wide.right, 1.0) << c.narrow;
            // Equal right ends alone do not rule out centring of equally wide words. With the
            // right ends level, the middle of the narrow word must lie further right than that of
            // the wide one, here by more than 2.
            EXPECT_GT(narrow.Centre() - wide.Centre(), 2.0) << c.narrow;
        }
    }
}

}  // namespace
