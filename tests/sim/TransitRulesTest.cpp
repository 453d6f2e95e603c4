// The server's transit orders: the verdict on a new transit order's
// signature (checked with the sender's certificate over the signed text and
// the signer's footer, in the DOS code page), and the link to the order its
// broker submits it as: only a waiting transit order of the broker's firm,
// made active by the order and following its deals.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "platform/CodePage.h"
#include "sim/engine/Exchange.h"
#include "sim/engine/Protocol.h"
#include "sim/engine/TransitRules.h"
#include "tests/sim/EngineFakes.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace sim;

// Runs an Exchange directly on a Store, with no socket or server, around one instrument, three
// firms and a trade account. SendTransit() creates a transit order as a terminal would send it,
// and the exchange leaves its verdict in SignResult, where Verdict() reads it. Certificates reach
// the exchange through a callback into the fixture's map, so a test fills the map before it sends.
// Submit() places the limit order whose Tran holds the transit order's id, after which the tests
// follow State, OrderNumber and Rest.
constexpr int kTransit = 82, kLimitOrder = 53;

using simtest::NullStoreListener;

// Read in binary so that the bytes stay as they are on disk; a file that cannot be opened gives an
// empty string.
std::string Vector(const char* name) {
    std::ifstream in(testenv::DataPath() + "vectors/security/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The signature of the bytes with a key: PKCS#1 type 1 over their SHA-1
// and MD5, in hexadecimal.
std::string SignHex(const std::string& bytes, const std::string& keyPem) {
    // 20 bytes of SHA-1 followed by 16 bytes of MD5.
    unsigned char d[36];
    unsigned n = 0;
    EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha1(), nullptr);
    EVP_Digest(bytes.data(), bytes.size(), d + 20, &n, EVP_md5(), nullptr);
    // The BIO reads straight from keyPem without copying it, so the string must live until the key
    // is parsed.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size())), BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr),
                                                            EVP_PKEY_free);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr), EVP_PKEY_CTX_free);
    // Room for the signature of a 1024-bit key. `size` goes in as the capacity and comes back as
    // the length written; a longer key makes the signing fail.
    unsigned char value[128];
    std::size_t size = sizeof value;
    // With the combined MD5 and SHA-1 digest set, OpenSSL pads the 36 bytes as they are and puts
    // no algorithm identifier before them. It checks their length but not which hash comes first,
    // so the order chosen above is what gets signed.
    EXPECT_TRUE(EVP_PKEY_sign_init(ctx.get()) > 0 && EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) > 0 &&
                EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_md5_sha1()) > 0 &&
                EVP_PKEY_sign(ctx.get(), value, &size, d, sizeof d) > 0);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    // High half first: the byte 0xA7 becomes "A7", and 128 bytes become 256 digits.
    for (std::size_t i = 0; i < size; ++i) hex += {kDigits[value[i] >> 4], kDigits[value[i] & 15]};
    return hex;
}

class Transits : public ::testing::Test {
protected:
    Transits() : store(Catalogue::Builtin()), exchange(store, listener, simtest::EngineNow) {
        // Each level lives in the sub-group of the one above it, so the four objects have to be
        // made from the market down.
        Object& market = Make(17, 2);
        Object& sector = Make(15, store.SubGroup(market, "ChildGroup")->gid);
        Object& group = Make(46, store.SubGroup(sector, "ChildGroup")->gid);
        instr = Make(48, store.SubGroup(group, "ChildGroup")->gid).id;
        // Set() takes a complete set of values and a mask of the fields to change, so a copy of
        // the current values is edited and State alone is marked.
        Values iv = store.Find(instr)->values;
        Mask m;
        iv.SetInt(*store.Find(instr)->def, store.Find(instr)->Field("State"), 3);
        m.Set(store.Find(instr)->Field("State"));
        exchange.Set(*store.Find(instr), iv, m);
        client = Make(34, 4).id;
        broker = Make(34, 4).id;
        other = Make(34, 4).id;
        account = Make(23, 19).id;
        // A nick that is not in the map yields an empty certificate, which the case
        // NoCertificateOfTheSender relies on.
        exchange.certificateOf = [this](const std::string& nick) { return certificates[nick]; };
    }
    Object& Make(int type, std::uint32_t gid) {
        return exchange.Put(type, gid, Catalogue::Blank(*store.catalogue().Find(type)));
    }
    std::uint32_t OrderGroup() { return store.SubGroup(*store.Find(instr), "OrderGroup")->gid; }

    //! A transit order of the client's user "alice" to the broker, signed
    //! by `key` over the text and footer as the terminal signs them; `sent`
    //! changes a value after signing.
    std::uint16_t SendTransit(const std::string& nick, const std::string& key, double sent = 100.5,
                              std::uint32_t* id = nullptr) {
        const TypeDef& t = *store.catalogue().Find(kTransit);
        Values v = Catalogue::Blank(t);
        auto set = [&](const char* f, std::int64_t x) { v.SetInt(t, t.Find(f), x); };
        set("InstrumentId", instr);
        set("Direction", 0);
        set("Quantity", 10);
        set("AccountId", account);
        set("ToFirmId", broker);
        // The signed text below has 100.500000 written into it, so any other `sent` makes the
        // order differ from what was signed.
        v.SetReal(t, t.Find("Price"), sent);
        v.SetReal(t, t.Find("Volume"), 1005);
        const std::string time = "14.03.2025 11:15:00", name = "Иванов Иван", firm = "ГАММА";
        // B is the letter for Direction 0, and the price and volume are written with six decimals.
        // The exchange has to rebuild the same bytes from the order's fields, so a change to a
        // value set above needs the same change here.
        const std::string text = std::to_string(instr) + "=B=100.500000=10=1005.000000=" + std::to_string(account) +
                                 "=" + std::to_string(broker) + "=0=0=0=";
        // The names are UTF-8 in the order's fields but code page 866 in the signed footer. The
        // footer names alice whatever `nick` is, which lets a test send her order as somebody
        // else.
        const std::string footer = "\n\n" + FromUtf8(CodePage::Dos866, "--- Подписано электронной подписью (") +
                                   "1)\n--- Has been electronically signed (1)\nSign time: " + time +
                                   "\nUser nick: alice\nUser name: " + FromUtf8(CodePage::Dos866, name) +
                                   "\nUser firm: " + FromUtf8(CodePage::Dos866, firm);
        v.SetStr(t, t.Find("SignTime"), time);
        v.SetStr(t, t.Find("SignUserNick"), "alice");
        v.SetStr(t, t.Find("SignUserName"), name);
        v.SetStr(t, t.Find("SignUserFirm"), firm);
        // Without a key the SignHex fields stay blank, as in an order that was never signed.
        if (!key.empty()) {
            const std::string hex = SignHex(text + footer, key);
            // The 256 digits are split over four fields of 64: SignHex1 takes digits 0 to 63,
            // SignHex2 takes 64 to 127, and so on.
            for (int i = 0; i < 4; ++i)
                v.SetStr(t, t.Find("SignHex" + std::to_string(i + 1)), hex.substr(static_cast<std::size_t>(i) * 64, 64));
        }
        std::uint32_t made = 0;
        const std::uint16_t code = exchange.Create({7, nick, client, 7}, kTransit, 10, std::move(v), &made);
        if (id) *id = made;
        return code;
    }
    std::string Verdict(const std::string& nick, const std::string& key, double sent = 100.5) {
        std::uint32_t id = 0;
        // A bad signature does not refuse the order: it is created with code 0 and the verdict is
        // recorded on it.
        EXPECT_EQ(SendTransit(nick, key, sent, &id), 0);
        const Object* t = store.Find(id);
        return t ? t->Str("SignResult") : std::string("gone");
    }
    //! A limit order of a user of the firm that names a transit order.
    std::uint16_t Submit(std::uint32_t firm, std::int64_t tran, int direction = 0, std::int64_t qty = 10) {
        const TypeDef& t = *store.catalogue().Find(kLimitOrder);
        Values v = Catalogue::Blank(t);
        v.SetInt(t, t.Find("Direction"), direction);
        v.SetReal(t, t.Find("Price"), 100.5);
        v.SetInt(t, t.Find("Quantity"), qty);
        // A `tran` of 0 names no transit order and gives a plain limit order.
        v.SetInt(t, t.Find("Tran"), tran);
        return exchange.Create({3, "broker", firm, 6}, kLimitOrder, OrderGroup(), std::move(v), nullptr);
    }

    // The listener and the store are declared before the exchange because it is constructed from
    // them, and members are built in this order.
    NullStoreListener listener;
    Store store;
    Exchange exchange;
    std::map<std::string, std::string> certificates;
    std::uint32_t instr = 0, client = 0, broker = 0, other = 0, account = 0;
};

// The strings are dereferenced to see whether they are empty, so a case leaves one out with "" and
// not with a null pointer.
struct VerdictCase {
    const char* name;
    const char* sender;
    const char* key;          // the vector's key that signed; "" none
    const char* certificate;  // what the server holds for the sender; "" none
    double sent;              // the price that travelled (signed: 100.5)
    const char* verdict;
};

class Verdicts : public Transits, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(Verdicts, AreTheServersOwnCheck) {
    const VerdictCase& c = GetParam();
    if (*c.certificate) certificates[c.sender] = Vector(c.certificate);
    EXPECT_EQ(Verdict(c.sender, *c.key ? Vector(c.key) : std::string(), c.sent), c.verdict);
}

// In SignedInAnotherUsersName bob's key and certificate do match, but the footer and SignUserNick
// say alice, so the verdict is still invalid. In PriceChangedAfterSigning 100.75 travels while
// 100.5 was signed.
INSTANTIATE_TEST_SUITE_P(
    Transit, Verdicts,
    ::testing::Values(VerdictCase{"Valid", "alice", "alice.key.pem", "alice.cert", 100.5, kSignValid},
                      VerdictCase{"PriceChangedAfterSigning", "alice", "alice.key.pem", "alice.cert", 100.75, kSignInvalid},
                      VerdictCase{"SignedWithAnotherKey", "alice", "bob.key.pem", "alice.cert", 100.5, kSignInvalid},
                      VerdictCase{"SignedInAnotherUsersName", "bob", "bob.key.pem", "bob.cert", 100.5, kSignInvalid},
                      VerdictCase{"NoSignature", "alice", "", "alice.cert", 100.5, kSignMissing},
                      VerdictCase{"NoCertificateOfTheSender", "alice", "alice.key.pem", "", 100.5, kSignUnchecked}),
    [](const auto& info) { return std::string(info.param.name); });

// The broker's order made of a transit order activates it and carries its
// number; its deals move the transit order's rest and state.
TEST_F(Transits, ASubmittedTransitOrderFollowsItsOrder) {
    std::uint32_t id = 0;
    // Sent without a signature, which does not keep the broker from submitting it.
    ASSERT_EQ(SendTransit("alice", "", 100.5, &id), 0);
    EXPECT_EQ(Submit(other, id), kErrWrongId) << "addressed to another firm";
    EXPECT_EQ(store.Find(id)->Int("State"), 0);
    ASSERT_EQ(Submit(broker, id), 0);
    const Object& t = *store.Find(id);
    EXPECT_EQ(t.Int("State"), 1);
    ASSERT_NE(t.Int("OrderNumber"), 0);
    EXPECT_EQ(Submit(broker, id), kErrWrongId) << "submitted already";

    // Matching is off until here, so the broker's buy order rests untouched while the link is
    // checked. From now on a sell order at the same price of 100.5 trades with it.
    exchange.matching = true;
    ASSERT_EQ(Submit(broker, 0, 1, 4), 0) << "a seller meets 4 of 10";
    EXPECT_EQ(store.Find(id)->Int("State"), 2);
    // The deal of 4 leaves 10 - 4 = 6 and State 2; the next one takes the remaining 6, which gives
    // Rest 0 and State 3.
    EXPECT_EQ(store.Find(id)->Int("Rest"), 6);
    ASSERT_EQ(Submit(broker, 0, 1, 6), 0);
    EXPECT_EQ(store.Find(id)->Int("State"), 3);
    EXPECT_EQ(store.Find(id)->Int("Rest"), 0);
}

TEST_F(Transits, AnOrderNamingNoTransitOrderIsRefused) {
    // The id exists in the store but belongs to an object of another type, so finding the object
    // is not enough; the next line tries an id that no object has.
    EXPECT_EQ(Submit(broker, account), kErrWrongId) << "an account's id";
    EXPECT_EQ(Submit(broker, 999999), kErrWrongId);
}

}  // namespace
