#pragma once
// The exchange as certificate authority, as the simulator plays it: a
// certificate request sent by a terminal (file operation 6) is checked and
// signed with the CA's key and answered with the CA's own certificate
// (file operation 8); a certificate asked for by nick (file operation 10)
// is answered with the one issued or kept for that nick, or status 0. Its
// own OpenSSL code, none of the terminal's.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "sim/engine/Wire.h"

namespace sim {

class CertificateAuthority {
public:
    CertificateAuthority();
    ~CertificateAuthority();
    CertificateAuthority(const CertificateAuthority&) = delete;
    CertificateAuthority& operator=(const CertificateAuthority&) = delete;

    //! Reads "ca.cert" and "ca.key.pem" of the folder; the users'
    //! certificates ("<nick>.cert") are read from it when asked for.
    //! False (and no CA) when either file is missing.
    bool Load(const std::string& folder);
    bool Loaded() const { return key_ != nullptr; }

    //! Issues the certificate of a PEM request whose signature verifies
    //! and whose common name is the nick; the PEM, or nothing with `why`.
    std::optional<std::string> Issue(const std::string& requestPem, const std::string& nick, std::string& why);
    //! The certificate PEM of a nick (issued here, or in the folder); empty
    //! when there is none.
    std::string CertificateOf(const std::string& nick) const;
    //! The certificate PEM issued here for a nick; empty when none was.
    std::string Issued(const std::string& nick) const;
    const std::string& CaPem() const { return caPem_; }
    //! The name the terminals know the CA's certificate by.
    static constexpr const char* CaFileName = "ca.cert";

    //! The answer body to a terminal's file operation 6 or 10 (the reader
    //! past the sub-code); empty when nothing is answered. `note` tells the
    //! transcript what was done. A certificate goes under `fileName` when
    //! one is given (a fault), else under its own name.
    std::string Answer(std::uint8_t sub, Reader& r, std::string& note,
                       const std::optional<std::string>& fileName);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    void* key_ = nullptr;
    std::string folder_;
    std::string caPem_;
    std::map<std::string, std::string> issued_;
    long serial_ = 100;
};

}  // namespace sim
