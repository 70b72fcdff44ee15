/*
 * Once per update the readings of the VehicleDashboard on this object are turned into HUD text,
 * bar fills and a bar colour. The readings component is found or added at start, and without it an
 * update changes nothing. Widgets are optional: an unset reference is skipped, so a HUD may show
 * only some of the gauges.
 */
#include "platform/vehicle/dashboard_gauges.h"

#include "platform/vehicle/vehicle_dashboard.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vehicle {

namespace {
// Writes a whole number and a suffix into a HUD text, reusing its storage: it changes every frame.
void writeNumber(engine::Text* label, float value, std::string_view suffix) {
    if (!label) return;
    char digits[16];
    // llround needs a finite value in range, so NaN and infinity become 0 and the rest is clamped
    // first. The longest result, -1000000000, takes 11 characters and fits the buffer, so to_chars
    // cannot run out of room.
    const long long n = std::isfinite(value) ? std::llround(std::clamp(value, -1e9f, 1e9f)) : 0;
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    label->text.assign(digits, end);
    label->text.append(suffix);
}

void fill(engine::Image* bar, float share) {
    if (bar) bar->setFillAmount(std::isfinite(share) ? share : 0.0f);
}
} // namespace

std::string gearLabel(int gear) {
    if (gear < 0) return "R";
    if (gear == 0) return "N";
    return std::to_string(gear);
}

void DashboardGauges::bind(engine::TypeBuilder<DashboardGauges>& t) {
    t.field("speedText", &DashboardGauges::speedText)
        .field("gearText", &DashboardGauges::gearText)
        .field("rpmText", &DashboardGauges::rpmText)
        .field("revBar", &DashboardGauges::revBar)
        .field("fuelBar", &DashboardGauges::fuelBar)
        .field("nitrousBar", &DashboardGauges::nitrousBar)
        .field("redlineShare", &DashboardGauges::redlineShare)
        .field("revColor", &DashboardGauges::revColor)
        .field("redlineColor", &DashboardGauges::redlineColor);
}

void DashboardGauges::onStart() {
    readings_ = getComponent<VehicleDashboard>();
    if (!readings_) readings_ = &object().addComponent<VehicleDashboard>();
}

void DashboardGauges::onUpdate() {
    const VehicleDashboard* d = readings_.get();
    if (!d) return;
    writeNumber(speedText.get(), d->speed, "");
    // The label is assigned only when the gear has changed.
    if (auto* g = gearText.get(); g && g->text != gearLabel(d->gear)) g->text = gearLabel(d->gear);
    // Rounding to the nearest hundred keeps the digits from flickering: 3449 shows as 3400, 3450
    // as 3500.
    writeNumber(rpmText.get(), std::round(d->engineRPM / 100) * 100, " rpm");
    const float revs = d->maxEngineRPM > 0 ? d->engineRPM / d->maxEngineRPM : 0;
    fill(revBar.get(), revs);
    if (auto* bar = revBar.get()) bar->color = revs >= redlineShare ? redlineColor : revColor;
    fill(fuelBar.get(), d->fuelCapacity > 0 ? d->fuel / d->fuelCapacity : 0);
    fill(nitrousBar.get(), d->nitrous / 100);
}

} // namespace vehicle
