/*
 * Runs delayed method calls and coroutine routines against a clock, ordered by due time and then
 * by a shared sequence number. New work goes into incoming lists, which runInvokes and runResumes
 * empty into the ordered queues before running anything, so work scheduled meanwhile waits for a
 * later run. Components are held weakly, and entries whose component is gone, removed or has a new
 * epoch are dropped when they come up. Routines live in routines_ under an id, and a queued
 * resumption is honoured only while that id is still there.
 */
#include "platform/engine/scheduler.h"

#include "platform/engine/component.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/reflect.h"

#include <algorithm>

namespace engine {

namespace {
// Deferred calls take no arguments.
const std::vector<Json> kNoArguments;
// Deferred calls have no arguments to resolve, so this answers null to everything.
struct NoReferences : RefResolver {
    std::shared_ptr<SceneObject> object(const Json&) const override { return nullptr; }
    std::shared_ptr<Asset> asset(std::type_index, const Json&) const override { return nullptr; }
};
const NoReferences kNoReferences;

// Two weak pointers share an owner when neither orders before the other. This also works after the
// component has expired, without locking either pointer.
template <class A, class B> bool sameOwner(const std::weak_ptr<A>& a, const std::weak_ptr<B>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}
} // namespace

Scheduler::~Scheduler() = default;

// ---------------------------------------------------------------- deferred calls

void Scheduler::invoke(Component& c, const MethodInfo& method, double delay, double period) {
    // A negative delay counts as 0 and a negative period as "once". The component's epoch is
    // copied, so changing it later voids this call without searching the queues.
    incoming_.push_back(Invoke{clock_.frameTime() + std::max(0.0, delay), seq_++, c.weak_from_this(), &method, period > 0 ? period : 0,
                               c.invokeEpoch_});
}

void Scheduler::invokeStacked(Component& c, const MethodInfo& method, double delay, double period) {
    incomingStacked_.emplace_back(clock_.frameTime() + std::max(0.0, delay),
                                  StackedInvoke{seq_++, c.weak_from_this(), &method, period > 0 ? period : 0, c.invokeEpoch_, 1});
}

// Joins an equal pending entry or adds a new one. An entry that takes a call keeps its own due
// time, so the multimap key never has to change.
void Scheduler::addStacked(double due, StackedInvoke call) {
    // Only entries due within the tolerance can take the call; there are few of them.
    for (auto it = stacked_.lower_bound(due - kDueTolerance); it != stacked_.end() && it->first <= due + kDueTolerance; ++it) {
        StackedInvoke& s = it->second;
        if (s.method == call.method && s.period == call.period && s.epoch == call.epoch && sameOwner(s.target, call.target)) {
            s.count += call.count;
            // The lowest number keeps the stack in the place of its earliest call.
            s.seq = std::min(s.seq, call.seq);
            return;
        }
    }
    stacked_.emplace(due, std::move(call));
}

void Scheduler::runStacked(double now) {
    // Extracting takes the entry out of the map but keeps it alive in the node, so `s` stays valid
    // while the called methods schedule or cancel others.
    auto node = stacked_.extract(stacked_.begin());
    double due = node.key();
    StackedInvoke& s = node.mapped();
    auto target = s.target.lock();
    if (!target || target->removed() || s.epoch != target->invokeEpoch_) return;
    for (uint32_t i = 0; i < s.count; ++i) {
        if (!callDeferred(*target, *s.method)) return;
        // Cancelled or removed by the call itself: the rest go as their own calls would.
        if (target->removed() || s.epoch != target->invokeEpoch_) return;
    }
    if (s.period <= 0) return;
    due += s.period;
    // Missed periods are skipped, not caught up: with period 0.1, due 1.0 and now 1.35, the next
    // time 1.1 has passed, so it becomes 1.45.
    if (due <= now) due = now + s.period;
    againStacked_.emplace_back(due, std::move(s));
}

void Scheduler::cancel(Component& c, std::string_view method) {
    // An expired target locks to null and so never matches the component.
    auto stackedMatches = [&](const auto& entry) { return entry.second.method->name == method && entry.second.target.lock().get() == &c; };
    std::erase_if(incomingStacked_, stackedMatches);
    std::erase_if(stacked_, stackedMatches);
    auto matches = [&](const Invoke& i) { return i.method->name == method && i.target.lock().get() == &c; };
    std::erase_if(incoming_, matches);
    // Calls that already ran this frame and wait to be put back, and the one running now.
    std::erase_if(again_, matches);
    std::erase_if(againStacked_, stackedMatches);
    // The running call has already left the queues, so only this flag can keep it from being put
    // back.
    if (runningTarget_ == &c && runningMethod_ && runningMethod_->name == method) runningCancelled_ = true;
    // A priority queue cannot erase from its middle, so it is drained and rebuilt from the calls
    // to keep.
    std::vector<Invoke> keep;
    while (!invokes_.empty()) {
        if (!matches(invokes_.top())) keep.push_back(invokes_.top());
        invokes_.pop();
    }
    invokes_ = decltype(invokes_)(std::greater<>(), std::move(keep));
}

bool Scheduler::isInvoking(const Component& c, std::string_view method) const {
    auto matches = [&](const Invoke& i) {
        auto t = i.target.lock();
        // The epoch is compared because voided calls stay queued until they fall due and must not
        // count as pending.
        return t.get() == &c && i.epoch == c.invokeEpoch_ && (method.empty() || i.method->name == method);
    };
    if (std::any_of(incoming_.begin(), incoming_.end(), matches)) return true;
    auto stackedMatches = [&](const auto& entry) {
        const StackedInvoke& s = entry.second;
        return s.target.lock().get() == &c && s.epoch == c.invokeEpoch_ && (method.empty() || s.method->name == method);
    };
    if (std::any_of(incomingStacked_.begin(), incomingStacked_.end(), stackedMatches)) return true;
    if (std::any_of(stacked_.begin(), stacked_.end(), stackedMatches)) return true;
    // The heap has no iteration; copy only for this rare query.
    auto copy = invokes_;
    while (!copy.empty()) {
        if (matches(copy.top())) return true;
        copy.pop();
    }
    return false;
}

void Scheduler::runInvokes() {
    // Calls scheduled during this frame wait for a later one.
    std::vector<Invoke> fresh;
    fresh.swap(incoming_);
    for (auto& i : fresh) invokes_.push(std::move(i));
    auto freshStacked = std::move(incomingStacked_);
    incomingStacked_.clear();
    for (auto& [due, call] : freshStacked) addStacked(due, std::move(call));
    const double now = clock_.frameTime();
    again_.clear();
    againStacked_.clear();
    for (;;) {
        const bool regularDue = !invokes_.empty() && invokes_.top().due <= now + kDueTolerance;
        const bool stackedDue = !stacked_.empty() && stacked_.begin()->first <= now + kDueTolerance;
        if (!regularDue && !stackedDue) break;
        if (stackedDue) {
            // With a stack at due 1.0, seq 5 and a single call at due 1.0, seq 3, the single call
            // runs first and the stack waits for the next round.
            const auto& top = *stacked_.begin();
            // Stacks and single calls run in the order of their due times, as single calls do.
            if (!regularDue || top.first < invokes_.top().due || (top.first == invokes_.top().due && top.second.seq < invokes_.top().seq)) {
                runStacked(now);
                continue;
            }
        }
        // Copied and popped before the call, because the method may cancel calls and so rebuild
        // the heap.
        Invoke inv = invokes_.top();
        invokes_.pop();
        auto target = inv.target.lock();
        if (!target || target->removed() || inv.epoch != target->invokeEpoch_) continue;
        // A call to an object that is switched off is still made, as scripts expect; only removal drops it.
        if (!callDeferred(*target, *inv.method)) continue;
        // Checked again, since the method itself may have removed its component or changed the
        // epoch.
        if (inv.period > 0 && !target->removed() && inv.epoch == target->invokeEpoch_) {
            inv.due += inv.period;
            if (inv.due <= now) inv.due = now + inv.period; // never more than one call per frame
            again_.push_back(std::move(inv));
        }
    }
    // Put back only after the loop: a repeat due just past `now` but within the tolerance would
    // otherwise run twice in this frame.
    for (auto& i : again_) invokes_.push(std::move(i));
    for (auto& [due, call] : againStacked_) addStacked(due, std::move(call));
    again_.clear();
    againStacked_.clear();
}

// A logged exception counts as a finished call, so a repeating method goes on repeating after an
// error. The caller's shared pointer keeps the target alive throughout.
bool Scheduler::callDeferred(Component& target, const MethodInfo& method) {
    runningTarget_ = &target;
    runningMethod_ = &method;
    runningCancelled_ = false;
    // One broken script does not stop the game: its error is logged as a hook's would be.
    try {
        method.invoke(target, kNoArguments, kNoReferences);
    } catch (const std::exception& e) {
        log_.write("Exception in " + target.type().name + "." + method.name + " on \"" + target.object().name() + "\": " + e.what());
    }
    runningTarget_ = nullptr;
    runningMethod_ = nullptr;
    // A call that cancelled itself by name is not put back.
    return !runningCancelled_;
}

// ---------------------------------------------------------------- routines

void Scheduler::startRoutine(Component& owner, Routine routine) {
    if (!routine.valid() || owner.removed_) return;
    const uint64_t id = nextRoutineId_++;
    // From here the scheduler owns the coroutine and destroys it in endRoutine or stopRoutines.
    // The promise and the record are filled in before the first resume, because resumeRoutine
    // ignores an id it cannot find.
    Routine::Handle h = routine.release();
    h.promise().host = this;
    h.promise().rootId = id;
    routines_[id] = RoutineRecord{h, owner.weak_from_this()};
    owner.routines_.push_back(id);
    resumeRoutine(id, h);
}

// `h` is what will be resumed, while rootId decides whether it still may be.
void Scheduler::resumeAfter(uint64_t rootId, std::coroutine_handle<> h, double seconds, bool realtime) {
    if (realtime) incomingRealtime_.push_back(Resume{clock_.unscaledTime() + seconds, seq_++, rootId, h});
    else incomingResumes_.push_back(Resume{clock_.frameTime() + seconds, seq_++, rootId, h});
}

void Scheduler::resumeRoutine(uint64_t rootId, std::coroutine_handle<> h) {
    // A missing record means the coroutine was destroyed, so the queued handle must not be
    // touched.
    auto it = routines_.find(rootId);
    if (it == routines_.end()) return;
    auto owner = it->second.owner.lock();
    if (!owner || owner->removed_) { endRoutine(rootId); return; }
    h.resume();
    // Looked up again because the resumed code may start or end routines, which can invalidate the
    // iterator.
    it = routines_.find(rootId);
    if (it == routines_.end()) return; // stopped from inside
    Routine::Handle root = it->second.root;
    if (root.done()) {
        if (root.promise().error) {
            try {
                std::rethrow_exception(root.promise().error);
            } catch (const std::exception& e) {
                log_.write("Exception in routine of " + owner->type().name + " on \"" + owner->object().name() + "\": " + e.what());
            } catch (...) {
                log_.write("Exception in routine of " + owner->type().name);
            }
        }
        endRoutine(rootId);
    }
}

void Scheduler::endRoutine(uint64_t rootId) {
    auto it = routines_.find(rootId);
    if (it == routines_.end()) return;
    Routine::Handle root = it->second.root;
    if (auto owner = it->second.owner.lock()) std::erase(owner->routines_, rootId);
    // The record goes before the coroutine: destroying it runs the destructors of its locals, and
    // a call from there finds the id already gone.
    routines_.erase(it);
    root.destroy();
}

void Scheduler::stopRoutines(Component& owner) {
    std::vector<uint64_t> ids;
    // Emptied first, so the loop works on a list that nothing else changes. Resumptions still
    // queued for these ids are ignored when they fall due.
    ids.swap(owner.routines_);
    for (uint64_t id : ids) {
        auto it = routines_.find(id);
        if (it == routines_.end()) continue;
        Routine::Handle root = it->second.root;
        routines_.erase(it);
        root.destroy();
    }
}

void Scheduler::runResumes() {
    // Each queue is compared with the clock its due times were computed from.
    runResumes(resumes_, incomingResumes_, clock_.frameTime());
    runResumes(realtimeResumes_, incomingRealtime_, clock_.unscaledTime());
}

void Scheduler::runResumes(ResumeQueue& queue, std::vector<Resume>& incoming, double now) {
    std::vector<Resume> fresh;
    fresh.swap(incoming);
    for (auto& r : fresh) queue.push(r);
    // A routine that waits again goes into the incoming list, so even a wait of 0 seconds cannot
    // keep this loop going.
    while (!queue.empty() && queue.top().due <= now + kDueTolerance) {
        Resume r = queue.top();
        queue.pop();
        resumeRoutine(r.rootId, r.handle);
    }
}

} // namespace engine
