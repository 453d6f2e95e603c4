#pragma once
// The command line of the client: the server's host and port, the refresh
// interval and the information path can be given as options, each an
// argument "/X:value", "/Xvalue", "-X:value" or "-Xvalue" (X the option's
// letter, either case). Plain C++: the main entry reads the options before
// the application object exists.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The longest value kept of each option, in characters; longer values are cut.
constexpr std::size_t kCmdHostLen = 40;
constexpr std::size_t kCmdPortLen = 10;
constexpr std::size_t kCmdIntervalLen = 10;
constexpr std::size_t kCmdInfoPathLen = 128;

//! Keeps the program's arguments (argv[0], the program, is left out) for
//! ParseCmdOption.
void SetCommandLine(int argc, const char* const* argv);

//! Looks for the option of `letters` (two letters, upper case first: "Hh",
//! "Pp", "Tt", "Ii"). For each letter in turn the first argument "/letter..."
//! counts, or, when there is none, the first "-letter..."; its value is the
//! rest of the argument after one optional ':'. An empty value ("-h srv":
//! the value is not the next argument) goes on with the next letter. An
//! argument of the slash form without ':' that holds another '/' is a path
//! ("/home/user/x"), not an option; write "/I:/home/x" or "-I/home/x" to give
//! a path as a value. Returns true with at most `longest` characters of the
//! value in `buffer`; otherwise empties `buffer` and returns false.
bool ParseCmdOption(std::string_view letters, std::string& buffer, std::size_t longest);

//! The port option as the port text: the decimal text of its leading integer,
//! read as the C library reads a 32-bit long ("1530x" gives "1530", "x" "0").
std::string CmdPortText(std::string_view value);

//! The interval option in seconds: its leading integer, kept within 1..600.
int CmdIntervalSeconds(std::string_view value);
