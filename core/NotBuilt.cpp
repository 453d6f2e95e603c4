/*
 * Logs each work's name once, as the set refuses repeats.
 */
#include "core/NotBuilt.h"

#include "core/Common.h"

void TNotBuilt::Asked(const std::string& work) const {
    if (said_.insert(work).second) WriteLog(part_ + " not built yet: " + work);
}
