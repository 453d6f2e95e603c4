/*
 * Forwards posted work to the host behind a weak_ptr liveness check.
 */
#include "admin/MessageDialogs.h"

void TMessageDialogs::Post(std::function<void()> work) {
    host_.Post([alive = std::weak_ptr<const bool>(alive_), work = std::move(work)] {
        if (alive.lock()) work();
    });
}
