#pragma once
// A part of a session context for as long as its holder lives: installed
// when made, and the part it replaced put back when it goes (the features'
// dialog providers, which the program makes at start-up).
#include "core/SessionContext.h"

template <class Part>
class TInstalledPart {
public:
    TInstalledPart(Part* TSessionParts::*slot, Part* part, TSessionContext& context = SessionContext())
        : slot_(slot), context_(context), previous_(InstallPart(slot, part, context)) {}
    ~TInstalledPart() { InstallPart(slot_, previous_, context_); }
    TInstalledPart(const TInstalledPart&) = delete;
    TInstalledPart& operator=(const TInstalledPart&) = delete;

private:
    Part* TSessionParts::*slot_;
    TSessionContext& context_;
    Part* previous_;
};
