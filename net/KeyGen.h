#pragma once
// Making a user's keys: a 1024-bit RSA key seeded with the mouse moves the
// key form collected, the encrypted PKCS#8 key file and the PKCS#10
// certificate request that the exchange's CA signs. No windows here: the
// key form runs this off the UI thread and shows the protocol lines and the
// progress marks it is handed.
//
//   KeyGenInput in{.nick = "alice", .ownerNick = "alice", .email = "alice@unknown",
//                  .password = bytes1251, .keyFolder = DISK_DIR, ...};
//   const KeyGenOutput out = GenerateKeyFiles(in, progress);   // raises on failure
//   ... the key file goes where it belongs (onto the token)
//   WriteCertificateRequest(in, out, progress);                 // raises on failure
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/types.h>

//! The fixed subject parts of every request, as the exchange's CA expects
//! them.
inline constexpr char kRequestCountry[] = "XX";
inline constexpr char kRequestRegion[] = "Region";
inline constexpr char kRequestLocality[] = "City";

//! Mouse samples the key form collects before it starts (x and y each).
inline constexpr int DATA_COUNT_FROM_USER = 200;

class IKeyGenProgress {
public:
    virtual ~IKeyGenProgress() = default;
    //! One protocol line of a step.
    virtual void AddProtocol(const std::string& line) = 0;
    //! One mark of the key's making: ".", "+", "*" or " ". Called on the
    //! thread that makes the key.
    virtual void KeyGenProgress(char mark) = 0;
};

struct KeyGenInput {
    //! The key owner's nick (a bare file name), in UTF-8.
    std::string nick;
    //! The nick the organisation texts are made of (sNewKeysOwnerNick).
    std::string ownerNick;
    //! An ASCII e-mail address.
    std::string email;
    //! The new password's Windows-1251 bytes (empty: the one-digit passphrase).
    std::string_view password;
    //! Folders, each ending in "/": the key file's, the request's and the
    //! seed's (Protocol/tmp/), and the error file's (Protocol/).
    std::string keyFolder;
    std::string tmpFolder;
    std::string protocolFolder;
    //! The key goes onto the token afterwards (only the step text differs).
    bool toToken = false;
    //! The mouse samples, x then y.
    std::vector<std::int32_t> samples;
};

struct KeyGenOutput {
    std::string keyFile;
    //! Where WriteCertificateRequest puts the request.
    std::string requestFile;
    //! The new key, held for its request.
    std::shared_ptr<EVP_PKEY> key;
};

//! Why keys cannot be made for these texts, in the user's language, or
//! empty. Checked before anything on disk changes, so that a late failure
//! never leaves the user without his old key and without a request.
std::string KeyGenInputError(const std::string& nick, const std::string& email);

//! Seed, key and key file, with the protocol line of each step. A seed that
//! cannot be written or read back raises IOFileException; a failed crypto
//! step raises SSLException naming it, after writing the library's errors
//! into "<nick>.err" in the protocol folder.
KeyGenOutput GenerateKeyFiles(const KeyGenInput& in, IKeyGenProgress& progress);

//! The certificate request of the key made, written to `out.requestFile`,
//! with the protocol lines of its two steps: the steps after the key file
//! has gone where it belongs. Failures as GenerateKeyFiles's.
void WriteCertificateRequest(const KeyGenInput& in, const KeyGenOutput& out, IKeyGenProgress& progress);

//! The PEM certificate request of a key: version 0, subject C, ST, L,
//! O = owner + "-orgname", OU = owner + "-orgunitname", CN = nick, e-mail;
//! PrintableString where the text allows (else T61String, the nick's and
//! owner's Windows-1251 bytes), IA5String e-mail, signed with MD5. Raises
//! SSLException naming the failed step.
std::string CertificateRequestPem(EVP_PKEY* key, std::string_view nick1251, std::string_view owner1251,
                                  std::string_view email);
