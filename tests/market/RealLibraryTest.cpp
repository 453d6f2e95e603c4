// The feed against the real trade library, loaded as outside programs load
// it: the record the terminal writes is the record an outside program reads
// by number, name and code; the transit row's registration time is what the
// library's clean-up compares.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstring>
#include <string>

#include "market/Instrument.h"
#include "market/Transit.h"
#include "market/TradeWriter.h"
#include "tests/market/InstrumentModel.h"

namespace markettest {
namespace {

// The library's functions the test calls, bound by name.
class RealLibrary final : public ITradeLibrary {
public:
    // Kept mapped after the close: the library holds its attachment in its
    // own globals until the process ends.
    RealLibrary() : handle_(dlopen(TRADE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
        // A failed open binds nothing, so every function pointer stays null and Loaded answers
        // false; the forwarding methods must not be called then.
        if (!handle_) return;
        Bind(putInstrument_, "putInstrument");
        Bind(putSystem_, "putSystemOfQuotation");
        Bind(putShortQuot_, "putShortQuot");
        Bind(putListStatus_, "putShortQuotListStatus");
        Bind(putTransit_, "putTransitARM");
        Bind(putDelStatus_, "putDelOrderStatus");
        Bind(putConfStatus_, "putConfOrderStatus");
        Bind(ById, "getInstrumentById");
        Bind(ByName, "getInstrumentByName");
        Bind(ByNin, "getInstrumentByNin");
        Bind(System, "getSystemOfQuotation");
        Bind(TransitById, "getTransitById");
        Bind(ClearTransits, "clearTransitList");
        Bind(AttachError, "tradeAttachError");
    }
    ~RealLibrary() override {
        if (handle_) dlclose(handle_);
    }
    // The order matters: AttachError is checked for null before it is called, and an empty text
    // from it counts as a successful attachment.
    bool Loaded() const { return handle_ && AttachError && std::string(AttachError()).empty(); }

    // The interface passes the record by reference but the bound function takes it by value, so
    // the library gets its own copy.
    std::int8_t putInstrument(const InstrumentRecord& r) override { return putInstrument_(r); }
    std::int8_t putSystemOfQuotation(std::int32_t id, std::int32_t code) override { return putSystem_(id, code); }
    std::int8_t putShortQuot(const ShortQuotRecord& line, std::int32_t index) override {
        return putShortQuot_(line, index);
    }
    void putShortQuotListStatus() override { putListStatus_(); }
    std::int8_t putTransitARM(const TransitRecord& r) override { return putTransit_(r); }
    void putDelOrderStatus(std::int32_t key, std::int32_t value) override { putDelStatus_(key, value); }
    void putConfOrderStatus(std::int32_t key, std::int32_t value) override { putConfStatus_(key, value); }

    // The reading functions are public pointers and not overrides: the writer reaches the library
    // through ITradeLibrary, while the tests call these directly to see what was stored.
    InstrumentRecord (*ById)(std::int32_t) = nullptr;
    InstrumentRecord (*ByName)(const char*) = nullptr;
    InstrumentRecord (*ByNin)(const char*) = nullptr;
    std::int32_t (*System)(std::int32_t) = nullptr;
    TransitRecord (*TransitById)(std::int32_t) = nullptr;
    void (*ClearTransits)(std::int32_t) = nullptr;
    const char* (*AttachError)() = nullptr;

private:
    template <class F>
    void Bind(F& f, const char* name) {
        // F is deduced from the pointer being filled, so its declared signature decides how the
        // library is called. dlsym checks only the name; a changed signature must be changed here
        // by hand too.
        f = reinterpret_cast<F>(dlsym(handle_, name));
    }
    void* handle_;
    std::int8_t (*putInstrument_)(InstrumentRecord) = nullptr;
    std::int8_t (*putSystem_)(std::int32_t, std::int32_t) = nullptr;
    std::int8_t (*putShortQuot_)(ShortQuotRecord, std::int32_t) = nullptr;
    void (*putListStatus_)() = nullptr;
    std::int8_t (*putTransit_)(TransitRecord) = nullptr;
    void (*putDelStatus_)(std::int32_t, std::int32_t) = nullptr;
    void (*putConfStatus_)(std::int32_t, std::int32_t) = nullptr;
};

// Runs the instrument model with its writer pointed at the loaded library, so that applied objects
// end up in rows the tests can read back.
class RealLibraryFeed : public InstrumentModel {
protected:
    void SetUp() override {
        InstrumentModel::SetUp();
        // A fatal failure here keeps the test body from running on null pointers. When the open
        // itself failed, AttachError is null and the reason comes from dlerror.
        ASSERT_TRUE(real.Loaded()) << (real.AttachError ? real.AttachError() : dlerror());
        host.writer = &realWriter;
    }
    // Makes a key of exactly 15 bytes: "MOF5Y" becomes five letters and ten zero bytes, and a
    // longer text would be cut.
    static std::string Key(const std::string& text) {
        std::string key = text;
        key.resize(15, '\0');
        return key;
    }

    // Declaration order counts: home is set up before the library is opened, and realWriter, built
    // on real, is destroyed before it.
    testenv::DataHome home;
    RealLibrary real;
    TTradeWriter realWriter{real};
};

TEST_F(RealLibraryFeed, OutsideProgramsReadTheRecordTheTerminalWrote) {
    Load();
    const InstrumentRecord written = bond->Record();
    const InstrumentRecord byId = real.ById(1005);
    // The comparison covers the whole structure, including padding and bytes after the end of
    // short texts.
    EXPECT_EQ(std::memcmp(&byId, &written, sizeof written), 0) << "byte for byte";
    EXPECT_EQ(real.ByName(Key("MOF5Y").data()).id, 1005);
    EXPECT_EQ(real.ByNin(Key("KZ1234567890").data()).id, 1005);
    EXPECT_EQ(real.System(1005), 1);
    // A later update replaces the row; a name of 25 characters fills it.
    Apply(ObjectFrame::Change(104, 1005, {10}).Text(std::string(25, 'N')));
    const InstrumentRecord renamed = real.ById(1005);
    // The length is given explicitly because a full name leaves no room for a terminator within
    // its 25 characters.
    EXPECT_EQ(std::string(renamed.name, 25), std::string(25, 'N'));
    // The key carries 15 of the 25 letters, and that must be enough to find the row.
    EXPECT_EQ(real.ByName(Key(std::string(15, 'N')).data()).id, 1005);
}

TEST_F(RealLibraryFeed, TheLibrarysCleanUpRemovesTransitRowsByTheirTime) {
    Load();
    auto* transit = As<TTransit>(Apply("object_transit_full"));
    ASSERT_NE(transit, nullptr);
    const TransitRecord row = real.TransitById(501);
    EXPECT_EQ(row.regTime, transit->Time);
    EXPECT_EQ(row.regDate, transit->Date);
    // The comparison is strict: a row registered at time T survives a clean-up with T and goes
    // with T + 1.
    real.ClearTransits(transit->Time);
    EXPECT_EQ(real.TransitById(501).id, 501) << "not before its time";
    real.ClearTransits(transit->Time + 1);
    // The record is returned by value, so a missing row shows as id 0.
    EXPECT_EQ(real.TransitById(501).id, 0);
}

}  // namespace
}  // namespace markettest
