#pragma once
// The server's error codes: the 16-bit code of a refused request (in the
// answers to numbered requests) or of an error notice, turned into the text
// the user reads, in the user's language.
#include <cstdint>
#include <string>

//! The message-table text of a code; a code without one gives "Unregistered
//! error # " and the code. Codes 1405, 1406 and 1419 show `value` in place of
//! their "%g" (as the C library's "%g" writes it, with a "." always).
std::string ServerErrorText(uint16_t code, double value = 0.0);

//! The message-table id of a code's text, 0 for a code without one.
int ServerErrorStrId(uint16_t code);
