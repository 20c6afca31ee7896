/*
 * Sells six vehicles and turns the owned ones into an opened map. A purchase runs through
 * buyVehicle(), which pays by economy::buy, switches the button and captions at once and sets the
 * vehicle's static flag. On each frame update() first lets announceOpenedParts() look for newly
 * owned vehicles, then applies every flag that is set to the map parts, the bank and tower entries
 * and the shop panels. The flags are the only link between the two paths, so the map follows them
 * however they were set.
 */
#include "economy/SecondHand.h"

#include "core/Stats.h"
#include "economy/purchase.h"
#include "platform/toasts.h"
#include "platform/ui_handles.h"

namespace {

// Sets fixed end states instead of toggling, so the purchase and every later frame can both call
// it in any order.
void showOwned(platform::Button* knopf, platform::Panel* gekauft, platform::Panel* kauf) {
    platform::show(gekauft);
    platform::hide(kauf);
    platform::setPressable(knopf, false);
}

// The button, no longer pressable, is what keeps a vehicle from being bought
// twice; the purchase looks at no flag. The map opens in the next step.
void buyVehicle(std::int64_t price, bool& owned, platform::Button* knopf, platform::Panel* gekauft, platform::Panel* kauf) {
    // Only the price is given, so the vitals stay unchanged. With 16,000 cash the Toyota leaves
    // 1,000, and the BWM is then refused as 99,000 short.
    if (!economy::buy({.price = price})) return;
    showOwned(knopf, gekauft, kauf);
    owned = true;
}

}  // namespace

void SecondHand::describe(platform::Describer<SecondHand>& d) {
    // The flags are static and belong to no single component, so they are registered by address;
    // the panels and buttons in describeFields() are registered as members.
    d.value("Fahrad", &Fahrad);
    d.value("Toyotaa", &Toyotaa);
    d.value("BWMa", &BWMa);
    d.value("Teslora", &Teslora);
    d.value("Apachea", &Apachea);
    d.value("Teleportera", &Teleportera);
    describeFields(d);
    d.operation("Fahrrad", &SecondHand::Fahrrad);
    d.operation("Toyota", &SecondHand::Toyota);
    d.operation("BWM", &SecondHand::BWM);
    d.operation("Teslor", &SecondHand::Teslor);
    d.operation("Apache", &SecondHand::Apache);
    d.operation("Teleporter", &SecondHand::Teleporter);
}

void SecondHand::describeFields(platform::Describer<SecondHand>& d) {
    d.field("Bank", &SecondHand::Bank);
    d.field("TowerBuild", &SecondHand::TowerBuild);
    d.field("FahradKnopf", &SecondHand::FahradKnopf);
    d.field("FahradGekauftTEXT", &SecondHand::FahradGekauftTEXT);
    d.field("FahradKaufText", &SecondHand::FahradKaufText);
    d.field("Kartenteil1", &SecondHand::Kartenteil1);
    d.field("ToyotaKnopf", &SecondHand::ToyotaKnopf);
    d.field("ToyotaGekauftTEXT", &SecondHand::ToyotaGekauftTEXT);
    d.field("ToyotaKaufText", &SecondHand::ToyotaKaufText);
    d.field("Kartenteil2", &SecondHand::Kartenteil2);
    d.field("BWMKnopf", &SecondHand::BWMKnopf);
    d.field("BWMGekauftTEXT", &SecondHand::BWMGekauftTEXT);
    d.field("BWMKaufText", &SecondHand::BWMKaufText);
    d.field("Kartenteil3", &SecondHand::Kartenteil3);
    d.field("TeslorKnopf", &SecondHand::TeslorKnopf);
    d.field("TeslorGekauftTEXT", &SecondHand::TeslorGekauftTEXT);
    d.field("TeslorKaufText", &SecondHand::TeslorKaufText);
    d.field("Kartenteil4", &SecondHand::Kartenteil4);
    d.field("ApacheKnopf", &SecondHand::ApacheKnopf);
    d.field("ApacheGekauftTEXT", &SecondHand::ApacheGekauftTEXT);
    d.field("ApacheKaufText", &SecondHand::ApacheKaufText);
    d.field("Kartenteil5", &SecondHand::Kartenteil5);
    d.field("TeleporterKnopf", &SecondHand::TeleporterKnopf);
    d.field("TeleporterGekauftTEXT", &SecondHand::TeleporterGekauftTEXT);
    d.field("TeleporterKaufText", &SecondHand::TeleporterKaufText);
    d.field("Kartenteil6", &SecondHand::Kartenteil6);
}

// Repeats the same settings every frame while the flags stay true; nothing here
// shows a map part again or hides the bank and tower entries.
void SecondHand::update() {
    announceOpenedParts();
    // Each vehicle is tested on its own, so they can be bought in any order. A Toyota without the
    // bicycle hides Kartenteil2 and leaves Kartenteil1 and the bank entry as they are.
    if (Fahrad) {
        platform::hide(Kartenteil1);
        platform::show(Bank);
        showOwned(FahradKnopf, FahradGekauftTEXT, FahradKaufText);
    }
    if (Toyotaa) {
        platform::hide(Kartenteil2);
        showOwned(ToyotaKnopf, ToyotaGekauftTEXT, ToyotaKaufText);
    }
    if (BWMa) {
        platform::hide(Kartenteil3);
        showOwned(BWMKnopf, BWMGekauftTEXT, BWMKaufText);
        // The tower entry depends on the BWM alone, just as the bank entry depends on the bicycle
        // alone.
        platform::show(TowerBuild);
    }
    if (Teslora) {
        platform::hide(Kartenteil4);
        showOwned(TeslorKnopf, TeslorGekauftTEXT, TeslorKaufText);
    }
    if (Apachea) {
        platform::hide(Kartenteil5);
        showOwned(ApacheKnopf, ApacheGekauftTEXT, ApacheKaufText);
    }
    if (Teleportera) {
        platform::hide(Kartenteil6);
        showOwned(TeleporterKnopf, TeleporterGekauftTEXT, TeleporterKaufText);
    }
}

// A part of the map reached in play gets a toast (its text names what opened there).
void SecondHand::announceOpenedParts() {
    // The order is that of the map parts, because the index chooses the toast: BWMa at index 2
    // gives "toast.map_open3", matching Kartenteil3. The list needs one flag for each entry of
    // partsOpened_, whose size bounds the loop; a shorter list would be read past its end.
    const bool owned[] = {Fahrad, Toyotaa, BWMa, Teslora, Apachea, Teleportera};
    // Every detector is given its flag in every frame, whether the vehicle is owned or not, and
    // keeps its own state between frames.
    for (std::size_t part = 0; part < partsOpened_.size(); ++part)
        if (partsOpened_[part](owned[part]))
            platform::toast(platform::ToastKind::unlock, "toast.map_open" + std::to_string(part + 1), {}, "icon_map");
}

// The prices stand only here. Each operation must pass the flag and the three handles of the same
// vehicle, since buyVehicle() cannot tell a mixed-up set from a right one.
void SecondHand::Fahrrad() { buyVehicle(500, Fahrad, FahradKnopf, FahradGekauftTEXT, FahradKaufText); }
void SecondHand::Toyota() { buyVehicle(15'000, Toyotaa, ToyotaKnopf, ToyotaGekauftTEXT, ToyotaKaufText); }
void SecondHand::BWM() { buyVehicle(100'000, BWMa, BWMKnopf, BWMGekauftTEXT, BWMKaufText); }
void SecondHand::Teslor() { buyVehicle(800'000, Teslora, TeslorKnopf, TeslorGekauftTEXT, TeslorKaufText); }
void SecondHand::Apache() { buyVehicle(15'000'000, Apachea, ApacheKnopf, ApacheGekauftTEXT, ApacheKaufText); }
void SecondHand::Teleporter() {
    buyVehicle(1'000'000'000, Teleportera, TeleporterKnopf, TeleporterGekauftTEXT, TeleporterKaufText);
}
