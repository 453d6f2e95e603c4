#pragma once
// RSA signatures in the exchange's format. A signed text is the text, a blank
// line and a footer per signature: two header lines (Russian in DOS-866 and
// English, each with the signature's number), the sign time, the signer's
// nick, name and firm (already in 866), then the 128-byte RSA value as four
// lines of 64 upper-case hex digits. The value is PKCS#1 v1.5 (type 1) over
// the raw 36 bytes SHA-1 || MD5 of everything from the buffer's start to the
// end of the "User firm: " line, without a DigestInfo, so only 1024-bit RSA
// keys fit. A file is signed by a detached signature file
// "sign_<n>_<name>" whose one footer covers the file's chained digest.
//
// All work happens in one bounded buffer; every length read from a file is
// checked against it and against the format before anything is copied, so a
// tampered text verifies as false and never reads outside the buffer.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <openssl/types.h>

#include "net/KeyFiles.h"

class Sign {
public:
    //! Room of the text buffer: a text with all its footers, a signature
    //! file, or a footer head with a file's digest after it.
    static constexpr std::size_t kBufferSize = 160500;
    //! The four hex lines with their separators: 4 x (1 + 64).
    static constexpr std::size_t kHexTail = 260;

    using Digest = std::array<std::uint8_t, 36>;

    Sign();
    ~Sign();
    Sign(const Sign&) = delete;
    Sign& operator=(const Sign&) = delete;

    //! Empties the buffer, its length and the number; the keys too when asked.
    void clear(bool keys);

    //! The signer's identity for the next footers: nick as it is, name and
    //! firm already in DOS-866.
    void setUserInfo(const std::string& nick, const std::string& name, const std::string& firm);
    //! Forgets the identity (at logout), so that nobody signs under it.
    void clearUserInfo();
    bool hasUserInfo() const { return !nick_.empty(); }

    //! Loads the RSA private key from a PEM key file (encrypted PKCS#8 with
    //! the password's Windows-1251 bytes; an empty password stands for the
    //! one-digit passphrase). Raises "Can't setup private key <file>" and
    //! keeps the earlier key on any failure, also for a key that is not
    //! RSA. A key that is not 1024-bit is taken and refused at signing.
    void setupPrivateKey(const std::string& keyFile, std::string_view password);
    //! Takes the key the SSL session loaded (a reference of its own), under
    //! the same rules.
    void setupPrivateKey(EVP_PKEY* key);
    //! Loads the public key of a PEM certificate, under the same rules.
    void setupPublicKey(const std::string& certFile);
    //! Forgets the public key: a check that finds none raises instead of
    //! using a key meant for another signer.
    void forgetPublicKey();
    //! Forgets the private key (its session has ended); the library clears
    //! the key's numbers as it frees them.
    void forgetPrivateKey() { private_.reset(); }
    bool hasPrivateKey() const { return private_ != nullptr; }
    bool hasPublicKey() const { return public_ != nullptr; }

    //! Sets the number, appends the footer to the text and signs it.
    void signText(std::string_view text, int n);
    //! Copies the text into the buffer and appends the footer's lines up to
    //! "User firm: " with the server's current time.
    void appendFooter(std::string_view text);
    //! Signs the buffer as it stands and appends the four hex lines.
    void do_sign();
    //! Checks signature n (1 = the oldest) of the buffer.
    bool do_veryfy(int n);

    void to_file(const std::string& fileName) const;
    //! Replaces the buffer with the file's bytes (the keys stay).
    void from_file(const std::string& fileName);
    //! Replaces the buffer with the bytes (the keys stay); false when they
    //! do not fit.
    bool load(std::string_view bytes);

    //! Parts of signature n, or empty when its header does not match n.
    std::string getSignTime(int n);
    std::string getUserNick(int n);
    std::string getUserName(int n);
    std::string getUserFirm(int n);
    std::string getSign1(int n);
    std::string getSign2(int n);
    std::string getSign3(int n);
    std::string getSign4(int n);
    //! Sign time and nick of signature 1 without the header check.
    std::string getFirstSignTime();
    std::string getFirstUserNick();

    //! Writes the detached signature file n of the file.
    void do_sign_file_long(const std::string& fileName, int n);
    //! Checks the file against its detached signature file n.
    bool do_verify_file_long(const std::string& fileName, int n);
    //! "sign_<n>_<name>" in the file's folder.
    static std::string getSignFileName(const std::string& fileName, int n);
    //! The file's chained digest placed after the buffer's used length, and
    //! the digest of the buffer up to and with it.
    Digest getFileDigest(const std::string& fileName);

    //! The buffer's used bytes.
    std::string_view text() const { return {buffer_.get(), length_}; }
    //! The number of the next signature; after a parse, the count found.
    int number() const { return number_; }
    void setNumber(int n) { number_ = n; }

    //! Header labels 0-5 of the footer lines; 0 is DOS-866 bytes.
    static const std::string& label(int i);

private:
    struct Part {
        std::string text;
        std::size_t end = 0;
    };

    Digest digest(std::size_t from, std::size_t to) const;
    void appendLine(std::string_view line);
    std::string signValue(const Digest& d);
    bool verifyValue(const Digest& d, const std::string& value);
    Part partOf(int k, int b) const;
    int countSignatures() const;
    std::size_t parseSignature(int n);
    std::size_t checkSignature(int n);
    std::string checkedPart(int n, int b);
    std::string joinedHex() const;

    PKeyPtr private_;
    PKeyPtr public_;
    std::string parts_[10];
    std::string nick_, name_, firm_;
    std::unique_ptr<char[]> buffer_;
    std::size_t length_ = 0;
    int number_ = 0;
};

//! ChainedFileDigest of a file: 8192-byte blocks, each digested together
//! with the previous block's digest in its last 36 bytes. Raises
//! SignException when the file cannot be read.
Sign::Digest ChainedFileDigest(const std::string& fileName);
