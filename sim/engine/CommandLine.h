#pragma once
// The command line of the `sim` program, read into options; a mistake is a
// UsageError that says what is wrong in words.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace sim {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    std::string host = "127.0.0.1";
    std::uint16_t port = 1530;
    std::string scenario;
    std::string transcript;
    std::string catalogue;
    std::string keys;  //!< the folder of the CA and TLS keys; empty: neither
    bool help = false;
};

//! The options of `sim ARGS...` (argv[0] is the program); throws UsageError.
Options ParseCommandLine(int argc, const char* const* argv);

//! What `sim --help` prints.
extern const char kUsage[];

}  // namespace sim
