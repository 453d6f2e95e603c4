#pragma once
// The crypto library, made ready once per process. Old key files are
// encrypted with pbeWithMD5AndDES-CBC, which only the "legacy" provider
// still offers; loading it turns off the automatic "default" provider, so
// both are loaded, legacy first. The program calls StartCrypto at start-up
// and ends when it fails; tests and fuzzers call the same function.
#include <string>

struct ossl_lib_ctx_st;

//! Loads the legacy and default providers into the process's library
//! context and writes the version line into the system log, the first
//! time only. Raises SSLException when a provider does not load.
void StartCrypto();

//! Loads the two providers into `context` (nullptr: the process's own),
//! looking for the provider modules in `moduleFolder` when it is not
//! empty. Raises SSLException naming the provider that did not load.
void LoadCryptoProviders(ossl_lib_ctx_st* context, const std::string& moduleFolder = {});

//! The crypto library's own version text ("OpenSSL 3.0.x ...").
std::string CryptoVersionText();

//! The line logged at start-up and by every SSL session.
std::string CryptoVersionLine();

//! Raises SSLException "libeay32DLL: <text> code: <the library's last error>"
//! (the crypto half) or "libssl32DLL: ..." (the TLS half), the texts the
//! program has always shown for a failed crypto call.
[[noreturn]] void CryptoFail(const std::string& text);
[[noreturn]] void SslFail(const std::string& text);

//! The calling thread's crypto error queue as text, one error a line, and
//! empties it.
std::string TakeCryptoErrors();
