/*
 * Loads the OpenSSL providers once per process and turns failed crypto calls into SSLException.
 * StartCrypto logs the version line after LoadCryptoProviders returns, so a failed load raises
 * before that line is written. CryptoFail and SslFail share one helper and differ in the library
 * name they pass.
 */
#include "net/CryptoStartup.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/provider.h>

#include <mutex>

#include "core/Common.h"
#include "core/Exceptions.h"

namespace {

[[noreturn]] void Fail(const char* library, const std::string& text) {
    // Peeking leaves the error queued, so TakeCryptoErrors can still return it after the raise.
    const unsigned long code = ERR_peek_last_error();
    throw SSLException(std::string(library) + ": " + text + " code: " + std::to_string(code));
}

}  // namespace

void LoadCryptoProviders(ossl_lib_ctx_st* context, const std::string& moduleFolder) {
    if (!moduleFolder.empty() && OSSL_PROVIDER_set_default_search_path(context, moduleFolder.c_str()) != 1)
        CryptoFail("error setting the provider folder " + moduleFolder);
    // Providers stay loaded for the whole run: every key and session uses them.
    for (const char* name : {"legacy", "default"})
        if (!OSSL_PROVIDER_load(context, name)) CryptoFail(std::string("error loading the ") + name + " provider");
}

void StartCrypto() {
    static std::once_flag once;
    // A raise inside the lambda leaves the flag unset, so a later call tries again.
    std::call_once(once, [] {
        LoadCryptoProviders(nullptr);
        WriteLog(CryptoVersionLine());
    });
}

std::string CryptoVersionText() { return OpenSSL_version(OPENSSL_VERSION); }

std::string CryptoVersionLine() { return "Session SSL: need OpenSSL 0.9.8k, using: " + CryptoVersionText(); }

void CryptoFail(const std::string& text) { Fail("libeay32DLL", text); }

void SslFail(const std::string& text) { Fail("libssl32DLL", text); }

std::string TakeCryptoErrors() {
    std::string text;
    char line[256];
    // ERR_get_error removes the oldest entry and gives 0 on an empty queue.
    while (const unsigned long code = ERR_get_error()) {
        ERR_error_string_n(code, line, sizeof line);
        text += line;
        text += '\n';
    }
    return text;
}
