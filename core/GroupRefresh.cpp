#include "core/GroupRefresh.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include "core/Common.h"
#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/WndInfo.h"
#include "platform/Clock.h"

TGroupRefresh::TGroupRefresh(IRefreshLink& link, const IClock& clock) : link_(link), clock_(clock) {}

std::vector<uint32_t> TGroupRefresh::AllIdle() {
    // The groups cut off, in the order they went (in flight, by request
    // number) or waited (the queue's order). Only they are touched: a walk
    // over every group would cost the logout of a full market tens of
    // milliseconds.
    std::vector<std::pair<uint32_t, uint32_t>> sent;  // request number, group id
    std::vector<TItemGroup*> busy;
    for (const uint32_t gid : inFlightGroups_)
        if (TItemGroup* group = FindGroup(gid); group && group->Refresh.inFlight) {
            sent.emplace_back(group->Refresh.requestNumber, gid);
            busy.push_back(group);
        }
    inFlightGroups_.clear();
    std::sort(sent.begin(), sent.end());
    sent.erase(std::unique(sent.begin(), sent.end()), sent.end());
    std::vector<uint32_t> cut;
    for (const auto& entry : sent) cut.push_back(entry.second);
    for (TItemGroup* group = queueHead_; group; group = group->Refresh.nextQueued) {
        cut.push_back(group->GID);
        busy.push_back(group);
    }
    for (TItemGroup* group : busy) {
        TGroupRefreshState& r = group->Refresh;
        r.deadline = 0;
        r.prevQueued = r.nextQueued = nullptr;
        r.queued = r.inFlight = false;
        r.requestNumber = 0;
    }
    queueHead_ = queueTail_ = nullptr;
    inFlight_ = 0;
    return cut;
}

void TGroupRefresh::ResetGroupRefresh() {
    // The requests of the broken session are never answered now: no group
    // may keep waiting for one, or the first full update would never end.
    // A login that never got as far as its registration (refused, broken
    // before the answer) resumed nothing: what was cut off before it is
    // still to be asked for.
    std::vector<uint32_t> cut = AllIdle();
    if (interrupted_.empty()) {
        interrupted_ = std::move(cut);
    } else {
        std::unordered_set<uint32_t> known(interrupted_.begin(), interrupted_.end());
        for (const uint32_t gid : cut)
            if (known.insert(gid).second) interrupted_.push_back(gid);
    }
    firstUpdatePending_ = true;
    fullUpdateRunning_ = (false);
}

void TGroupRefresh::Resume() {
    std::vector<uint32_t> cut;
    cut.swap(interrupted_);
    for (uint32_t gid : cut)
        if (TItemGroup* group = FindGroup(gid)) ScheduleRefresh(*group);
    if (inFlight_ == 0 && !queueHead_) NothingInFlight();
}

void TGroupRefresh::Idle() {
    const bool running = inFlight_ > 0;
    AllIdle();
    interrupted_.clear();
    // The groups go before their passes have ended: a first update still
    // pending ends too, but the log does not call it finished.
    if (running) NothingInFlight(true);
}

void TGroupRefresh::GroupCreated(TItemGroup& group) {
    if (group.WndType() == wtPosAccounts && firstLoad_) return;
    ScheduleRefresh(group);
}

void TGroupRefresh::GroupDestroyed(TItemGroup& group) {
    // The items go with the group: a pending sweep has nothing left to do.
    group.Refresh.sweepPending = false;
    FinishRefresh(group);
    UnqueueRefresh(group);
}

bool TGroupRefresh::Inactive(const TItemGroup& group) {
    const TItem* owner = group.Owner();
    if (!owner) return false;
    const int ownerType = owner->WndType();
    const bool gated = (ownerType == wtSectors && group.WndType() != wtGroups) || ownerType == wtInstruments;
    return gated && !owner->IsActive();
}

bool TGroupRefresh::Renew(TItemGroup& group, int64_t now) {
    TGroupRefreshState& r = group.Refresh;
    if (r.inFlight) {
        const bool broken = r.deadline == 0 || now >= r.deadline;
        if (!broken) return false;
        WriteLog("Broken refresh: Group " + std::to_string(group.GID) + " of type " + Title(group.WndType()));
        FinishRefresh(group);
    }
    r.deadline = now + static_cast<int64_t>(link_.UpdateTime()) * BrokenAfterIntervals * 1000;
    return true;
}

void TGroupRefresh::ScheduleRefresh(TItemGroup& first) {
    // An inactive group hands its turn to the head of the queue. A loop, not
    // a call of itself: a queue of thousands of inactive groups is common.
    // Every group renewed on the way is renewed at the same moment.
    const int64_t now = clock_.MonotonicMs();
    for (TItemGroup* group = &first; group; group = queueHead_) {
        if (!Renew(*group, now)) return;
        if (!Inactive(*group)) {
            if (!fullUpdateRunning_) groupsAsked_ = groupsDone_ = objectsReceived_ = 0;
            // A group asked again within the update (a restarted or broken
            // pass) counts once more: it has to end once more too.
            ++groupsAsked_;
            fullUpdateRunning_ = (true);
            if (inFlight_ < MaxRefreshes)
                SendRefresh(*group);
            else
                QueueRefresh(*group);
            return;
        }
        UnqueueRefresh(*group);
    }
}

void TGroupRefresh::SendRefresh(TItemGroup& group) {
    TGroupRefreshState& r = group.Refresh;
    if (!link_.Registered() || r.inFlight) return;
    if (++requestCounter_ == 0) requestCounter_ = 1;
    r.requestNumber = requestCounter_;
    link_.SendGroupRequest(group, group.GID == 19 && firstLoad_);
    r.inFlight = true;
    ++inFlight_;
    inFlightGroups_.push_back(group.GID);
    UnqueueRefresh(group);
}

void TGroupRefresh::Sweep(TItemGroup& group) {
    // Ids first: the windows told of each deletion may change the group.
    std::vector<uint32_t> stale;
    for (TItem* item : group.Items())
        if (item && item->Stale) stale.push_back(item->ObjID);
    for (uint32_t id : stale)
        if (TItem* item = group.FindById(id); item && item->Stale) group.DeleteById(id, true);
}

void TGroupRefresh::FinishRefresh(TItemGroup& group) {
    TGroupRefreshState& r = group.Refresh;
    if (r.requestNumber == 0) return;
    if (r.sweepPending) {
        r.sweepPending = false;
        Sweep(group);
    }
    if (r.inFlight) {
        --inFlight_;
        ++groupsDone_;
        if (const auto it = std::find(inFlightGroups_.begin(), inFlightGroups_.end(), group.GID); it != inFlightGroups_.end())
            inFlightGroups_.erase(it);
    }
    r.inFlight = false;
    r.requestNumber = 0;
    if (queueHead_) SendRefresh(*queueHead_);
    if (inFlight_ == 0) NothingInFlight();
}

void TGroupRefresh::NothingInFlight(bool givenUp) {
    fullUpdateRunning_ = (false);
    if (!firstUpdatePending_) return;
    firstUpdatePending_ = false;
    WriteLog(givenUp ? "First Full Update given up: the session ended before it" : "First Full Update Finish");
    if (firstUpdateFinished_) firstUpdateFinished_();
}

void TGroupRefresh::RestartRefresh(TItemGroup& group) {
    FinishRefresh(group);
    MarkAllStale(group);
    // The group waits, idle and stale, until it is scheduled again (a
    // super-update that lists it, its owner becoming active): asking at once
    // would meet a server that restarts every pass from 0 with a request at
    // once, without end. The pass it then makes sweeps what it no longer
    // confirms.
    group.Refresh.stamp = 0;
}

void TGroupRefresh::MarkAllStale(TItemGroup& group) {
    for (TItem* item : group.Items())
        if (item) item->Stale = true;
    group.Refresh.sweepPending = true;
}

void TGroupRefresh::SetStamp(TItemGroup& group, int32_t stamp) { group.Refresh.stamp = stamp; }

void TGroupRefresh::QueueRefresh(TItemGroup& group) {
    TGroupRefreshState& r = group.Refresh;
    if (r.queued) return;
    r.prevQueued = queueTail_;
    r.nextQueued = nullptr;
    if (queueTail_)
        queueTail_->Refresh.nextQueued = &group;
    else
        queueHead_ = &group;
    queueTail_ = &group;
    r.queued = true;
}

void TGroupRefresh::UnqueueRefresh(TItemGroup& group) {
    TGroupRefreshState& r = group.Refresh;
    if (!r.queued) return;
    if (r.prevQueued)
        r.prevQueued->Refresh.nextQueued = r.nextQueued;
    else
        queueHead_ = r.nextQueued;
    if (r.nextQueued)
        r.nextQueued->Refresh.prevQueued = r.prevQueued;
    else
        queueTail_ = r.prevQueued;
    r.prevQueued = r.nextQueued = nullptr;
    r.queued = false;
}

void TGroupRefresh::RequestSuperUpdate() {
    if (link_.Connected() && link_.Registered()) link_.SendSuperUpdate();
}
