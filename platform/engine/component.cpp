/*
 * Passes a component's requests for enabling, deferred calls and routines on to its world, which
 * does the scheduling.
 */
#include "platform/engine/component.h"

#include "platform/engine/world.h"

namespace engine {

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    // Stored before the world is told, so its handler already sees the new state.
    enabled_ = on;
    world().onComponentEnabledChanged(*this);
}

// The final 0 is the period, meaning the call does not repeat.
void Component::invoke(std::string_view method, double delay) { world().scheduleInvoke(*this, method, delay, 0); }

void Component::invokeRepeating(std::string_view method, double delay, double period) {
    world().scheduleInvoke(*this, method, delay, period);
}

void Component::invokeRepeatingStacked(std::string_view method, double delay, double period) {
    world().scheduleStackedInvoke(*this, method, delay, period);
}

// Drops pending calls by making their epoch outdated, with no search by name; routines are
// unaffected.
void Component::cancelInvoke() { ++invokeEpoch_; }

void Component::cancelInvoke(std::string_view method) { world().cancelInvokes(*this, method); }

bool Component::isInvoking(std::string_view method) const { return world().isInvoking(*this, method); }

void Component::startRoutine(Routine routine) { world().startRoutine(*this, std::move(routine)); }

void Component::stopRoutines() { world().stopRoutines(*this); }

} // namespace engine
