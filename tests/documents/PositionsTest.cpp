// The positions window: the entries of a file matched with trade accounts,
// their money and instrument positions and the instruments of the account's
// market kind; repeated entries; the checks of the client sums; the order in
// which a load hands rows on and the requests that send them; the refresh
// of a row by its account; the position dialog for a row; and the window
// reading a file away from the UI thread and loading it one row at a time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <fstream>
#include <string>
#include <vector>

#include "core/ApplicationTitle.h"
#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/WndInfo.h"
#include "documents/PositionsForm.h"
#include "documents/model/PositionsModel.h"
#include "market/Accounts.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "tests/documents/PositionsFixture.h"
#include "tests/support/CatalogueLetters.h"
#include "tests/support/RequestBody.h"

namespace positionstest {
namespace {

using positions::TCheck;
using positions::TEntry;
using positions::TLoadCursor;
using positions::TPositionsModel;
using markettest::ApplyObject;
using markettest::ObjectFrame;

TEntry E(const std::string& code, const std::string& name, double value) {
    return {code, name, std::to_string(value), value};
}

struct Shown {
    char status;
    std::string account, instrument, current, next;
    bool operator==(const Shown&) const = default;
};

std::vector<Shown> Rows(const TPositionsModel& model) {
    std::vector<Shown> rows;
    for (int i = 0; i < model.RowCount(); ++i) {
        const positions::TRow& r = model.Row(i);
        rows.push_back({r.status, r.account, r.instrument, r.current, r.next});
    }
    return rows;
}

void PrintTo(const Shown& s, std::ostream* os) {
    *os << s.status << " " << s.account << " | " << s.instrument << " | " << s.current << " | " << s.next;
}

using Matching = PositionsFixture;

TEST_F(Matching, EntriesBecomeRowsOfTheirAccountsOrLinesOfTheLog) {
    TPositionsModel model{SessionContext()};
    const std::vector<TEntry> entries = {
        E("ST1", "KZT", 1000.5),       // money position of the account
        E("ST1", "BOND1", 250),        // position held, same value
        E("ST1", "BOND2", -3),         // not held yet: created
        E("ST1", "KZT_ISMT", 1),       // no such money position
        E("NOPE", "KZT", 1),           // no such trade account
        E("FT1", "BOND1", 1),          // instrument of the other market kind
        E("ST1", "UNKNOWN", 1),        // no such instrument
        E("", "KZT", 1),               // no code
    };
    std::vector<std::string> log;
    for (const TEntry& e : entries)
        if (auto line = model.AddEntry(e)) log.push_back(*line);
    EXPECT_EQ(Rows(model), (std::vector<Shown>{
                               {'D', "ST1", "KZT(счет ЦД)", "100.00", "1 000.50"},
                               {'L', "ST1", "Bond one", "250.00", "250.00"},
                               {'N', "ST1", "BOND2", "0", "-3.00"},
                           }));
    auto missing = [](const std::string& code, const std::string& name) {
        return "Торговый счет " + code + " не найден, \nлибо не соответствует типу рынка для инструмента " + name;
    };
    EXPECT_EQ(log, (std::vector<std::string>{missing("ST1", "KZT_ISMT"), missing("NOPE", "KZT"),
                                             missing("FT1", "BOND1"), missing("ST1", "UNKNOWN"),
                                             missing("", "KZT")}));
    EXPECT_EQ(model.Row(0).objId, 501u);
    EXPECT_EQ(model.Row(2).objId, 11u);
}

TEST_F(Matching, EveryMoneyCodeFindsItsFlaggedPositionWithItsLabel) {
    TPositionsModel model{SessionContext()};
    for (const char* code : {"KZT", "KZT_CLNT", "KZT_ISMT", "KZT_CLNTISMT"}) ASSERT_FALSE(model.AddEntry(E("OWN1", code, 7)));
    std::vector<std::string> labels;
    for (int i = 0; i < model.RowCount(); ++i) labels.push_back(model.Row(i).instrument);
    EXPECT_EQ(labels, (std::vector<std::string>{"KZT(счет ЦД)", "KZT (клиентский счет ЦД)", "KZT (счет МСПД)",
                                                "KZT (клиентский счет МСПД)"}));
}

// Two entries for one position: each row shows the value it was read with,
// the position's new value is the later one, and the sums run over the
// rows, so that position counts twice.
TEST_F(Matching, RepeatedEntriesKeepTheirOwnValuesAndCountInEveryRow) {
    TPositionsModel model{SessionContext()};
    model.AddEntry(E("ST1", "KZT", 10));
    model.AddEntry(E("ST1", "BOND2", 4));
    model.AddEntry(E("ST1", "KZT", 20));
    model.AddEntry(E("ST1", "BOND2", 5));
    EXPECT_EQ(model.Row(0).next, "10.00");
    EXPECT_EQ(model.Row(2).next, "20.00");
    EXPECT_EQ(model.Row(1).next, "4.00");
    EXPECT_EQ(model.Row(3).next, "5.00");
    // 20 once is within the own account's client money of 30; twice it is not.
    EXPECT_EQ(model.CheckSums(), TCheck::Stock);
}

TEST_F(Matching, AnotherFileIsMatchedAnewAndNumberedFromTheStart) {
    TPositionsModel model{SessionContext()};
    model.AddEntry(E("ST1", "KZT", 10));
    model.Clear();
    EXPECT_EQ(model.RowCount(), 0);
    EXPECT_FALSE(model.CanLoad());
    TradeAccount(15, "ST9", 160, 1, 0);
    // Accounts that came after the first file are found by the next one.
    EXPECT_FALSE(model.AddEntry(E("ST9", "BOND2", 1)));
    EXPECT_EQ(model.Row(0).status, 'N');
}

// The trade accounts are looked at again at each entry while none was
// found: accounts that arrive between two entries of a file are found by
// the later one.
TEST_F(Matching, TradeAccountsArrivingBetweenTwoEntriesAreFound) {
    for (std::uint32_t id : {11u, 12u, 13u, 14u, 16u, 17u}) FindGroup(19)->DeleteById(id, true);
    TPositionsModel model{SessionContext()};
    EXPECT_TRUE(model.AddEntry(E("ST1", "BOND1", 1))) << "no trade account yet";
    EXPECT_EQ(model.RowCount(), 0);
    ASSERT_TRUE(TradeAccount(11, "ST1", 150, 1, 0));
    EXPECT_FALSE(model.AddEntry(E("ST1", "BOND1", 2)));
    ASSERT_EQ(model.RowCount(), 1);
    EXPECT_EQ(model.Row(0).account, "ST1");
}

// The instruments are looked at as each entry comes: one that arrives
// between two entries of a file is found by the later one.
TEST_F(Matching, AnInstrumentArrivingBetweenTwoEntriesIsFound) {
    TPositionsModel model{SessionContext()};
    EXPECT_TRUE(model.AddEntry(E("ST1", "BOND4", 1))) << "not there yet";
    auto* bond = As<TInstrument>(markettest::ApplyObject(markettest::InstrumentBody(104, 304, 3030)));
    ASSERT_TRUE(bond);
    bond->ExtCode = "BOND4";
    EXPECT_FALSE(model.AddEntry(E("ST1", "BOND4", 2)));
    ASSERT_EQ(model.RowCount(), 1);
    EXPECT_EQ(model.Row(0).status, 'N');
    EXPECT_EQ(model.Row(0).next, "2.00");
}

struct SumCase {
    const char* name;
    std::vector<TEntry> entries;
    TCheck expected;
};

class Sums : public PositionsFixture, public ::testing::WithParamInterface<SumCase> {};

// The own stock account holds 30 client money and 8 client ISMT money; the
// own futures account 12 client money.
TEST_P(Sums, ClientMoneyMayNotExceedTheOwnAccounts) {
    TPositionsModel model{SessionContext()};
    for (const TEntry& e : GetParam().entries) model.AddEntry(e);
    EXPECT_EQ(model.CheckSums(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, Sums,
    ::testing::Values(
        SumCase{"StockWithin", {E("ST1", "KZT", 18), E("ST2", "KZT", 12)}, TCheck::Passed},
        SumCase{"StockWithinTheTolerance", {E("ST1", "KZT", 30.0001)}, TCheck::Passed},
        SumCase{"StockOver", {E("ST1", "KZT", 18), E("ST2", "KZT", 12.01)}, TCheck::Stock},
        SumCase{"IsmtOver", {E("ST2", "KZT_ISMT", 8.01)}, TCheck::Stock},
        // The own account's own money counts in no sum.
        SumCase{"OwnNotSummed", {E("OWN1", "KZT", 500)}, TCheck::Passed},
        SumCase{"FuturesOver", {E("FT1", "KZT", 10), E("FT2", "KZT", 2.01)}, TCheck::Futures},
        SumCase{"FuturesWithin", {E("FT1", "KZT", 10), E("FT2", "KZT", 2)}, TCheck::Passed},
        SumCase{"StockFirst", {E("ST1", "KZT", 31), E("FT1", "KZT", 13)}, TCheck::Stock}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Matching, FailedChecksSayWhichSection) {
    EXPECT_EQ(TPositionsModel::CheckMessage(TCheck::Stock),
              "Сумма клиентских счетов превышает входящую на агрегированном счете (Фондовая секция)");
    EXPECT_EQ(TPositionsModel::CheckMessage(TCheck::Futures),
              "Сумма клиентских счетов превышает входящую на агрегированном счете (Срочная секция)");
}

TEST_F(Matching, WithoutTheTradeAccountsTheCheckRaises) {
    TPositionsModel model{SessionContext()};
    model.AddEntry(E("ST1", "KZT", 1));
    FreeRoot(19);
    try {
        model.CheckSums();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Wrong this in TItemGroup::GetCount()");
    }
}

// A row whose position or trade account is gone since the file was read
// counts in neither check, is handed to no load and sends nothing.
TEST_F(Matching, RowsWhoseAccountIsGoneAreLeftOut) {
    TPositionsModel model{SessionContext()};
    model.AddEntry(E("ST1", "KZT", 31));    // 0: position 501, over the own stock money
    model.AddEntry(E("ST1", "BOND2", 4));   // 1: a new position of trade account 11
    model.AddEntry(E("FT1", "KZT", 13));    // 2: position 531, over the own futures money
    EXPECT_EQ(model.CheckSums(), TCheck::Stock);
    ApplyObject(catletters::Delete(150, 501));
    EXPECT_EQ(model.CheckSums(), TCheck::Futures);
    ApplyObject(catletters::Delete(153, 531));
    EXPECT_EQ(model.CheckSums(), TCheck::Passed);
    TLoadCursor cursor;
    EXPECT_EQ(model.NextLoadRow(cursor), std::optional<int>{1});
    EXPECT_EQ(model.NextLoadRow(cursor), std::nullopt);
    ApplyObject(catletters::Delete(19, 11));
    ASSERT_EQ(FindItem(wtTrdAccounts, 11), nullptr);
    TLoadCursor again;
    EXPECT_EQ(model.NextLoadRow(again), std::nullopt);
    for (int row = 0; row < model.RowCount(); ++row) EXPECT_FALSE(model.SendRow(row, {})) << row;
    EXPECT_TRUE(protocol.changes.empty());
    EXPECT_TRUE(protocol.creates.empty());
}

// Decreases go first, whatever the rows' order; a difference of 0.001 or
// less is no change; a new position of 0 is never sent and a negative one
// goes with the decreases.
TEST_F(Matching, ALoadHandsOnDecreasesBeforeIncreases) {
    TPositionsModel model{SessionContext()};
    model.AddEntry(E("ST1", "KZT", 200));       // 0: up from 100
    model.AddEntry(E("ST1", "BOND1", 100));     // 1: down from 250
    model.AddEntry(E("ST2", "KZT", 50.001));    // 2: 50 → 50.001 is no change
    model.AddEntry(E("ST1", "BOND2", 0));       // 3: new, 0
    model.AddEntry(E("ST2", "BOND2", -1));      // 4: new, negative
    model.AddEntry(E("ST2", "BOND3", 6));       // 5: new, positive
    TLoadCursor cursor;
    std::vector<int> order;
    while (auto row = model.NextLoadRow(cursor)) order.push_back(*row);
    EXPECT_EQ(order, (std::vector<int>{1, 4, 0, 5}));
}

TEST_F(Matching, ProgressIsToldEveryEleventhRowHandedOn) {
    TPositionsModel model{SessionContext()};
    for (int i = 0; i < 25; ++i) model.AddEntry(E("ST1", "KZT", 1));
    TLoadCursor cursor;
    std::vector<std::string> texts;
    for (int row = 0; row < 25; ++row)
        if (auto text = model.Progress(cursor, row)) texts.push_back(*text);
    EXPECT_EQ(texts, (std::vector<std::string>{"обработано 11 счетов из 26", "обработано 22 счетов из 26"}));
}

// A position account back from the server refreshes its rows; a new
// position turns the row that asked for it into its own.
TEST_F(Matching, ARowFollowsItsAccountAndANewPositionTakesItsRow) {
    TPositionsModel model{SessionContext()};
    model.AddEntry(E("ST1", "KZT", 200));
    model.AddEntry(E("ST1", "BOND2", 3.123456));
    TPosAcc* kzt = PositionById(501);
    kzt->InPos = 200;
    EXPECT_EQ(model.UpdateAccount(*kzt), std::vector<int>{0});
    EXPECT_EQ(Rows(model)[0], (Shown{'L', "ST1", "KZT(счет ЦД)", "200.00", "200.00"}));
    TPosAcc* created = Position(150, 505, "BOND2", 3.123456);
    EXPECT_EQ(model.UpdateAccount(*created), std::vector<int>{1});
    EXPECT_EQ(Rows(model)[1], (Shown{'L', "ST1", "Bond two", "3.12", "3.12"}));
    EXPECT_EQ(model.Row(1).objId, 505u);
    // The position holds the file's value: a later load has nothing to send.
    TLoadCursor cursor;
    EXPECT_EQ(model.NextLoadRow(cursor), std::nullopt);
    // Another account's position changes no row.
    EXPECT_TRUE(model.UpdateAccount(*PositionById(521)).empty());
}

using Sent = testenv::RequestBody;

// A changed position sends its incoming position alone, with every decimal
// the file gave (the grid shows cents); a new position is created in its
// trade account's position group with the instrument's code and the file's
// value; a row whose texts are equal sends nothing, and a row repeating an
// earlier one's account sends again.
TEST_F(Matching, RowsSendTheChangeOrTheCreateOfTheirPosition) {
    TPositionsModel model{SessionContext()};
    model.AddEntry(E("ST1", "KZT", 1000000.123456));
    model.AddEntry(E("ST1", "BOND1", 250.004));
    model.AddEntry(E("ST1", "BOND2", -3.000001));
    model.AddEntry(E("ST1", "KZT", 1000000.123456));
    std::vector<std::optional<std::uint16_t>> told;
    auto tell = [&told](std::optional<std::uint16_t> code) { told.push_back(code); };
    EXPECT_TRUE(model.SendRow(0, tell));
    EXPECT_FALSE(model.SendRow(1, tell));
    EXPECT_TRUE(model.SendRow(2, tell));
    EXPECT_TRUE(model.SendRow(3, tell));
    ASSERT_EQ(protocol.changes.size(), 2u);
    EXPECT_EQ(protocol.changes[1].objId, 501u);
    EXPECT_EQ(protocol.changes[0].objId, 501u);
    EXPECT_EQ(protocol.changes[0].bits, (std::vector<int>{3}));
    Sent change(protocol.changes[0].body);
    EXPECT_EQ(change.packet.GetDouble(), 1000000.123456);
    EXPECT_EQ(model.Row(0).next, "1 000 000.12");
    ASSERT_EQ(protocol.creates.size(), 1u);
    EXPECT_EQ(protocol.creates[0].gid, 150u);
    EXPECT_EQ(protocol.creates[0].type, TPosAcc::Type);
    Sent create(protocol.creates[0].body);
    EXPECT_EQ(create.packet.GetText(), "BOND2");
    EXPECT_EQ(create.packet.GetDouble(), -3.000001);
    // Each sender hears its request's end.
    protocol.changes[0].request.outcome(0);
    protocol.creates[0].request.outcome(1403);
    protocol.changes[1].request.outcome(0);
    EXPECT_EQ(told, (std::vector<std::optional<std::uint16_t>>{0, 1403, 0}));
}

// The dialog opens on the row's position, or for a new position with the
// instrument and the row's value chosen; the row then shows what it sent.
TEST_F(Matching, TheDialogOfARowComesPresetAndItsValueShowsInTheRow) {
    TPositionsModel model{SessionContext()};
    model.AddEntry(E("ST1", "BOND2", 4));
    model.AddEntry(E("ST1", "KZT", 20));
    accountDialogs.presetAnswer = [this] {
        accountDialogs.pos.InPos->SetText("7.5");
        return 1;
    };
    EXPECT_EQ(model.EditRow(0), 1);
    EXPECT_EQ(model.Row(0).next, "7.50");
    EXPECT_EQ(model.Row(0).status, 'N');
    accountDialogs.presetAnswer = nullptr;  // cancelled
    EXPECT_EQ(model.EditRow(1), 2);
    EXPECT_EQ(model.Row(1).next, "20.00");
    ASSERT_EQ(accountDialogs.opened.size(), 2u);
    EXPECT_EQ(accountDialogs.opened[0].objId, 0u);
    EXPECT_EQ(accountDialogs.opened[0].extra, 11u);
    EXPECT_EQ(accountDialogs.opened[1].objId, 501u);
    EXPECT_EQ(accountDialogs.opened[1].extra, 11u);
    EXPECT_EQ(accountDialogs.presets[0], (std::pair<std::uint32_t, double>{302, 4}));
}

// ---- the window

class Window : public PositionsFixture {
protected:
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = dir.path() + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    void Read(TfXMLPos& window, const std::string& path) {
        QSignalSpy done(&window, &TfXMLPos::ReadDone);
        window.ReadFile(QString::fromStdString(path));
        EXPECT_TRUE(window.Reading());
        ASSERT_TRUE(done.count() > 0 || done.wait(30000));
    }
    QPushButton* Button(TfXMLPos& window, const char* name) { return window.findChild<QPushButton*>(name); }

    testenv::TempDir dir{"positions"};
};

// An entry of no account found goes to the log; an error of the file's
// own is a modal error box, and the reading goes on after it.
TEST_F(Window, AFileIsListedWithItsRefusedEntriesInTheLogAndItsErrorsInBoxes) {
    TfXMLPos window;
    const std::string path = Write("p.xml", "<Root><Account><Code>ST1</Code>"
                                            "<Instrument><Name>KZT</Name><InPosition>1000.50</InPosition></Instrument>"
                                            "<Instrument><Name>BOND1</Name><InPosition>1 000</InPosition></Instrument>"
                                            "<Instrument><Name>NONE</Name><InPosition>1</InPosition></Instrument>"
                                            "</Account><Account/></Root>");
    EXPECT_FALSE(Button(window, "bbLoad")->isEnabled());
    QSignalSpy done(&window, &TfXMLPos::ReadDone);
    window.ReadFile(QString::fromStdString(path));
    EXPECT_FALSE(Button(window, "BitBtn1")->isEnabled());
    EXPECT_EQ(window.StatusText(), "Загрузка XML файла");
    ASSERT_TRUE(done.wait(30000));
    EXPECT_EQ(Rows(window.Model()), (std::vector<Shown>{{'D', "ST1", "KZT(счет ЦД)", "100.00", "1 000.50"}}));
    const QAbstractItemModel* grid = window.findChild<QTableView*>()->model();
    EXPECT_EQ(grid->index(0, 5).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black))
        << "a row whose values differ is drawn in black";
    EXPECT_EQ(window.LogText().toStdString(),
              "Торговый счет ST1 не найден, \nлибо не соответствует типу рынка для инструмента NONE");
    EXPECT_TRUE(Button(window, "BitBtn1")->isEnabled());
    EXPECT_EQ(window.StatusText(), "");
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, "По торговому счету ST1 у инструмента BOND1 неверное значение входящей 1 000");
    EXPECT_EQ(boxes.shown[1].text, "Неверное описание счета");
    EXPECT_EQ(boxes.shown[1].flags & MB_ICONERROR, unsigned(MB_ICONERROR));
}

struct BadFile {
    const char* name;
    std::string text;
    const char* message;  //!< followed by the file's path when it ends in a blank
};

class BadFiles : public Window, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFiles, AreRefusedWithABoxAndLeaveTheGridEmpty) {
    TfXMLPos window;
    const std::string path = GetParam().text.empty() ? dir.path() + "missing.xml" : Write("f.xml", GetParam().text);
    Read(window, path);
    EXPECT_EQ(window.Model().RowCount(), 0);
    EXPECT_FALSE(Button(window, "bbLoad")->isEnabled());
    std::string message = GetParam().message;
    if (message.back() == ' ') message += path;
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, message);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFiles,
    ::testing::Values(BadFile{"Missing", "", "Не удалось загрузить файл "},
                      BadFile{"Truncated", "<Root><Account><Code>ST1</Code>", "Не удалось загрузить файл "},
                      BadFile{"NoRoot", "<root><Account/></root>", "Неверный формат файла"}),
    [](const auto& info) { return std::string(info.param.name); });

// Accounts without a single valid entry leave nothing to load.
TEST_F(Window, AFileWithoutValidEntriesLeavesLoadDisabled) {
    TfXMLPos window;
    Read(window, Write("p.xml", "<Root><Account><Code>ST1</Code><Instrument><Name>KZT</Name></Instrument>"
                                "</Account></Root>"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "По торговому счету ST1 неверное описание инструмента KZT");
    EXPECT_FALSE(Button(window, "bbLoad")->isEnabled());
}

TEST_F(Window, ACancelledChoiceClosesTheWindowAndAChosenFileIsRead) {
    TfXMLPos window;
    window.SetFileChooser([](QWidget*) { return QString(); });
    window.show();
    window.BitBtn1Click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
    const QString path = QString::fromStdString(
        Write("p.xml", "<Root><Account><Code>ST1</Code><Instrument><Name>KZT</Name><InPosition>5</InPosition>"
                       "</Instrument></Account></Root>"));
    window.SetFileChooser([path](QWidget*) { return QString(path); });
    QSignalSpy done(&window, &TfXMLPos::ReadDone);
    window.BitBtn1Click();
    ASSERT_TRUE(done.wait(30000));
    EXPECT_EQ(window.Model().RowCount(), 1);
}

// Without any instrument list an instrument entry raises: the reading ends
// at it, with its text shown; the rows listed before it stay, the status
// keeps saying the file is being read and Load stays off.
TEST_F(Window, WithoutTheInstrumentListTheReadingEndsAtTheFirstInstrument) {
    FreeRoot(2);  // the market with its instruments
    delete TableWndInfo(wtInstruments, false);
    ASSERT_EQ(TableWndInfo(wtInstruments, false), nullptr);
    TfXMLPos window;
    Read(window, Write("p.xml", "<Root><Account><Code>ST1</Code>"
                                "<Instrument><Name>KZT</Name><InPosition>5</InPosition></Instrument>"
                                "<Instrument><Name>BOND1</Name><InPosition>7</InPosition></Instrument>"
                                "</Account><Account><Code>ST2</Code>"
                                "<Instrument><Name>KZT</Name><InPosition>6</InPosition></Instrument>"
                                "</Account></Root>"));
    EXPECT_EQ(Rows(window.Model()), (std::vector<Shown>{{'D', "ST1", "KZT(счет ЦД)", "100.00", "5.00"}}));
    // The failure is the application's to show, as if it had left the
    // command that began the reading.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "NULL pInfo in TfXMLPos::GetAcc()");
    EXPECT_EQ(boxes.shown[0].caption, ApplicationTitle);
    EXPECT_FALSE(window.Reading());
    EXPECT_EQ(window.StatusText(), "Загрузка XML файла");
    EXPECT_FALSE(Button(window, "bbLoad")->isEnabled());
    EXPECT_TRUE(Button(window, "BitBtn1")->isEnabled());
}

// The row's menu opens on a right press over a cell of the row that shows a
// text, right of its number; the press selects the row.
TEST_F(Window, TheMenuOfARowOpensOverItsCellsOnly) {
    TfXMLPos window;
    window.show();
    Read(window, Write("p.xml", "<Root><Account><Code>ST1</Code>"
                                "<Instrument><Name>KZT</Name><InPosition>5</InPosition></Instrument>"
                                "<Instrument><Name>BOND1</Name><InPosition>7</InPosition></Instrument>"
                                "</Account></Root>"));
    auto* grid = window.findChild<QTableView*>("sgPos");
    ASSERT_NE(grid, nullptr);
    // A right press at a point of the grid; true when the menu came up (it
    // is closed at once).
    const auto menuAt = [&](QPoint at) {
        bool opened = false;
        QTimer look;
        look.setInterval(5);
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                opened = true;
                popup->close();
            }
        });
        look.start();
        Q_EMIT grid->customContextMenuRequested(at);
        look.stop();
        return opened;
    };
    const auto menuOver = [&](int column) { return menuAt(grid->visualRect(grid->model()->index(1, column)).center()); };
    grid->clearSelection();
    EXPECT_FALSE(menuOver(0)) << "the row's number";
    EXPECT_FALSE(menuAt(QPoint(5, grid->viewport()->height() - 2))) << "below the rows";
    EXPECT_TRUE(grid->selectionModel()->selectedRows().isEmpty());
    for (int column : {2, 3, 5}) {
        grid->clearSelection();
        EXPECT_TRUE(menuOver(column)) << column;
        ASSERT_EQ(grid->selectionModel()->selectedRows().size(), 1);
        EXPECT_EQ(grid->selectionModel()->selectedRows()[0].row(), 1);
    }
    EXPECT_TRUE(accountDialogs.opened.empty()) << "a menu closed unchosen opens nothing";
}

// Closing the window while a big file is read stops the reading: nothing
// more is matched once the window is gone.
TEST_F(Window, ClosingStopsTheReading) {
    std::string text = "<Root>";
    for (int i = 0; i < 2000; ++i)
        text += "<Account><Code>ST1</Code><Instrument><Name>KZT</Name><InPosition>1</InPosition></Instrument>"
                "</Account>";
    text += "</Root>";
    const std::string path = Write("big.xml", text);
    TfXMLPos window;
    window.show();
    QSignalSpy done(&window, &TfXMLPos::ReadDone);
    window.ReadFile(QString::fromStdString(path));
    // Wait until the matching has begun, then close.
    while (window.Model().RowCount() == 0 && window.Reading()) {
        QCoreApplication::processEvents();
        QThread::yieldCurrentThread();
    }
    window.close();
    EXPECT_FALSE(window.Reading());
    const int rows = window.Model().RowCount();
    EXPECT_LT(rows, 2000);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Model().RowCount(), rows);
    EXPECT_EQ(done.count(), 1);
}

// ---- the load

class Load : public Window {
protected:
    void TearDown() override {
        SetCursorHandler(nullptr);
        Window::TearDown();
    }
    //! The cursor's changes from here on (true: the hourglass).
    std::vector<bool>& WatchCursor() {
        SetCursorHandler([this](bool wait) { cursor_.push_back(wait); });
        return cursor_;
    }
    //! A window that read entries of the fixture's accounts.
    void ReadEntries(TfXMLPos& window, const std::string& accounts) {
        window.show();
        Read(window, Write("p.xml", "<Root>" + accounts + "</Root>"));
    }
    static std::string Account(const std::string& code, std::initializer_list<std::pair<const char*, const char*>> values) {
        std::string text = "<Account><Code>" + code + "</Code>";
        for (auto [name, value] : values)
            text += std::string("<Instrument><Name>") + name + "</Name><InPosition>" + value + "</InPosition></Instrument>";
        return text + "</Account>";
    }
    //! Waits for the n-th request of the load (changes and creates counted
    //! together) and answers it.
    void AnswerRequest(std::size_t n, std::uint16_t code) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return protocol.changes.size() + protocol.creates.size() > n; }, 30000));
        for (auto& c : protocol.changes)
            if (c.request.outcome && n-- == 0) return c.request.outcome(code);
        for (auto& c : protocol.creates)
            if (c.request.outcome && n-- == 0) return c.request.outcome(code);
    }

private:
    std::vector<bool> cursor_;
};

// Decreases go first, one request at a time: the next waits for the answer
// to the one before. After a refused row the load goes on.
TEST_F(Load, RowsGoOutOneAtATimeDecreasesFirstAndARefusalDoesNotStopTheLoad) {
    TfXMLPos window;
    ReadEntries(window, Account("ST1", {{"BOND1", "300"}, {"BOND2", "5"}, {"KZT", "20"}}));
    ASSERT_TRUE(Button(window, "bbLoad")->isEnabled());
    QSignalSpy done(&window, &TfXMLPos::LoadDone);
    window.bbLoadClick();
    EXPECT_TRUE(window.Loading());
    EXPECT_FALSE(Button(window, "bbLoad")->isEnabled());
    EXPECT_FALSE(Button(window, "BitBtn1")->isEnabled());
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].objId, 501u);  // KZT 100 → 20 first
    // Nothing more goes out before the answer: the pause starts after it.
    QCoreApplication::processEvents();
    EXPECT_EQ(protocol.changes.size() + protocol.creates.size(), 1u);
    AnswerRequest(0, 1403);
    AnswerRequest(1, 0);
    EXPECT_EQ(protocol.changes[1].objId, 502u);
    AnswerRequest(2, 0);
    ASSERT_TRUE(done.count() > 0 || done.wait(30000));
    ASSERT_EQ(protocol.creates.size(), 1u);
    EXPECT_EQ(window.LogText().toStdString(), "") << "a refusal adds nothing to the log";
    EXPECT_EQ(window.StatusText(), "Загрузка позиций завершена");
    EXPECT_FALSE(window.Loading());
    EXPECT_TRUE(Button(window, "bbLoad")->isEnabled());
}

TEST_F(Load, AFailedCheckSendsNothing) {
    TfXMLPos window;
    ReadEntries(window, Account("ST1", {{"KZT", "31"}}));
    window.bbLoadClick();
    EXPECT_FALSE(window.Loading());
    EXPECT_TRUE(protocol.changes.empty());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "Сумма клиентских счетов превышает входящую на агрегированном счете (Фондовая секция)");
    EXPECT_EQ(window.StatusText(), "Загрузка позиций завершена");
}

// The hourglass shows from the checks to the end of a load, a failed check
// included; a position's refresh shows it while it runs, and puts the
// normal cursor back even in the middle of a load.
TEST_F(Load, TheHourglassShowsWhileTheLoadAndARefreshRun) {
    std::vector<bool>& cursor = WatchCursor();
    TfXMLPos window;
    ReadEntries(window, Account("ST1", {{"KZT", "10"}, {"BOND1", "200"}}));
    QSignalSpy done(&window, &TfXMLPos::LoadDone);
    window.bbLoadClick();
    EXPECT_EQ(cursor, (std::vector<bool>{true}));
    Apply(ObjectFrame::Change(150, 501, {3}).Double(10));
    EXPECT_EQ(cursor, (std::vector<bool>{true, true, false})) << "the refresh's own";
    AnswerRequest(0, 0);
    AnswerRequest(1, 0);
    ASSERT_TRUE(done.count() > 0 || done.wait(30000));
    EXPECT_EQ(cursor, (std::vector<bool>{true, true, false, false}));

    cursor.clear();
    ReadEntries(window, Account("ST1", {{"KZT", "31"}}));
    window.bbLoadClick();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
}

// A check that raises (no trade-account list) puts the normal cursor back
// before its failure is shown; the failure goes to the application's
// display, nothing is sent and the status is left as it was.
TEST_F(Load, ACheckThatRaisesRestoresTheCursorAndIsShown) {
    std::vector<bool>& cursor = WatchCursor();
    TfXMLPos window;
    ReadEntries(window, Account("ST1", {{"BOND2", "4"}}));
    ASSERT_TRUE(Button(window, "bbLoad")->isEnabled());
    const QString status = window.StatusText();
    FreeRoot(19);
    std::vector<bool> atTheBox;
    boxes.whileOpen = [&] { atTheBox = cursor; };
    window.bbLoadClick();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Wrong this in TItemGroup::GetCount()");
    EXPECT_EQ(boxes.shown[0].caption, ApplicationTitle);
    EXPECT_EQ(atTheBox, (std::vector<bool>{true, false}));
    EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
    EXPECT_FALSE(window.Loading());
    EXPECT_TRUE(protocol.changes.empty());
    EXPECT_TRUE(protocol.creates.empty());
    EXPECT_EQ(window.StatusText(), status);
}

// A failure while a row is sent ends the load there: no later row goes
// out, the window is ready for another load, and the failure goes to the
// application's display.
TEST_F(Load, AFailureWhileARowIsSentEndsTheLoadAndIsShown) {
    TfXMLPos window;
    ReadEntries(window, Account("ST1", {{"KZT", "10"}, {"BOND1", "200"}}));
    protocol.onChange = [](const auto&) { throw Exception("no room for the letter"); };
    QSignalSpy done(&window, &TfXMLPos::LoadDone);
    window.bbLoadClick();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "no room for the letter");
    EXPECT_EQ(boxes.shown[0].caption, ApplicationTitle);
    EXPECT_FALSE(window.Loading());
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(Button(window, "bbLoad")->isEnabled());
    QCoreApplication::processEvents();
    EXPECT_EQ(protocol.changes.size(), 1u);
    EXPECT_TRUE(protocol.creates.empty());
}

// "Отмена" stops a load after the row under way, whose late answer changes
// nothing; the window stays open. A request dropped by a relogin adds
// nothing to the log.
TEST_F(Load, CancelStopsTheLoadAndTheWindowStays) {
    TfXMLPos window;
    ReadEntries(window, Account("ST1", {{"KZT", "10"}, {"BOND1", "200"}}));
    window.bbLoadClick();
    ASSERT_EQ(protocol.changes.size(), 1u);
    protocol.changes[0].request.outcome(std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return protocol.changes.size() == 2; }, 30000));
    Button(window, "bbCancel")->click();
    EXPECT_FALSE(window.Loading());
    EXPECT_TRUE(window.isVisible());
    protocol.changes[1].request.outcome(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(protocol.changes.size(), 2u);
    EXPECT_EQ(window.LogText().toStdString(), "");
    EXPECT_EQ(window.StatusText(), "Загрузка позиций завершена");
}

// The server's letters refresh the rows while the window is up: a changed
// position turns its row "L", and a created one takes the row that asked
// for it.
TEST_F(Load, LettersOfPositionsRefreshTheirRows) {
    TfXMLPos window;
    ReadEntries(window, Account("ST1", {{"KZT", "150"}, {"BOND2", "5"}}));
    Apply(ObjectFrame::Change(150, 501, {3}).Double(150));
    EXPECT_EQ(window.Model().Row(0).status, 'L');
    EXPECT_EQ(window.Model().Row(0).current, "150.00");
    Position(150, 505, "BOND2", 5);
    EXPECT_EQ(window.Model().Row(1).status, 'L');
    EXPECT_EQ(window.Model().Row(1).objId, 505u);
    // Not up: nothing is refreshed.
    window.hide();
    Apply(ObjectFrame::Change(150, 501, {3}).Double(1));
    EXPECT_EQ(window.Model().Row(0).current, "150.00");
}

}  // namespace
}  // namespace positionstest
