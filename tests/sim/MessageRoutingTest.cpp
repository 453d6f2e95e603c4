// The server's delivery of text messages: one received message for each
// addressee (a user, a firm's users, every user), from the sender, and the
// refusals of an unknown addressee and of what only the staff may send.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "sim/engine/Exchange.h"
#include "sim/engine/Messages.h"
#include "tests/sim/EngineFakes.h"

namespace {

using namespace sim;

using simtest::kEngineTime;
using simtest::NullStoreListener;

// One message and its outcome. An empty list of addressees does not by itself mean a refusal: with
// code 0 the message was accepted and reached nobody.
struct RoutingCase {
    const char* name;
    const char* sender;
    int kind;
    const char* nick;
    bool modal;
    std::uint16_t code;
    std::vector<std::string> addressees;
};

class MessageRouting : public ::testing::TestWithParam<RoutingCase> {
protected:
    // The users are made in the order that the expected lists follow, since received messages are
    // compared in id order. EMPTY has no users, to tell a firm without readers from a firm that
    // does not exist.
    MessageRouting() : store(Catalogue::Builtin()), exchange(store, listener, simtest::EngineNow) {
        const std::uint32_t alfa = Make(34, 4, {{"NickName", "ALFA"}});
        const std::uint32_t beta = Make(34, 4, {{"NickName", "BETA"}});
        Make(34, 4, {{"NickName", "EMPTY"}});
        User(5, "root", 0, 1);
        User(6, "oper", 0, 2);
        User(7, "trader", alfa, 3);
        User(7, "trader2", alfa, 3);
        User(88, "broker", beta, 6);
    }

    // Puts the object in directly, without a requester, so no rule can refuse the setup. A firm of
    // 0 leaves FirmId blank, as for root and oper.
    std::uint32_t Make(int type, std::uint32_t gid, const std::vector<std::pair<const char*, std::string>>& texts,
                       std::uint32_t firm = 0) {
        const TypeDef* t = store.catalogue().Find(type);
        Values v = Catalogue::Blank(*t);
        for (const auto& [name, value] : texts) v.SetStr(*t, t->Find(name), value);
        if (firm) v.SetInt(*t, t->Find("FirmId"), firm);
        return exchange.Put(type, gid, std::move(v)).id;
    }
    // Keeps a requester under the nick with the same id, firm and kind as the stored user, so that
    // a later Send acts as that user.
    void User(int type, const std::string& nick, std::uint32_t firm, int kind) {
        const std::uint32_t id = Make(type, 5, {{"NickName", nick}}, firm);
        users[nick] = Requester{id, nick, firm, kind, 0};
    }

    //! A message as the terminal sends it.
    std::uint16_t Send(const std::string& from, int kind, const std::string& nick, bool modal,
                       const std::string& text, std::uint32_t* id = nullptr) {
        // Type 39 is the message as sent; the exchange answers it with objects of type 40, one for
        // each addressee. The sender must have been made by User, since users.at throws for an
        // unknown nick.
        const TypeDef* t = store.catalogue().Find(39);
        Values v = Catalogue::Blank(*t);
        v.SetInt(*t, t->Find("Type"), kind);
        v.SetInt(*t, t->Find("Modal"), modal ? 1 : 0);
        v.SetInt(*t, t->Find("Critical"), 1);
        v.SetStr(*t, t->Find("Text"), text);
        v.SetStr(*t, t->Find("Text1"), "more");
        v.SetStr(*t, t->Find("NickName"), nick);
        return exchange.Create(users.at(from), 39, 6, std::move(v), id);
    }

    //! The received messages: addressee's nick of each.
    std::vector<const Object*> Received() const {
        // Group 6 is also where messages are sent to, so the type is checked to pick out the
        // received ones. Sorting by id makes the order independent of how the group keeps its
        // members.
        std::vector<const Object*> out;
        for (std::uint32_t id : store.FindGroup(6)->members)
            if (const Object* o = store.Find(id); o && o->Type() == 40) out.push_back(o);
        std::sort(out.begin(), out.end(), [](const Object* a, const Object* b) { return a->id < b->id; });
        return out;
    }
    std::string NickOf(std::uint32_t userId) const {
        for (const auto& [nick, who] : users)
            if (who.userId == userId) return nick;
        return "?";
    }

    // The exchange is built from the listener and the store, so both are declared before it:
    // members are constructed in the order of declaration and destroyed in reverse.
    NullStoreListener listener;
    Store store;
    Exchange exchange;
    std::map<std::string, Requester> users;
};

TEST_P(MessageRouting, GoesToItsAddresseesOrIsRefused) {
    const RoutingCase& c = GetParam();
    std::uint32_t id = 0;
    EXPECT_EQ(Send(c.sender, c.kind, c.nick, c.modal, "Привет", &id), c.code);
    std::vector<std::string> to;
    for (const Object* m : Received()) {
        to.push_back(NickOf(static_cast<std::uint32_t>(m->Int("RcvdLong"))));
        EXPECT_EQ(m->Str("NickName"), c.sender);
        EXPECT_EQ(m->Str("Text"), "Привет");
        EXPECT_EQ(m->Str("Text1"), "more");
        EXPECT_EQ(m->Int("Critical"), 1);
        EXPECT_EQ(m->Int("Type"), c.kind);
        EXPECT_EQ(m->Int("Time"), kEngineTime);
        EXPECT_EQ(m->Int("Status"), 0);
        // Every user is tried against the message just added to the list: MessageFor must hold for
        // its addressee and fail for the rest, the sender included unless it is the addressee.
        for (const auto& [nick, who] : users) EXPECT_EQ(MessageFor(*m, who.userId), nick == to.back()) << nick;
    }
    EXPECT_EQ(to, c.addressees);
    // The answer names the new message (the sender's own copy among them).
    EXPECT_EQ(id != 0, !to.empty());
}

// The kind picks how the nick is read: 0 a user, 1 a firm, 2 everyone, with the nick left empty. A
// message to all comes back to its sender too. ToAFirmWithoutUsers is accepted with code 0 yet
// leaves the answered id at 0, as a refusal does.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageRouting,
    ::testing::Values(
        RoutingCase{"ToAUser", "trader", 0, "broker", false, 0, {"broker"}},
        RoutingCase{"ToAFirmsUsers", "broker", 1, "ALFA", false, 0, {"trader", "trader2"}},
        RoutingCase{"ToAll", "oper", 2, "", true, 0, {"root", "oper", "trader", "trader2", "broker"}},
        RoutingCase{"ToAFirmWithoutUsers", "trader", 1, "EMPTY", false, 0, {}},
        RoutingCase{"UnknownUser", "trader", 0, "nobody", false, kErrUserName, {}},
        // Nicks of users are not firms' nicks, and the other way round.
        RoutingCase{"FirmAsUser", "trader", 0, "ALFA", false, kErrUserName, {}},
        RoutingCase{"UnknownFirm", "trader", 1, "trader2", false, kErrFirmName, {}},
        RoutingCase{"TraderToAll", "trader", 2, "", false, kErrBroadcast, {}},
        RoutingCase{"TraderUrgent", "trader", 0, "trader2", true, kErrModalMessage, {}},
        RoutingCase{"RootUrgent", "root", 0, "trader2", true, 0, {"trader2"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A message of the scenarios and the console names nobody: everyone's.
TEST(MessageOwner, NobodyNamedIsEveryones) {
    // The blank values leave RcvdLong unset, and such a message belongs to user 7 and to user 0
    // alike.
    Store store(Catalogue::Builtin());
    const TypeDef* t = store.catalogue().Find(40);
    Object& o = store.Create(40, 6, Catalogue::Blank(*t));
    EXPECT_TRUE(MessageFor(o, 7));
    EXPECT_TRUE(MessageFor(o, 0));
}

}  // namespace
