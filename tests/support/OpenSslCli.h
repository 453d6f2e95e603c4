#pragma once
// The openssl command line as a real peer in tests: it opens the key files
// we write, checks what we make and makes what we check.
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/TestEnv.h"

namespace testenv {

//! The folder of the security vectors (keys, certificates, the TLS peer), ending in "/".
inline std::string SecurityVectors() { return DataPath() + "vectors/security/"; }

//! Runs `openssl <args>` through the shell with both outputs into `output`;
//! the exit status (-1 when it could not run).
inline int Openssl(const std::string& args, std::string* output = nullptr) {
    FILE* pipe = ::popen(("openssl " + args + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    const int status = ::pclose(pipe);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testenv
