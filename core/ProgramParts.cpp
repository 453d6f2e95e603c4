/*
 * Holds the parts, ready before any dynamic initialization, with a clock fallback.
 */
#include "core/ProgramParts.h"

#include "platform/Clock.h"

namespace {
constinit TProgramParts parts;
}  // namespace

TProgramParts& ProgramParts() { return parts; }

IClock& Clock() { return parts.Clock ? *parts.Clock : SystemClock(); }
