/*
 * Signs texts and files with RSA over a joined SHA-1 and MD5 digest, and checks such signatures. A
 * signature is a footer of readable lines in one fixed buffer: an empty line, six lines naming the
 * signer and four of hexadecimal value. Signing builds the six lines, digests the buffer and
 * appends the value; checking finds the lines by counting separators back from the buffer's end
 * and digests up to where the value began. The parsed lines land in parts_, which the next parse
 * overwrites. Signing needs the signer's identity and a private key first, verifying a public key
 * and a loaded buffer.
 */
#include "net/Sign.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "core/CodePageTables.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Folders.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace {

constexpr char kSeparator = '\n';
constexpr std::size_t kBlock = 8192;
// A value of 128 bytes makes 256 hexadecimal digits, which are four lines of kHexLine. These sizes
// are part of the footer's format, so they change together or not at all.
constexpr std::size_t kValueSize = 128;
constexpr std::size_t kHexLine = 64;

// unique_ptr does not call its deleter for null, so a failed fopen never reaches fclose. The
// result of fclose is dropped here, which is why to_file flushes and checks before closing.
struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileClose>;

[[noreturn]] void CryptoStepFailed(const std::string& step) {
    throw SSLException("libeay32DLL: " + step + " code: " + std::to_string(ERR_peek_last_error()));
}

// The crypto library's errors of a failed sign or check, for whoever looks
// into the protocol folder; the file is private like everything there. A
// file that cannot be written is reported as the failed step it is.
void WriteErrorFile(const char* name) {
    std::string text;
    BIO* mem = BIO_new(BIO_s_mem());
    if (mem) {
        ERR_print_errors(mem);
        char* data = nullptr;
        const long n = BIO_get_mem_data(mem, &data);
        if (n > 0) text.assign(data, static_cast<std::size_t>(n));
        BIO_free(mem);
    }
    // Errors left in the queue would turn up in the file of a later, unrelated failure.
    ERR_clear_error();
    const std::string folder = DataFolderPath(DF_Protocol);
    if (!folder.empty() && !WriteFileAtomically(folder + name, text)) CryptoStepFailed("!BIO_new_file");
}

// Any RSA key is taken; one whose value is not the footer's 128 bytes is
// refused when it comes to signing, as the signature could not be written.
bool IsRsaKey(EVP_PKEY* key) { return key && EVP_PKEY_is_a(key, "RSA"); }

// PKCS#1 v1.5 type 1 over the 36 bytes as they are: the md5-sha1 digest
// type makes the library pad without a DigestInfo.
EVP_PKEY_CTX* RawContext(EVP_PKEY* key, bool sign) {
    // The caller frees the context it gets. Null means that a setup step failed, which both
    // callers treat like a failed operation.
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
    if (!ctx) return nullptr;
    if ((sign ? EVP_PKEY_sign_init(ctx) : EVP_PKEY_verify_init(ctx)) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_CTX_set_signature_md(ctx, EVP_md5_sha1()) <= 0) {
        EVP_PKEY_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

Sign::Digest DigestOf(const void* data, std::size_t size) {
    Sign::Digest d{};
    unsigned n = 0;
    // SHA-1 fills bytes 0 to 19 and MD5 bytes 20 to 35. The order is part of the format: swapped
    // halves would match no existing signature.
    if (!EVP_Digest(data, size, d.data(), &n, EVP_sha1(), nullptr) ||
        !EVP_Digest(data, size, d.data() + 20, &n, EVP_md5(), nullptr))
        CryptoStepFailed("!EVP_Digest");
    return d;
}

std::string ToHex(const unsigned char* bytes, std::size_t n) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 0x0F];
    }
    return hex;
}

// Pairs of characters, each read as "%X" reads it (as strtoul in base 16:
// leading blanks and a sign taken, the first character that is no digit
// ends it); a trailing odd character is left out.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const char pair[3] = {hex[i], hex[i + 1], '\0'};
        char* end = nullptr;
        const unsigned long value = std::strtoul(pair, &end, 16);
        // Reached when the pair yields no digit at all, such as "G1"; "1G" still reads as 1.
        if (end == pair) throw SignException("sign.fromHex: invalid hex string format. hex = " + hex);
        bytes += static_cast<char>(value & 0xFF);
    }
    return bytes;
}

}  // namespace


// Valid for i from 0 to 5. Labels 0 and 1 end in an open bracket that the signature's number and
// ")" complete. Label 0 is kept in code page 866 bytes, and partOf cuts labels off by byte length,
// so a change of wording or encoding makes footers already written unreadable.
const std::string& Sign::label(int i) {
    static const std::string labels[6] = {
        RecodeString(FromUtf8(CodePage::Win1251, "--- Подписано электронной подписью ("), RecodeHalf::Win1251To866),
        "--- Has been electronically signed (",
        "Sign time: ",
        "User nick: ",
        "User name: ",
        "User firm: "};
    return labels[i];
}

Sign::Sign() : buffer_(new char[kBufferSize]()) {}

Sign::~Sign() {
    OPENSSL_cleanse(buffer_.get(), kBufferSize);
}

// Leaves parts_ and the signer's identity alone. With `keys` false the loaded keys survive too, so
// one object can handle several texts in turn.
void Sign::clear(bool keys) {
    OPENSSL_cleanse(buffer_.get(), kBufferSize);
    length_ = 0;
    number_ = 0;
    if (keys) {
        private_.reset();
        public_.reset();
    }
}

// None of the three may contain a line break: partOf finds lines by counting separators, and an
// extra one would shift every part before it.
void Sign::setUserInfo(const std::string& nick, const std::string& name, const std::string& firm) {
    nick_ = nick;
    name_ = name;
    firm_ = firm;
}

void Sign::clearUserInfo() {
    nick_.clear();
    name_.clear();
    firm_.clear();
}

void Sign::setupPrivateKey(const std::string& keyFile, std::string_view password) {
    const SecretBytes passphrase(password.empty() ? std::string_view(EmptyPasswordPassphrase) : password);
    PKeyPtr key = ReadPrivateKeyFile(keyFile, passphrase);
    ERR_clear_error();
    // private_ is replaced only after this check, so a failed setup leaves the former key in
    // place.
    if (!IsRsaKey(key.get())) throw SignException("Can't setup private key " + keyFile);
    private_ = std::move(key);
}

void Sign::setupPrivateKey(EVP_PKEY* key) {
    // The object takes a reference of its own, and the caller keeps and frees its own as before.
    if (!IsRsaKey(key) || EVP_PKEY_up_ref(key) != 1) throw SignException("Can't setup the session's private key");
    private_.reset(key);
}

void Sign::setupPublicKey(const std::string& certFile) {
    const X509Ptr cert = ReadCertificateFile(certFile);
    PKeyPtr key(cert ? X509_get_pubkey(cert.get()) : nullptr);
    ERR_clear_error();
    if (!IsRsaKey(key.get())) throw SignException("Can't setup public key " + certFile);
    public_ = std::move(key);
}

void Sign::forgetPublicKey() { public_.reset(); }

// The number must come first, as appendFooter writes it into the two header lines; do_sign then
// signs everything in the buffer. To add signature 2, pass the text with signature 1 still on it.
void Sign::signText(std::string_view text, int n) {
    number_ = n;
    appendFooter(text);
    do_sign();
}

// The separator goes before the line, so the buffer never ends in one after a footer. partOf
// depends on this when it takes the last separator as the start of the last line.
void Sign::appendLine(std::string_view line) {
    if (length_ + 1 + line.size() > kBufferSize) throw SignException("sign: the text does not fit the buffer");
    buffer_[length_++] = kSeparator;
    std::memcpy(buffer_.get() + length_, line.data(), line.size());
    length_ += line.size();
}

void Sign::appendFooter(std::string_view text) {
    // Nobody signs without saying who: an identity left over from an
    // earlier user would misstate the signer.
    if (!hasUserInfo()) throw SignException("sign: no signer identity");
    const std::string n = std::to_string(number_) + ")";
    const std::string lines[6] = {label(0) + n,         label(1) + n,         label(2) + ServerNowText(),
                                  label(3) + nick_,     label(4) + name_,     label(5) + firm_};
    // Counts the separator of the empty line, the room for the value lines, and each line with its
    // own separator. The check comes before clear, so a text that is too long leaves the buffer
    // untouched.
    std::size_t footer = 1 + kHexTail;
    for (const std::string& line : lines) footer += 1 + line.size();
    if (text.size() + footer > kBufferSize)
        throw SignException("sign: the text is too long to sign (" + std::to_string(text.size()) + " bytes)");
    // clear sets number_ to 0, hence the saved copy. It also wipes the buffer, so `text` must not
    // point into it.
    const int number = number_;
    clear(false);
    number_ = number;
    // An empty text may have no bytes at all to copy from.
    if (!text.empty()) std::memcpy(buffer_.get(), text.data(), text.size());
    length_ = text.size();
    buffer_[length_++] = kSeparator;
    for (int i = 0; i < 6; ++i) {
        appendLine(lines[i]);
        // Parts 2 to 5 are kept without their labels and parts 0 and 1 whole, just as partOf
        // returns them when parsing.
        if (i >= 2) parts_[i] = lines[i].substr(label(i).size());
        else parts_[i] = lines[i];
    }
}

Sign::Digest Sign::digest(std::size_t from, std::size_t to) const { return DigestOf(buffer_.get() + from, to - from); }

std::string Sign::signValue(const Digest& d) {
    if (!private_) throw SignException("do_sign(): rsa_private is NULL");
    EVP_PKEY_CTX* ctx = RawContext(private_.get(), true);
    unsigned char value[kValueSize];
    std::size_t size = sizeof value;
    // A key of another length makes a value the four lines cannot carry.
    const bool ok = ctx && EVP_PKEY_get_size(private_.get()) == static_cast<int>(kValueSize) &&
                    EVP_PKEY_sign(ctx, value, &size, d.data(), d.size()) > 0 && size == kValueSize;
    EVP_PKEY_CTX_free(ctx);
    if (!ok) {
        WriteErrorFile("RSA_sign");
        CryptoStepFailed("!RSA_sign");
    }
    return ToHex(value, kValueSize);
}

bool Sign::verifyValue(const Digest& d, const std::string& value) {
    // A value of another length is the library's to refuse, as any value
    // that does not verify.
    EVP_PKEY_CTX* ctx = RawContext(public_.get(), false);
    // Only 1 means a match; 0 and negative results both count as not verified. The caller must
    // have checked public_. A mismatch returns false, but an error file that cannot be written
    // throws.
    const bool ok = ctx && EVP_PKEY_verify(ctx, reinterpret_cast<const unsigned char*>(value.data()), value.size(),
                                           d.data(), d.size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    if (!ok) WriteErrorFile("RSA_verify");
    return ok;
}

void Sign::do_sign() {
    if (!private_) throw SignException("do_sign(): rsa_private is NULL");
    if (length_ + kHexTail > kBufferSize) throw SignException("sign: the text is too long to sign");
    // The digest is taken before any value line is appended. do_veryfy has to stop at the same
    // byte, the end of the firm line.
    const std::string hex = signValue(digest(0, length_));
    for (int i = 0; i < 4; ++i) {
        parts_[6 + i] = hex.substr(i * kHexLine, kHexLine);
        appendLine(parts_[6 + i]);
    }
}

// Reads line b (0 to 9) of the signature k places before the last one, with k = 0 for the last
// itself. `end` is the offset just past that line; a line that is not found gives an empty text
// and offset 0.
Sign::Part Sign::partOf(int k, int b) const {
    if (k < 0) return {};
    const std::size_t wanted = 11 * static_cast<std::size_t>(k) + 9 - b;
    // Walk back from the end to separator number `wanted` (0 = the last).
    std::size_t end = length_;
    std::size_t seen = 0;
    for (std::size_t i = length_; i-- > 0;) {
        if (buffer_[i] != kSeparator) continue;
        if (seen == wanted) {
            Part part{std::string(buffer_.get() + i + 1, end - i - 1), end};
            // The label is cut off by length without being compared, and a line shorter than its
            // label gives an empty value.
            if (b >= 2 && b <= 5) {
                const std::string& l = label(b);
                part.text = part.text.size() < l.size() ? std::string() : part.text.substr(l.size());
            }
            return part;
        }
        ++seen;
        end = i;
    }
    return {};
}

int Sign::countSignatures() const {
    const std::string& header = label(0);
    int count = 0;
    for (;; ++count) {
        const std::string text = partOf(count, 0).text;
        // The last two characters, a one-character number and ")", are left out of the comparison,
        // so the number itself does not matter here. The size test comes first because size() - 2
        // would wrap around on a shorter line.
        if (text.size() < 2 || text.compare(0, text.size() - 2, header) != 0 || text.size() - 2 != header.size())
            return count;
    }
}

std::size_t Sign::parseSignature(int n) {
    number_ = countSignatures();
    // Signatures are numbered from the oldest, while partOf counts from the newest: of three, n =
    // 1 gives k = 2 and n = 3 gives k = 0. n = 4 gives -1, which leaves all parts empty and the
    // result 0. An n below 1 is sent the same way, as it would otherwise point into the text
    // before the first footer.
    const int k = number_ - n;
    std::size_t end = 0;
    for (int b = 0; b < 10; ++b) {
        Part part = partOf(n < 1 ? -1 : k, b);
        if (b == 5) end = part.end;
        parts_[b] = std::move(part.text);
    }
    return end;
}

std::size_t Sign::checkSignature(int n) {
    const std::size_t end = parseSignature(n);
    const std::string suffix = std::to_string(n) + ")";
    // Both header lines must carry the number n itself; 0 stands for no such signature.
    return parts_[0] == label(0) + suffix && parts_[1] == label(1) + suffix ? end : 0;
}

std::string Sign::joinedHex() const { return parts_[6] + parts_[7] + parts_[8] + parts_[9]; }

bool Sign::do_veryfy(int n) {
    if (!public_) throw SignException("do_veryfy(): rsa_public is NULL");
    const std::size_t end = checkSignature(n);
    if (end == 0) return false;
    const std::string value = FromHex(joinedHex());
    // The signed bytes run from the start of the buffer to the end of this signature's firm line,
    // so signature 2 also covers signature 1 with its value. Unreadable hexadecimal digits throw
    // from FromHex instead of returning false.
    return verifyValue(digest(0, end), value);
}

void Sign::to_file(const std::string& fileName) const {
    FilePtr f(std::fopen(fileName.c_str(), "wb"));
    // The flush brings out a write error while it can still be reported.
    if (!f || std::fwrite(buffer_.get(), 1, length_, f.get()) != length_ || std::fflush(f.get()) != 0)
        throw SignException("sign.to_file: can't store. filename = " + fileName);
}

void Sign::from_file(const std::string& fileName) {
    FilePtr f(std::fopen(fileName.c_str(), "rb"));
    if (!f) throw SignException("sign.from_file: can't open. filename = " + fileName);
    // One byte more than the buffer holds tells a file that does not fit.
    std::string bytes(kBufferSize + 1, '\0');
    const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), f.get());
    if (std::ferror(f.get())) throw SignException("sign.from_file: can't open. filename = " + fileName);
    if (!load({bytes.data(), n}))
        throw SignException("sign.from_file: the file is larger than " + std::to_string(kBufferSize) +
                            " bytes. filename = " + fileName);
}

bool Sign::load(std::string_view bytes) {
    // A refusal comes before clear, so the former contents stay.
    if (bytes.size() > kBufferSize) return false;
    clear(false);
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
    length_ = bytes.size();
    return true;
}

// Parses the buffer anew on each call and gives an empty string for a missing or misnumbered
// signature. It reads the footer only; whether the value matches is for do_veryfy to tell.
std::string Sign::checkedPart(int n, int b) { return checkSignature(n) ? parts_[b] : std::string(); }

std::string Sign::getSignTime(int n) { return checkedPart(n, 2); }
std::string Sign::getUserNick(int n) { return checkedPart(n, 3); }
std::string Sign::getUserName(int n) { return checkedPart(n, 4); }
std::string Sign::getUserFirm(int n) { return checkedPart(n, 5); }
std::string Sign::getSign1(int n) { return checkedPart(n, 6); }
std::string Sign::getSign2(int n) { return checkedPart(n, 7); }
std::string Sign::getSign3(int n) { return checkedPart(n, 8); }
std::string Sign::getSign4(int n) { return checkedPart(n, 9); }

std::string Sign::getFirstSignTime() {
    // Takes the oldest footer whatever number it bears, unlike checkedPart. A detached file made
    // with n = 2 holds a single footer marked 2, and this still finds it.
    parseSignature(1);
    return parts_[2];
}

std::string Sign::getFirstUserNick() {
    parseSignature(1);
    return parts_[3];
}

// The prefix goes before the last path component: "a/b.txt" with n = 2 becomes "a/sign_2_b.txt".
std::string Sign::getSignFileName(const std::string& fileName, int n) {
    const std::size_t slash = fileName.rfind('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    return fileName.substr(0, nameAt) + "sign_" + std::to_string(n) + "_" + fileName.substr(nameAt);
}

// The last block keeps the previous block's bytes after the file's end, so
// bytes equal to that stale tail can be appended without changing the
// digest: the detached signature does not bind the file's length. The
// exchange computes the same digest, so the format stays as it is.
Sign::Digest ChainedFileDigest(const std::string& fileName) {
    FilePtr f(std::fopen(fileName.c_str(), "rb"));
    if (!f) throw SignException("getFileDigest: can't open. filename = " + fileName);
    // Each round digests 8192 bytes of file data followed by the 36 bytes of the previous round's
    // digest, which are zeros in the first round.
    unsigned char block[kBlock + 36] = {};
    Sign::Digest d{};
    std::size_t pos = 0;
    for (;;) {
        const std::size_t got = std::fread(block + pos, 1, kBlock - pos, f.get());
        pos += got;
        if (pos == kBlock) {
            std::memcpy(block + kBlock, d.data(), d.size());
            d = DigestOf(block, sizeof block);
            pos = 0;
        }
        // A short read only moves pos forward; the loop ends on a read of nothing. A file of 10000
        // bytes takes one full round and leaves 1808 bytes for the final one, which also runs for
        // an empty file.
        if (got == 0) break;
    }
    if (std::ferror(f.get())) throw SignException("getFileDigest: can't open. filename = " + fileName);
    std::memcpy(block + kBlock, d.data(), d.size());
    return DigestOf(block, sizeof block);
}

Sign::Digest Sign::getFileDigest(const std::string& fileName) {
    if (length_ + 36 > kBufferSize) throw SignException("getFileDigest: the signature does not fit the buffer");
    const Digest d = ChainedFileDigest(fileName);
    // The file's digest is put behind the signer's lines and both are digested together, which
    // ties the names and the time to the file. length_ does not move, so these 36 bytes are
    // scratch space that never reaches the signature file.
    std::memcpy(buffer_.get() + length_, d.data(), d.size());
    return digest(0, length_ + 36);
}

void Sign::do_sign_file_long(const std::string& fileName, int n) {
    clear(false);
    number_ = n;
    appendFooter({});
    if (!private_) throw SignException("do_sign_file_long: rsa_private==NULL");
    // getFileDigest must run before the value lines are appended, since they then overwrite its
    // scratch bytes.
    const std::string hex = signValue(getFileDigest(fileName));
    for (int i = 0; i < 4; ++i) {
        parts_[6 + i] = hex.substr(i * kHexLine, kHexLine);
        appendLine(parts_[6 + i]);
    }
    to_file(getSignFileName(fileName, n));
}

bool Sign::do_verify_file_long(const std::string& fileName, int n) {
    if (!public_) throw SignException("do_verify_file_long: rsa_public==NULL");
    from_file(getSignFileName(fileName, n));
    // Shorter than its four hexadecimal lines: no signed head to take the
    // digest of.
    if (length_ < kHexTail) return false;
    // The parts are read while length_ still includes the value lines, because partOf counts back
    // from length_. Cutting them off afterwards restores the length at which the file was signed,
    // and the scratch digest may then overwrite them.
    parseSignature(1);
    length_ -= kHexTail;
    const std::string value = FromHex(joinedHex());
    return verifyValue(getFileDigest(fileName), value);
}
