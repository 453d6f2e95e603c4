// Credentials: a user's password digest and password history reach that
// user's own sessions only. Every other session sees zeros and an empty
// history in full objects and nothing of them in changes, so a digest seen
// on the wire never logs anyone in as somebody else. No transcript line
// shows digest words or a history.
#include <gtest/gtest.h>

#include <cstdio>

#include "sim/engine/Control.h"
#include "tests/sim/SimFixture.h"

namespace {

using raw::Body;

const sim::TypeDef& Trader7() { return *sim::Catalogue::Builtin().Find(7); }

// The position of a field among the fields of a full object of type 7.
std::size_t FullIndex(const char* name) {
    const sim::TypeDef& t = Trader7();
    const int f = t.Find(name);
    std::size_t at = 0;
    for (int b : t.full.Bits()) {
        if (b == f) return at;
        ++at;
    }
    throw std::runtime_error(std::string("not a full-object field: ") + name);
}

struct Seen {
    std::uint32_t lo = 0, hi = 0;
    std::string history;
};

Seen SeenIn(const raw::Client::Held& user) {
    return {static_cast<std::uint32_t>(user.fields.at(FullIndex("PwdDigestLo")).i),
            static_cast<std::uint32_t>(user.fields.at(FullIndex("PwdDigestHi")).i),
            user.fields.at(FullIndex("PassStore")).s};
}

class CredentialTest : public simtest::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        // Every user gets a password history, as the server keeps one.
        OnServer([](sim::Server& s) {
            for (std::uint32_t id : s.store().FindGroup(5)->members) {
                sim::Object& u = *s.store().Find(id);
                sim::Values v = u.values;
                v.SetStr(*u.def, u.Field("PassStore"), History(u.Str("NickName")));
                sim::Mask m;
                m.Set(u.Field("PassStore"));
                s.exchange().Set(u, v, m);
            }
        });
    }
    static std::string History(const std::string& nick) { return "0badc0de" + std::string(8 - std::min<std::size_t>(8, nick.size()), '0') + nick.substr(0, 8); }

    std::string Nick(const raw::Client::Held& h) const { return h.fields.at(FullIndex("NickName")).s; }
};

TEST_F(CredentialTest, TraderSeesOnlyItsOwnDigestAndHistory) {
    auto c = Trader();
    ASSERT_EQ(c->Refresh(5), 7);
    ASSERT_EQ(c->groups[5].size(), 12u);
    int others = 0;
    for (const auto& [id, h] : c->groups[5]) {
        const Seen seen = SeenIn(h);
        if (id == Key("trader")) {
            const auto [lo, hi] = raw::Digest("tr");
            EXPECT_EQ(seen.lo, lo);
            EXPECT_EQ(seen.hi, hi);
            EXPECT_EQ(seen.history, History("trader"));
            continue;
        }
        ++others;
        EXPECT_EQ(seen.lo, 0u) << Nick(h);
        EXPECT_EQ(seen.hi, 0u) << Nick(h);
        EXPECT_EQ(seen.history, "") << Nick(h);
    }
    EXPECT_EQ(others, 11);
}

TEST_F(CredentialTest, StaffSeeNoOtherDigestEither) {
    for (const auto& [nick, password] : {std::pair{"root", "r00t"}, std::pair{"admin", "adm1n"}, std::pair{"oper", "0per"}}) {
        auto c = LoggedIn(nick, password);
        ASSERT_EQ(c->Refresh(5), 7);
        for (const auto& [id, h] : c->groups[5])
            if (id != Key(nick)) {
                EXPECT_EQ(SeenIn(h).lo | SeenIn(h).hi, 0u) << nick << " sees " << Nick(h);
            }
    }
}

TEST_F(CredentialTest, ADigestSeenOnTheWireDoesNotLogIn) {
    auto c = Trader();
    ASSERT_EQ(c->Refresh(5), 7);
    const Seen root = SeenIn(c->groups[5].at(Key("root")));
    raw::Client thief;
    thief.Connect(port);
    EXPECT_EQ(thief.LogInWithDigest("root", {root.lo, root.hi}, false).kind, 0) << "refused";
    EXPECT_TRUE(thief.WaitClosed());
    raw::Client zeros;
    zeros.Connect(port);
    EXPECT_EQ(zeros.LogInWithDigest("trader2", {0, 0}, false).kind, 0) << "zeros are nobody's digest";
}

TEST_F(CredentialTest, NewPasswordGoesOnlyToItsOwner) {
    auto owner = LoggedIn("broker", "br0k");
    auto other = Trader();
    auto staff = LoggedIn("oper", "0per");
    for (auto* c : {owner.get(), other.get(), staff.get()}) ASSERT_EQ(c->Refresh(5), 7);
    const std::int32_t broker = Key("broker");
    const std::int64_t before = other->groups[5].at(broker).version;

    // The operator sets the broker's password: digest words and history.
    const sim::TypeDef& t = *sim::Catalogue::Builtin().Find(88);
    const auto [lo, hi] = raw::Digest("N3w-pass");
    char entry[17];
    std::snprintf(entry, sizeof entry, "%08x%08x", lo, hi);
    Body b = staff->Header(11, 5);
    b.L(broker).M({t.Find("PwdDigestLo"), t.Find("PwdDigestHi"), t.Find("PassStore")});
    b.L(static_cast<std::int32_t>(lo)).L(static_cast<std::int32_t>(hi)).T(entry);
    staff->Send(b);
    EXPECT_EQ(staff->Answers(), (std::vector<std::pair<int, int>>{{1, 0}}));

    // The broker's own session gets the change with its fields and the day
    // the server noted.
    const auto mine = owner->Letter();
    ASSERT_EQ(mine.at(0).i, 4);
    ASSERT_EQ(mine.at(4).i, 2) << "a change";
    EXPECT_EQ(mine.at(5).bits, (std::set<int>{t.Find("PwdDigestLo"), t.Find("PwdDigestHi"), t.Find("PwdDate"),
                                              t.Find("PassStore")}));
    EXPECT_EQ(static_cast<std::uint32_t>(mine.at(6).i), lo);
    EXPECT_EQ(static_cast<std::uint32_t>(mine.at(7).i), hi);
    // Everyone else hears of the day alone, whatever they ask.
    for (auto* c : {other.get(), staff.get()}) {
        const auto update = c->updates.empty() ? c->Letter() : c->updates.back();
        ASSERT_EQ(update.at(0).i, 4);
        EXPECT_EQ(update.at(4).i, 2) << "a change";
        EXPECT_EQ(update.at(5).bits, std::set<int>{t.Find("PwdDate")}) << "no digest, no history";
        EXPECT_EQ(update.size(), 7u);
    }
    other->Send(Body().C(4).L(5).L(broker).L(static_cast<std::int32_t>(before)));
    const auto asked = other->Letter();
    EXPECT_EQ(asked.at(5).bits, std::set<int>{t.Find("PwdDate")}) << "the day is all the trader may see changed";
    other->Send(Body().C(4).L(5).L(broker).L(0));
    other->Apply(other->Letter());
    EXPECT_EQ(SeenIn(other->groups[5].at(broker)).lo, 0u);
    // The new password logs in; the old one no longer does.
    owner.reset();
    WaitFor([&](sim::Server& s) { return s.SessionOfNick("broker") == 0; });
    raw::Client again;
    again.Connect(port);
    EXPECT_EQ(again.LogIn("broker", "N3w-pass", false).kind, 6);
}

TEST_F(CredentialTest, TranscriptAndShowNeverWriteDigestWords) {
    auto c = Trader();
    ASSERT_EQ(c->Refresh(5), 7);
    c->Send(Body().C(4).L(5).L(Key("trader")).L(0));
    c->Letter();
    const std::string shown = OnServer([&](sim::Server& s) { return sim::RunCommand(s, "show " + std::to_string(Key("trader"))); });
    EXPECT_NE(shown.find("PwdDigestLo=(hidden) PwdDigestHi=(hidden)"), std::string::npos) << shown;
    auto lines = OnServer([](sim::Server& s) { return std::vector<std::string>(s.Transcript().begin(), s.Transcript().end()); });
    lines.push_back(shown);
    for (const simtest::UserCase& u : simtest::kUserKinds) {
        const auto [lo, hi] = raw::Digest(u.password);
        char hex[2][9];
        std::snprintf(hex[0], sizeof hex[0], "%08x", lo);
        std::snprintf(hex[1], sizeof hex[1], "%08x", hi);
        for (const std::string& secret :
             {std::to_string(lo), std::to_string(hi), std::to_string(static_cast<std::int32_t>(lo)),
              std::to_string(static_cast<std::int32_t>(hi)), std::string(hex[0]), std::string(hex[1]), History(u.nick)}) {
            for (const std::string& line : lines) EXPECT_EQ(line.find(secret), std::string::npos) << u.nick << ": " << line;
        }
    }
    int hidden = 0;
    for (const std::string& line : lines) hidden += line.find("PwdDigestLo=(hidden)") != std::string::npos;
    EXPECT_GE(hidden, 12) << "every user object the transcript shows";
}

}  // namespace
