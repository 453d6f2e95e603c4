// Currencies and depository messages: the golden letters, the columns, the
// colours by status, the send and resend commands with their request and
// their confirmation, and the pair lookup of the message view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Column.h"
#include "core/Common.h"
#include "core/ScalarOptions.h"
#include "market/Currency.h"
#include "tests/market/MarketModel.h"

namespace markettest {
namespace {

// Messages are built here as whole letters and applied as if the server had sent them, so the
// tests see items that have gone through the same reading as real ones. Changes, boxes and opened
// dialogs are recorded by the base model and checked afterwards.
class Currencies : public MarketModel {
protected:
    //! A depository message of group 9.
    TDepoMsg* Message(std::uint32_t id, std::int16_t status, bool outgoing, const std::string& ref = "",
                      const std::string& pair = "") {
        // The values are positional and must stay in the order the class reads them. The first
        // value appended sits at bit 2, so the status, the eighth, sits at bit 9, the bit the send
        // request is later expected to carry. A negative status travels as its unsigned word: -2
        // goes out as 65534 and must read back as -2.
        return As<TDepoMsg>(Apply(ObjectFrame::Create(9, id, TDepoMsg::Type)
                                      .Long(1005)
                                      .Long(static_cast<std::int32_t>(id))
                                      .Long(0)
                                      .Long(0)
                                      .Long(0)
                                      .Long(-1)
                                      .Long(0)
                                      .Word(static_cast<std::uint16_t>(status))
                                      .Text(ref)
                                      .Long(1)
                                      .Text("")
                                      .Text("")
                                      .Text("")
                                      .Text("")
                                      .Char(outgoing ? 1 : 0)
                                      .Text(pair)));
    }
};

TEST_F(Currencies, GoldenCurrencyLettersAndColumns) {
    TCurr* curr = As<TCurr>(Apply("object_currency_full"));
    ASSERT_NE(curr, nullptr);
    EXPECT_EQ(curr->ShortName, "KZT");
    EXPECT_EQ(curr->FullNameRus, "Казахстанский тенге");
    EXPECT_EQ(curr->FullNameEng, "Kazakhstan tenge");
    EXPECT_DOUBLE_EQ(curr->UstKurs, 1.2345);
    // The change letter updates the item already held, so the same pointer shows the new name and
    // rate without being looked up again.
    Apply("object_currency_change");
    EXPECT_EQ(curr->FullNameRus, "Тенге «KZT»");
    EXPECT_DOUBLE_EQ(curr->UstKurs, 471.0625);
    ASSERT_EQ(curr->ColCount(), 3);
    EXPECT_EQ(curr->Col(0)->ColId, 2);
    EXPECT_EQ(curr->Col(1)->ColId, 13);
    EXPECT_EQ(curr->Col(2)->ColId, 173);
    EXPECT_EQ(curr->Col(2)->Text(), "471.0625");
    EXPECT_EQ(curr->Name(), "KZT");
    curr->Properties();
    curr->AddItem();
    // Properties opens the dialog for the item itself, hence 1010, while AddItem opens it with
    // object number 0, as the new currency has no number yet.
    ASSERT_EQ(dialogs.opened.size(), 2u);
    EXPECT_EQ(dialogs.opened[0].objId, 1010u);
    EXPECT_EQ(dialogs.opened[1].objId, 0u);
}

TEST_F(Currencies, AChangeRequestWithNothingChangedRaisesAndSendsNothing) {
    TCurr* curr = As<TCurr>(Apply("object_currency_full"));
    // Loading the controls from the item first makes every comparison come out equal. The mask
    // then stays empty, which is what has to raise here.
    curr->ItemToControls();
    try {
        SendChange(*curr);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Empty mask in TLetter::ProcChgAction()");
    }
    // Only the rate's edit now differs from the item (2 against 1.2345), so bit 5 travels alone.
    dialogs.Edit(dialogs.curr.UstKurs).text = "2";
    SendChange(*curr);
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].bits, (std::vector<int>{5}));
    // A forced bit is sent although its field has not changed. The edit still reads 2 and no
    // answer has updated the item, so bit 5 goes along again and the second request carries 3 and
    // 5.
    TChangeRequest forced;
    forced.forcedBit = 3;
    SendChange(*curr, forced);
    EXPECT_EQ(protocol.changes[1].bits, (std::vector<int>{3, 5}));
}

TEST_F(Currencies, GoldenDepositoryMessageLetters) {
    TDepoMsg* m = As<TDepoMsg>(Apply("object_depo_message_full"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->InstrumentId, 1005u);
    EXPECT_EQ(m->Number, 123456u);
    EXPECT_EQ(m->SentDate, 132711182);
    EXPECT_EQ(m->SentTime, 659200);
    // The full letter leaves the receipt time at -1; the change letter applied below fills it with
    // 659456.
    EXPECT_EQ(m->RcvdTime, -1);
    EXPECT_EQ(m->ServerValue, -7);
    EXPECT_EQ(m->Status, TDepoMsg::Waiting);
    EXPECT_EQ(m->Reference, "REF-001");
    EXPECT_EQ(m->MsgType, 3);
    EXPECT_EQ(m->Comment1, "Принято");
    // The line break is kept inside the text as CR LF; it is split into lines only when the
    // properties fill the memo.
    EXPECT_EQ(m->Text1, "line one\r\nline two");
    EXPECT_EQ(m->Outgoing, 1);
    EXPECT_EQ(m->PairReference, "PAIR-9");
    Apply("object_depo_message_change");
    EXPECT_EQ(m->RcvdDate, 132711182);
    EXPECT_EQ(m->RcvdTime, 659456);
    EXPECT_EQ(m->Status, 0);
    EXPECT_EQ(m->Comment1, "Исполнено");
    std::vector<int> codes;
    for (int i = 0; i < m->ColCount(); ++i) codes.push_back(m->Col(i)->ColId);
    // The codes are compared in the order of the columns, so moving a column fails this as surely
    // as dropping one.
    EXPECT_EQ(codes, (std::vector<int>{242, 232, 233, 77, 78, 9, 5, 57, 243}));
}

TEST_F(Currencies, TheKindColumnReadsTheWholeLong) {
    TDepoMsg* m = Message(1, 0, false);
    m->MsgType = 257;  // its low byte would read as kind 1
    EXPECT_EQ(m->FindCol(242)->Text(), "Illegal state");
    // Kind 1 must have a text of its own; otherwise a column that called everything illegal would
    // pass the check on 257.
    m->MsgType = 1;
    EXPECT_NE(m->FindCol(242)->Text(), "Illegal state");
}

struct Colour {
    std::int16_t status;
    bool outgoing;
    std::uint32_t colour;
};

// Deriving from the currency fixture gives each row a fresh model, so number 1 can be used for the
// message every time.
class DepoColours : public Currencies, public ::testing::WithParamInterface<Colour> {};

TEST_P(DepoColours, FollowTheStatusAndDirection) {
    const Colour& c = GetParam();
    EXPECT_EQ(Message(1, c.status, c.outgoing)->RowColor(), c.colour);
}

// Status 0 and the ordinary statuses split by direction: 5 is 0x008000 outgoing and 0x800000
// incoming. The statuses 1, 3, 6, 15 and 999 have one colour of their own, and 5, 16, 998 and 1000
// stand right beside some of them to catch a range test used in place of single values.
INSTANTIATE_TEST_SUITE_P(Currencies, DepoColours,
                         ::testing::Values(Colour{-2, true, 0x800080}, Colour{-2, false, 0x800080},
                                           Colour{-1, true, 0}, Colour{0, true, 0x008000}, Colour{0, false, 0x808000},
                                           Colour{1, false, 0x0000FF}, Colour{3, true, 0x0000FF},
                                           Colour{6, false, 0x0000FF}, Colour{15, true, 0x0000FF},
                                           Colour{999, false, 0x0000FF}, Colour{5, false, 0x800000},
                                           Colour{5, true, 0x008000}, Colour{4, false, 0x800000},
                                           Colour{16, true, 0x008000}, Colour{998, false, 0x800000},
                                           Colour{1000, false, 0x800000}, Colour{-7, false, 0x800000}));

TEST_F(Currencies, CommandsOfferedByStatusAndDirection) {
    struct Case {
        std::int16_t status;
        bool outgoing;
        bool send, resend;
    };
    // Sending depends on status -2 in either direction. Resending needs an outgoing message:
    // status 0 offers it when outgoing and not when incoming.
    for (Case c : {Case{-2, true, true, false}, Case{-2, false, true, false}, Case{0, true, false, true},
                   Case{0, false, false, false}, Case{5, true, false, true}}) {
        TDepoMsg* m = Message(1, c.status, c.outgoing);
        EXPECT_EQ(m->ActName(1).has_value(), c.send) << c.status << " " << c.outgoing;
        EXPECT_EQ(m->ActName(2).has_value(), c.resend) << c.status << " " << c.outgoing;
        // All cases use number 1, so the message goes before the next one is created under the
        // same number.
        Root(9)->DeleteById(1, true);
    }
    EXPECT_EQ(Message(1, -2, true)->ActName(1), "Отправить в ЦД");
    // The command's text is chosen by the language in force when it is asked for, so clearing the
    // flag is enough to get the English one.
    LangRus = 0;
    EXPECT_EQ(Message(2, 0, true)->ActName(2), "Resend to CD");
}

TEST_F(Currencies, SendAsksForStatusMinusThreeAlone) {
    TDepoMsg* m = Message(1, -2, true);
    m->DoAction(1);
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].bits, (std::vector<int>{9}));
    // The whole body is compared with the recorded request, which also catches a wrong value under
    // the right bit.
    EXPECT_EQ(protocol.changes[0].body, GoldenBody("request_depo_message_send"));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(Currencies, AMessageAlreadyAskedForSendsNothingWhateverElseDiffers) {
    TDepoMsg* m = Message(1, TDepoMsg::SendRequested, true);
    // Another item left the status slot, and the user touched a memo.
    StatusLong[0] = 77;
    dialogs.Memo(dialogs.depo.inText).modified = true;
    // An empty mask raises in a plain change request, as the currency test above shows; this
    // command has to end quietly instead. The foreign status slot and the touched memo would both
    // look like changes if the controls were compared.
    EXPECT_NO_THROW(m->DoAction(1));
    // The box, if it comes up, is answered with OK, so a refusal cannot be the reason that nothing
    // is sent.
    boxes.answers = {IDOK};
    EXPECT_NO_THROW(m->DoAction(2));
    EXPECT_TRUE(protocol.changes.empty());
    // The slot is put back to 0 so that 77 does not reach whatever reads it next.
    StatusLong[0] = 0;
}

TEST_F(Currencies, ResendAsksFirstWithTheApplicationBox) {
    TDepoMsg* m = Message(1, 0, true);
    boxes.answers = {IDCANCEL};
    const auto logged = log.lines.size();
    m->DoAction(2);
    EXPECT_TRUE(protocol.changes.empty());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Вы уверены, что хотите переотправить сообщение в ЦД");
    EXPECT_EQ(boxes.shown[0].caption, "Внимание!");
    // MB_DEFBUTTON2 makes Cancel the default button, so pressing Enter by habit does not resend.
    EXPECT_EQ(boxes.shown[0].flags, unsigned(MB_OKCANCEL | MB_DEFBUTTON2));
    EXPECT_EQ(log.lines.size(), logged) << "the platform box writes no log line";
    boxes.answers = {IDOK};
    m->DoAction(2);
    ASSERT_EQ(protocol.changes.size(), 1u);
    // Resending asks for the same thing as sending, so both share one recorded request.
    EXPECT_EQ(protocol.changes[0].body, GoldenBody("request_depo_message_send"));
}

TEST_F(Currencies, AMessageDeletedWhileTheResendBoxIsOpenSendsNothing) {
    TDepoMsg* m = Message(1, 0, true);
    boxes.answers = {IDOK};
    // The deletion happens inside the box's nested loop, before the OK is returned. The command
    // must therefore find the message again afterwards, as its own item is already freed; the test
    // does not touch the pointer after this either.
    boxes.whileOpen = [&] { Root(9)->DeleteById(1, true); };
    m->DoAction(2);
    EXPECT_TRUE(protocol.changes.empty());
}

TEST_F(Currencies, PropertiesFillTheMemosAndFindThePair) {
    TDepoMsg* answer = Message(1, 0, false, "ANS-1", "REQ-1");
    TDepoMsg* request = Message(2, 0, true, "REQ-1", "");
    TDepoMsg* alone = Message(3, 0, true, "", "");
    // The answer's pair reference holds the request's own reference, REQ-1, and the lookup follows
    // that link from either end.
    EXPECT_EQ(request->Pair(), answer);
    EXPECT_EQ(answer->Pair(), request);
    EXPECT_EQ(alone->Pair(), nullptr) << "empty references pair with nothing";
    TDepoMsg* self = Message(6, 0, true, "SELF-6", "SELF-6");
    EXPECT_EQ(self->Pair(), nullptr) << "a message whose references are one text is not its own pair";
    // Of two answers, the one that arrived first, wherever it is listed.
    TDepoMsg* earlier = Message(9, 0, false, "ANS-9", "REQ-4");
    // The numbers run against the order of arrival, 9 before 4, so a lookup that took the lowest
    // number would return the wrong answer.
    TDepoMsg* later = Message(4, 0, false, "ANS-4", "REQ-4");
    TDepoMsg* asked = Message(5, 0, true, "REQ-4", "");
    EXPECT_EQ(asked->Pair(), earlier);
    // The relation is not symmetric when there are several answers: the later one still leads to
    // the request, which itself leads only to the earlier one.
    EXPECT_EQ(later->Pair(), asked);
    Apply("object_depo_message_full");
    TDepoMsg* full = As<TDepoMsg>(FindItem(wtDepository, 1020));
    full->Properties();
    // The CR LF in the text becomes a boundary between two memo lines and is not kept in either.
    EXPECT_EQ(dialogs.Memo(dialogs.depo.inText).lines, (std::vector<std::string>{"line one", "line two"}));
    EXPECT_EQ(dialogs.Memo(dialogs.depo.commentText).lines, (std::vector<std::string>{"Принято"}));
    ASSERT_EQ(dialogs.opened.size(), 1u);
    EXPECT_EQ(dialogs.opened[0].dialog, "depo");
}

}  // namespace
}  // namespace markettest
