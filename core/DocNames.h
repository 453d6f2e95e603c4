#pragma once
// The names of the documents exchanged with the server: the date a received
// document's name carries, and the prefix of every file the user sends.
#include <string>
#include <string_view>

//! Characters 11-16 of the name (from 1) as day, month and two-digit year:
//! "dd-mm-20yy". A shorter name gives its pieces as far as it goes.
std::string DocNameDateText(std::string_view fileName);

//! PaddedFirmCode, "_", the server date as ddmmyy, "_".
std::string SendFilePrefix();
