#pragma once
// The model the trading-object tests run on: the classes registered and
// their field lists built over fake dialogs, the root groups of a session,
// the recorders of the main window, the session and the protocol, and the
// arrival of items as the server writes them (golden frames or frames built
// in the test).
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/TestEnv.h"
#include "tests/vectors/GoldenFrames.h"

namespace markettest {

//! The body of a golden frame by name; an unknown name fails the test.
std::vector<std::uint8_t> GoldenBody(const std::string& name);
//! The operations of a golden frame by name.
const golden::Frame& GoldenFrame(const std::string& name);

//! An item update letter as the server writes it (operation 4).
class ObjectFrame {
public:
    //! A create letter: group, number, version, the type; then the fields.
    static ObjectFrame Create(std::uint32_t gid, std::uint32_t objId, std::uint16_t type);
    //! A change letter: group, number, version, the mask; then the fields.
    static ObjectFrame Change(std::uint32_t gid, std::uint32_t objId, std::initializer_list<int> bits);
    ObjectFrame& Char(char v);
    ObjectFrame& Word(std::uint16_t v);
    ObjectFrame& Long(std::int32_t v);
    ObjectFrame& Double(double v);
    ObjectFrame& Text(const std::string& v);
    std::vector<std::uint8_t> Body() const;

private:
    ObjectFrame();
    TData block_{8192};
    TPacket packet_;
};

//! The protocol handler of one item update (create, change, delete).
//! Answers the item created or changed, nullptr otherwise.
TItem* ApplyObject(std::span<const std::uint8_t> body);

class MarketModel : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    //! The item of a golden or built frame, applied.
    TItem* Apply(const std::string& goldenName) { return ApplyObject(GoldenBody(goldenName)); }
    TItem* Apply(const ObjectFrame& frame) { return ApplyObject(frame.Body()); }
    template <class T>
    T* As(TItem* item) {
        auto* t = dynamic_cast<T*>(item);
        EXPECT_NE(t, nullptr);
        return t;
    }

    //! A root group of the session.
    TItemGroup* Root(std::uint32_t gid) const { return FindGroup(gid); }

    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    marketfakes::Dialogs dialogs;
    marketfakes::Host host;
    marketfakes::Main main;
    marketfakes::Protocol protocol;
    marketfakes::Desk desk;
    marketfakes::TradeLibrary library;
    TTradeWriter writer{library};

private:
    std::vector<TItemGroup*> roots_;
    int langRus_ = 1;
};

//! Sets the logged-in user's kind for a scope.
class AsUser {
public:
    explicit AsUser(std::uint8_t kind) : previous_(UserType) { UserType = kind; }
    ~AsUser() { UserType = previous_; }
    AsUser(const AsUser&) = delete;
    AsUser& operator=(const AsUser&) = delete;

private:
    std::uint8_t previous_;
};

}  // namespace markettest
