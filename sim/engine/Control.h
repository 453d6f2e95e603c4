#pragma once
// The control channel of the command-line simulator: one command a line
// (typed on stdin), to push objects and switch faults by hand.
#include <string>

#include "sim/engine/Server.h"

namespace sim {

//! Runs one command line; answers what to print (an error starts with
//! "error: "). "help" lists the commands.
std::string RunCommand(Server& server, const std::string& line);

}  // namespace sim
