#pragma once
// Group refresh: the terminal's replica is kept in step with the server group
// by group. A group asks what changed since its stamp (letter 3, or 33 for the
// trade accounts during the first load); the server answers one item at a
// time (5, 6), ends the pass (7) or has it start over (8). At most
// MaxRefreshes groups are in flight; the others wait in a queue whose links
// live in the groups. A request left unanswered for fifteen refresh
// intervals counts as broken the next time its group is scheduled. The first
// moment after a login with nothing in flight ends the first full update.
//
// One TGroupRefresh belongs to the connection's session; the groups reach it
// through the session of their context, and it reaches the wire through
// IRefreshLink. Scheduling never recurses: a run of inactive groups at the
// head of the queue is passed over in a loop.
#include <cstdint>
#include <functional>
#include <vector>

class IClock;
class TItemGroup;

//! What the refresh needs of the connection: whether letters may go out, the
//! refresh interval, and the three letters it sends.
class IRefreshLink {
public:
    virtual ~IRefreshLink() = default;
    //! The user is logged in (the login answer's user kind was not 0).
    virtual bool Registered() const = 0;
    //! The socket is connected.
    virtual bool Connected() const = 0;
    //! The refresh interval in whole seconds (1..600).
    virtual int UpdateTime() const = 0;
    //! Sends the group request (3), or the trade-account request (33), with
    //! the group's request number and stamp.
    virtual void SendGroupRequest(TItemGroup& group, bool tradeAccounts) = 0;
    //! Sends the super-update request (22).
    virtual void SendSuperUpdate() = 0;
};

//! The refresh fields every group carries.
struct TGroupRefreshState {
    //! Monotonic milliseconds after which an unanswered request is broken;
    //! 0 none. Read only while a request is out.
    int64_t deadline = 0;
    //! Links of the refresh queue; both null when not queued.
    TItemGroup* prevQueued = nullptr;
    TItemGroup* nextQueued = nullptr;
    //! Stamp of the last refresh answer; 0 at creation and after a restart.
    int32_t stamp = 0;
    bool queued = false;
    bool inFlight = false;
    //! The next end of the pass deletes every item still marked stale.
    bool sweepPending = false;
    //! Number of the request that is out; 0 when none.
    uint32_t requestNumber = 0;
};

class TGroupRefresh {
public:
    //! Most requests in flight at once.
    static constexpr int MaxRefreshes = 8;
    //! Refresh intervals a request may stay unanswered.
    static constexpr int64_t BrokenAfterIntervals = 15;

    TGroupRefresh(IRefreshLink& link, const IClock& clock);
    TGroupRefresh(const TGroupRefresh&) = delete;
    TGroupRefresh& operator=(const TGroupRefresh&) = delete;

    //! At login: nothing in flight, the first full update pending, no full
    //! update running, the queue empty; and every group that was in flight or
    //! queued idle (request number 0, not queued, not in flight, no
    //! deadline), so that no group waits for an answer of the broken session.
    //! Stamps, items and stale marks stay; the groups whose pass was cut off
    //! are remembered.
    void ResetGroupRefresh();
    //! Once the registration's standard groups exist: the passes cut off by
    //! the broken session start again, and when nothing is in flight or
    //! queued then, the first full update ends at once.
    void Resume();
    //! Before every group goes (logout): nothing queued or in flight any
    //! more, without sending what was queued; a running full update ends as
    //! the groups' ends would have ended it.
    void Idle();

    //! What a new group does: schedules its first refresh, except a group of
    //! position accounts while FirstLoad is set.
    void GroupCreated(TItemGroup& group);
    //! What a group does as it goes: ends a request that is out (its items go
    //! with it, so no sweep) and leaves the queue.
    void GroupDestroyed(TItemGroup& group);

    //! Asks for a refresh of the group: a broken request is finished first;
    //! an inactive group gives its turn to the queue's head; otherwise the
    //! request goes out at once, or the group is queued behind eight.
    void ScheduleRefresh(TItemGroup& group);
    //! Sends the group's request now (when registered and not in flight).
    void SendRefresh(TItemGroup& group);
    //! Ends the group's pass: the sweep when pending, the slot freed for the
    //! queue's head, the first full update ended when nothing is left.
    void FinishRefresh(TItemGroup& group);
    //! The server restarts the pass: finish, mark everything stale, stamp 0;
    //! the group stays idle until it is scheduled again, and the end of that
    //! pass sweeps what it did not confirm.
    void RestartRefresh(TItemGroup& group);
    //! Marks every item of the items list stale (B-orders are not) and sets
    //! the sweep.
    void MarkAllStale(TItemGroup& group);
    void SetStamp(TItemGroup& group, int32_t stamp);
    //! Appends the group to the queue; nothing when queued already.
    void QueueRefresh(TItemGroup& group);
    //! Takes the group out of the queue; nothing when not queued.
    void UnqueueRefresh(TItemGroup& group);
    //! The periodic super-update request, when connected and registered.
    void RequestSuperUpdate();

    int RefreshesInFlight() const { return inFlight_; }
    //! The groups asked for since the running full update began (or in the
    //! last one), and those whose pass has ended: the load's progress.
    int GroupsAsked() const { return groupsAsked_; }
    int GroupsDone() const { return groupsDone_; }
    //! An object (a new one or a change) arrived: counted while a full
    //! update runs, what a user can judge a slow load's progress by.
    void ObjectArrived() {
        if (fullUpdateRunning_) ++objectsReceived_;
    }
    //! The objects received since the running full update began (or in the last one).
    int ObjectsReceived() const { return objectsReceived_; }
    bool FullUpdateRunning() const { return fullUpdateRunning_; }
    //! Set from login until the first moment after it with nothing in flight.
    bool FirstUpdatePending() const { return firstUpdatePending_; }
    //! Set until the main window's clock first sees the first full update
    //! of the run finished; never set again.
    bool FirstLoad() const { return firstLoad_; }
    void ClearFirstLoad() { firstLoad_ = false; }
    //! The queue's head, null when empty.
    TItemGroup* QueueHead() const { return queueHead_; }
    //! Called once each time the first full update ends (after its log line).
    void SetFirstUpdateFinished(std::function<void()> done) { firstUpdateFinished_ = std::move(done); }

private:
    //! The group counts as inactive: owned by an inactive sector (and not a
    //! group of instrument groups) or by an inactive instrument.
    static bool Inactive(const TItemGroup& group);
    //! The start of scheduling at `now`: a request in flight before its
    //! deadline keeps the group as it is (false); a broken one is finished;
    //! then the group gets a new deadline.
    bool Renew(TItemGroup& group, int64_t now);
    //! The drop of the in-flight count to zero; `givenUp` when it comes
    //! from the groups going, not from their passes' ends.
    void NothingInFlight(bool givenUp = false);
    //! Every group idle and the queue empty; answers the ids of the groups
    //! that were queued or in flight.
    std::vector<uint32_t> AllIdle();
    void Sweep(TItemGroup& group);

    IRefreshLink& link_;
    const IClock& clock_;
    TItemGroup* queueHead_ = nullptr;
    TItemGroup* queueTail_ = nullptr;
    int inFlight_ = 0;
    int groupsAsked_ = 0;
    int groupsDone_ = 0;
    int objectsReceived_ = 0;
    bool fullUpdateRunning_ = false;
    bool firstUpdatePending_ = true;
    bool firstLoad_ = true;
    uint32_t requestCounter_ = 0;
    //! Ids of the groups with a request out (a group leaves it when its
    //! pass ends or it goes).
    std::vector<uint32_t> inFlightGroups_;
    //! Ids of the groups whose pass the last login cut off.
    std::vector<uint32_t> interrupted_;
    std::function<void()> firstUpdateFinished_;
};
