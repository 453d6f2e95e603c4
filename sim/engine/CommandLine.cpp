/*
 * Turns the program's arguments into an Options value in one pass from left to right. Each value
 * goes through a small checker that returns it or throws a UsageError, so the caller gets either a
 * complete set of options or an exception.
 */
#include "sim/engine/CommandLine.h"

#include <arpa/inet.h>

#include <charconv>

namespace sim {

const char kUsage[] =
    "usage: sim [--host ADDR] [--port N] [--scenario FILE] [--transcript FILE] [--catalogue FILE] [--keys DIR]\n"
    "  --host ADDR        IPv4 address to listen on (default 127.0.0.1)\n"
    "  --port N           port to listen on, 0 to 65535 (default 1530; 0 takes a free one)\n"
    "  --scenario FILE    the market to load (a JSON scenario, see sim/README.md)\n"
    "  --transcript FILE  every frame both ways into FILE, one line each\n"
    "  --catalogue FILE   a field catalogue instead of the built-in one\n"
    "  --keys DIR         TLS sessions and the CA with the keys of DIR (see sim/README.md)\n"
    "  --help             this text\n"
    "Commands come one a line on stdin (help lists them); the program ends at quit, SIGINT or SIGTERM.\n";

namespace {

// The whole text must be digits: "1530x" stops before the end, "-1" does not parse as unsigned,
// and "70000" parses but exceeds the range.
std::uint16_t PortOf(const std::string& text) {
    unsigned v = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || p != text.data() + text.size() || v > 65535)
        throw UsageError("--port takes a number from 0 to 65535, not \"" + text + "\"");
    return static_cast<std::uint16_t>(v);
}

// Only a numeric address passes, so "localhost" is refused. The parsed form is dropped and the
// text returned unchanged.
std::string HostOf(const std::string& text) {
    in_addr a{};
    if (::inet_pton(AF_INET, text.c_str(), &a) != 1)
        throw UsageError("--host takes an IPv4 address such as 127.0.0.1, not \"" + text + "\"");
    return text;
}

// An empty string is how Options marks a file that was not given, so an empty value is refused.
std::string FileOf(const std::string& option, const std::string& text) {
    if (text.empty()) throw UsageError(option + " takes a file name");
    return text;
}

}  // namespace

Options ParseCommandLine(int argc, const char* const* argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            // Parsing goes on after the help flag, so a mistake later in the line still throws.
            o.help = true;
            continue;
        }
        if (a.rfind("-", 0) != 0) throw UsageError("unexpected argument \"" + a + "\"");
        // Names are checked before a value is taken, and the last else below relies on it to mean
        // --catalogue. A new option has to be added in both places.
        if (a != "--port" && a != "--host" && a != "--scenario" && a != "--transcript" && a != "--catalogue" &&
            a != "--keys")
            throw UsageError("unknown option \"" + a + "\"");
        if (i + 1 >= argc) throw UsageError(a + " needs a value");
        // The next argument is taken whatever it looks like: "--scenario --help" names a file
        // "--help". A repeated option overrides the earlier value.
        const std::string v = argv[++i];
        if (a == "--port") o.port = PortOf(v);
        else if (a == "--host") o.host = HostOf(v);
        else if (a == "--scenario") o.scenario = FileOf(a, v);
        else if (a == "--transcript") o.transcript = FileOf(a, v);
        else if (a == "--keys") o.keys = FileOf(a, v);
        else o.catalogue = FileOf(a, v);
    }
    return o;
}

}  // namespace sim
