#pragma once
// Scheduler: a world's deferred calls (a component's own methods by name, once or repeating) and
// timed routines (coroutines waiting game or real seconds). Calls and resumptions scheduled during
// a frame wait for a later one; everything owned by a removed component is dropped.
#include "platform/engine/clock.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/routine.h"

#include <map>
#include <memory>
#include <queue>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class Component;

class Scheduler : public RoutineHost {
public:
    Scheduler(const Clock& clock, Log& log) : clock_(clock), log_(log) {}
    ~Scheduler() override;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // `method` takes no parameters; a period of 0 calls it once.
    void invoke(Component& c, const MethodInfo& method, double delay, double period);
    // Like a repeating invoke, for scripts that pile up identical repeating calls: a call of the
    // same method on the same component, with the same period, that falls due together with one
    // already pending (within kDueTolerance) joins that entry, and a due entry runs the method once
    // for every call it holds. Cancelling, removal and isInvoking treat every call as its own;
    // only the scheduler's work no longer grows with the pile.
    void invokeStacked(Component& c, const MethodInfo& method, double delay, double period);
    void cancel(Component& c, std::string_view method);
    // An empty method name asks for any call of the component.
    bool isInvoking(const Component& c, std::string_view method) const;
    // Entries; a stack of identical calls is one entry.
    size_t pendingInvokes() const { return invokes_.size() + incoming_.size() + stacked_.size() + incomingStacked_.size(); }
    // Two due times this close are one moment: calls due within it run in the same frame.
    static constexpr double kDueTolerance = 1e-9;
    // Runs the calls due by the clock's game time, in the order of their due times.
    void runInvokes();

    // Runs `routine` now until its first wait; it ends with `owner`.
    void startRoutine(Component& owner, Routine routine);
    void stopRoutines(Component& owner);
    void resumeAfter(uint64_t rootId, std::coroutine_handle<> h, double seconds, bool realtime) override;
    // Resumes the routines due by game time, then those due by real time.
    void runResumes();
    // Forgets every routine (the world is shutting down and its components are gone).
    void clear() { routines_.clear(); }

private:
    struct Invoke {
        double due;
        uint64_t seq;
        std::weak_ptr<Component> target;
        const MethodInfo* method;
        double period; // 0: once
        uint32_t epoch;
        bool operator>(const Invoke& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    struct Resume {
        double due;
        uint64_t seq;
        uint64_t rootId;
        std::coroutine_handle<> handle;
        bool operator>(const Resume& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    // A stack of identical repeating calls, ordered by due time in stacked_.
    struct StackedInvoke {
        uint64_t seq; // of the first call: orders the stack among calls due at the same time
        std::weak_ptr<Component> target;
        const MethodInfo* method;
        double period;
        uint32_t epoch;
        uint32_t count;
    };
    using StackedQueue = std::multimap<double, StackedInvoke>;
    using ResumeQueue = std::priority_queue<Resume, std::vector<Resume>, std::greater<>>;
    struct RoutineRecord {
        Routine::Handle root;
        std::weak_ptr<Component> owner;
    };

    void addStacked(double due, StackedInvoke call);
    void runStacked(double now);
    // Runs one deferred call; false when the call cancelled its own method by name.
    bool callDeferred(Component& target, const MethodInfo& method);
    void runResumes(ResumeQueue& queue, std::vector<Resume>& incoming, double now);
    void resumeRoutine(uint64_t rootId, std::coroutine_handle<> h);
    void endRoutine(uint64_t rootId);

    const Clock& clock_;
    Log& log_;

    std::priority_queue<Invoke, std::vector<Invoke>, std::greater<>> invokes_;
    std::vector<Invoke> incoming_;
    std::vector<Invoke> again_; // ran this frame, to repeat
    std::vector<std::pair<double, StackedInvoke>> againStacked_;
    Component* runningTarget_ = nullptr; // the deferred call running now
    const MethodInfo* runningMethod_ = nullptr;
    bool runningCancelled_ = false;
    StackedQueue stacked_;
    std::vector<std::pair<double, StackedInvoke>> incomingStacked_;
    uint64_t seq_ = 0;

    ResumeQueue resumes_, realtimeResumes_;
    std::vector<Resume> incomingResumes_, incomingRealtime_;
    std::unordered_map<uint64_t, RoutineRecord> routines_;
    uint64_t nextRoutineId_ = 1;
};

} // namespace engine
