/*
 * Builds the signed text documents that answer a request for deal reports. DealReportAnswer reads
 * the request, gathers the deals the asking member may see, has them written in one of three
 * layouts, and packs the signed result into a reply. Lines are turned into DOS-866 as they are
 * added, before signing, so the signature covers the very bytes that are sent. SignFooter does the
 * signing for both forms: a document with its footer attached, and a footer alone that covers a
 * document through its chained digest. The key is read from its file again for each signature.
 */
#include "sim/engine/DealReports.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "platform/CodePage.h"
#include "sim/engine/Protocol.h"
#include "sim/engine/RepoDealReports.h"

namespace sim {

namespace {

constexpr int kRepoDeal = 79;
// The largest document in bytes, footer included, that is answered.
constexpr int kAnswerLimit = 160500;
constexpr std::int32_t kAutoRepoMarket = 1354624;

std::string Dos866(std::string_view utf8) { return FromUtf8(CodePage::Dos866, utf8); }

// Lets unique_ptr free the key on each way out, the throwing ones included.
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

std::unique_ptr<EVP_PKEY, KeyFree> ReadKey(const std::string& keyFile) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(keyFile.c_str(), "rb"), &std::fclose);
    if (!f) throw std::runtime_error("no exchange key " + keyFile);
    std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr));
    // The size is that of a signature in bytes: 128 * 8 = 1024 bits. SignFooter's fixed buffer
    // relies on this check.
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA || EVP_PKEY_get_size(key.get()) != 128)
        throw std::runtime_error("the exchange key " + keyFile + " is no 1024-bit RSA key");
    return key;
}

// The caller provides the room: 20 bytes for SHA-1, 16 for MD5.
void Digest(const EVP_MD* md, const std::string& bytes, unsigned char* out) {
    unsigned int n = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out, &n, md, nullptr) != 1) throw std::runtime_error("digest failed");
}

std::string Hex(const unsigned char* bytes, std::size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Pads to two digits, 7 to "07", and keeps just the last two of a larger number.
std::string Two(std::int64_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", static_cast<int>(v % 100));
    return b;
}

std::string Fixed(double v, int decimals) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

// SHA-1 fills bytes 0 to 19 and MD5 bytes 20 to 35; the order is part of what gets signed.
std::string Digest36(const std::string& bytes) {
    unsigned char digest[36];
    Digest(EVP_sha1(), bytes, digest);
    Digest(EVP_md5(), bytes, digest + 20);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

// The footer as it is signed, with `digestTail` after it in the digest.
std::string SignFooter(const std::string& keyFile, const std::string& text, const std::string& signTime,
                       const std::string& digestTail) {
    const auto key = ReadKey(keyFile);
    // The text must already be in DOS-866, as only the Cyrillic footer parts are converted here.
    // Each footer line is preceded by its newline, so the signed bytes end right after the firm's
    // name; a newline added there would change the digest.
    std::string signedPart = text + "\n";
    const std::string lines[6] = {Dos866("--- Подписано электронной подписью (1)"), "--- Has been electronically signed (1)",
                                  "Sign time: " + signTime, "User nick: Zarq", "User name: " + Dos866("Биржа"),
                                  "User firm: " + Dos866("Биржа")};
    for (const std::string& line : lines) signedPart += "\n" + line;
    // digestTail enters the digest but not the output, so a checker must supply it again from the
    // document.
    const std::string d = Digest36(signedPart + digestTail);
    const auto* digest = reinterpret_cast<const unsigned char*>(d.data());
    std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                               &EVP_PKEY_CTX_free);
    unsigned char value[128];
    std::size_t size = sizeof value;
    // No digest type is set on the context, so OpenSSL pads the 36 bytes as they are. Setting one
    // would wrap them in a DigestInfo and give a different signature.
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_sign(ctx.get(), value, &size, digest, d.size()) != 1 || size != sizeof value)
        throw std::runtime_error("the exchange's signature failed");
    const std::string hex = Hex(value, size);
    std::string out = signedPart;
    // 128 bytes make 256 hex digits, cut into four lines of 64; the third starts at digit 128.
    for (int i = 0; i < 4; ++i) out += "\n" + hex.substr(static_cast<std::size_t>(i) * 64, 64);
    return out;
}

}  // namespace

std::string ReportName(const Store& store, std::uint32_t id) {
    const Object* o = store.Find(id);
    if (!o) return "-";
    // A type may lack either field, so its definition is asked before the value is read. An empty
    // Name falls through to NickName.
    for (const char* field : {"Name", "NickName"})
        if (o->def->Find(field) >= 0 && !o->Str(field).empty()) return o->Str(field);
    return std::to_string(id);
}

std::string ReportTime(std::int64_t packed) {
    // Hour, minute and second take one byte each from the top down: 0x0E1E05 gives "14:30:05".
    return Two((packed >> 16) & 0xff) + ":" + Two((packed >> 8) & 0xff) + ":" + Two(packed & 0xff);
}

std::string ReportDate(std::int64_t packed) {
    // The day is in the lowest byte, the month above it and the year in the 16 bits above that:
    // 0x07E80305 gives "05.03.2024".
    return Two(packed & 0xff) + "." + Two((packed >> 8) & 0xff) + "." + std::to_string((packed >> 16) & 0xffff);
}

std::string ReportStatus(std::int64_t state) {
    switch (state) {
    case 0: return "ОК";
    case 4: return "ОжПод";
    default: return "ОтСис";
    }
}

// Expects UTF-8; text already in DOS-866 must not pass through here a second time.
void ReportLine(std::string& document, const std::string& utf8) { document += Dos866(utf8) + "\r\n"; }

std::string SignAsExchange(const std::string& keyFile, const std::string& text, const std::string& signTime) {
    return SignFooter(keyFile, text, signTime, {});
}

std::string ChainedDigest(const std::string& bytes) {
    constexpr std::size_t kBlock = 8192;
    // One buffer serves all blocks: 8192 bytes of data, then 36 for the previous digest, which is
    // all zeros for the first block.
    std::string block(kBlock + 36, '\0');
    std::string d(36, '\0');
    std::size_t at = 0;
    for (char c : bytes) {
        block[at++] = c;
        if (at == kBlock) {
            block.replace(kBlock, 36, d);
            d = Digest36(block);
            at = 0;
        }
    }
    // The buffer is not cleared. With 10000 bytes the last block has 1808 new ones, and the other
    // 6384 are still those of the first block. This step runs even when the length is a multiple
    // of 8192, so a document of 8192 bytes is digested twice and an empty one once.
    block.replace(kBlock, 36, d);
    return Digest36(block);
}

std::string SignFileAsExchange(const std::string& keyFile, const std::string& document, const std::string& signTime) {
    return SignFooter(keyFile, "", signTime, ChainedDigest(document));
}

std::string ExchangeSignTime(std::pair<std::int32_t, std::int32_t> now) {
    return ReportDate(now.second) + " " + ReportTime(now.first);
}

std::string DealReportLines(const Store& store, const std::vector<const Object*>& deals) {
    std::string out;
    auto line = [&out](const std::string& utf8) { ReportLine(out, utf8); };
    // Each deal must yield fifteen lines in this order. A missing account, group or owner
    // therefore prints "-" and keeps its line, so that later lines do not move up.
    for (const Object* d : deals) {
        const Object* account = store.Find(static_cast<std::uint32_t>(d->Int("TrdAccId")));
        const Group* group = store.FindGroup(d->gid);
        const Object* owner = group ? store.Find(group->owner) : nullptr;
        const double price = d->Real("Price");
        const std::int64_t quantity = d->Int("Quantity");
        line(ReportDate(d->Int("Date")));
        line(ReportTime(d->Int("Time")));
        line(account ? ReportName(store, static_cast<std::uint32_t>(account->Int("OrganId"))) : "-");
        line(std::to_string(d->Int("Serial")));
        line(owner ? ReportName(store, owner->id) : "-");
        line(account ? ReportName(store, account->id) : "-");
        line(Fixed(price, 4));
        line("0");
        line(std::to_string(quantity));
        // Price times quantity with two decimals: 12.5 and 10 give "125.00".
        line(Fixed(price * static_cast<double>(quantity), 2));
        line(ReportStatus(d->Int("State")));
        line("-");
        line(d->Int("Direction") == 0 ? "Покупка" : "Продажа");
        line("-");
        line("-");
    }
    return out;
}

std::string DealReportAnswer(const Store& store, const Member& who, Reader& r, const std::string& keysFolder,
                             std::pair<std::int32_t, std::int32_t> now, std::string& note) {
    const std::string signTime = ExchangeSignTime(now);
    // The reads follow the order of the request: market, count, repo flag, then a group and serial
    // number for each deal.
    const std::int32_t market = r.Long();
    const std::int32_t count = r.Long();
    const bool repo = r.Long() != 0;
    // Checked before the loop, so the count cannot drive more than 200 rounds of reads.
    if (count < 0 || count > 200) {
        note = "asked for a deal report of " + std::to_string(count) + " deals";
        return {};
    }
    // The automatic repo market's deals and repo deals have the repo
    // layouts; a report of other deals leaves repo deals out.
    const bool autoRepo = market == kAutoRepoMarket;
    const bool repoLayout = repo || autoRepo;
    std::vector<const Object*> deals;
    for (std::int32_t i = 0; i < count; ++i) {
        const auto gid = static_cast<std::uint32_t>(r.Long());
        // Read before the group is looked up; skipping an unknown group first would leave the
        // reader in the middle of a pair.
        const std::int64_t serial = r.Long();
        const Group* group = store.FindGroup(gid);
        if (!group) continue;
        for (std::uint32_t id : group->members) {
            const Object* d = store.Find(id);
            // Repo layouts take only deals of the repo type and the plain layout only the others.
            // The type is also asked for a Serial field before its value is read.
            if (!d || (d->Type() == kRepoDeal) != repoLayout || d->def->Find("Serial") < 0 || d->Int("Serial") != serial)
                continue;
            const Object* account = store.Find(static_cast<std::uint32_t>(d->Int("TrdAccId")));
            // Deals the member may not see are left out without a note, so the report can hold
            // fewer deals than were asked for.
            if (account && SeesAccount(store, *account, who)) deals.push_back(d);
        }
    }
    if (keysFolder.empty()) {
        note = "asked for a deal report; the simulator has no exchange key to sign it";
        return {};
    }
    // The automatic repo market decides first, whatever the repo flag says.
    const std::string lines = autoRepo ? AutoRepoDealReportLines(store, deals)
                              : repo   ? RepoDealReportLines(store, deals)
                                       : DealReportLines(store, deals);
    const std::string document = SignAsExchange(keysFolder + "/ts.key.pem", lines, signTime);
    // Measured after signing, since the footer counts towards the limit.
    if (document.size() > static_cast<std::size_t>(kAnswerLimit)) {
        note = "a deal report too long to send";
        return {};
    }
    // One counter for all members and markets, kept while the program runs and raised only for
    // reports that are answered. The third could be "R5_3", or "R5_3_repo" when the repo flag was
    // set.
    static int number = 0;
    const std::string name =
        "R" + std::to_string(market) + "_" + std::to_string(++number) + (repo && !autoRepo ? "_repo" : "");
    Writer w;
    w.Char(kFile).Char(5).Text("").Text(name).Blob(document);
    // Sends the number of deals in the document, not the number requested.
    w.Long(market).Long(static_cast<std::int32_t>(deals.size()));
    note = "deal report " + name + " of " + std::to_string(deals.size()) + " deals";
    return w.Body();
}

}  // namespace sim
