/*
 * Sells tower floors for cash and pays the tower's income through a timed routine that is armed
 * again after each payment. update starts the routine, its callback pays and clears wieder, and
 * the next frame starts another. update also redraws labels, name and price captions from the
 * current state, so Kaufen leaves the display to the next frame. Name and floor count are static
 * and shared by all instances, while Verdienst and wieder belong to one.
 */
#include "bank/TowerBuild.h"

#include <algorithm>
#include <optional>

#include "bank/tower_floors.h"
#include "core/money_math.h"
#include "core/Stats.h"
#include "core/number_text.h"
#include "platform/debug_log.h"
#include "platform/ui_handles.h"
#include "platform/sound_effects.h"

namespace {
// Caption bands are a floor ahead of the price bands: 0..19, 20..39, and so on.
constexpr std::int32_t kFloorsPerCaption = 20;
}  // namespace

void TowerBuild::describe(platform::Describer<TowerBuild>& d) {
    d.value("Name", &Name);
    d.value("Etagenanzahl", &Etagenanzahl);
    d.value("Namehaben", &Namehaben);
    d.field("Nameeingabe", &TowerBuild::Nameeingabe);
    d.field("Textfeld", &TowerBuild::Textfeld);
    d.field("Nametext", &TowerBuild::Nametext);
    d.field("CheckKnopf", &TowerBuild::CheckKnopf);
    d.field("Etagenanzahltext", &TowerBuild::Etagenanzahltext);
    d.field("Verdienstzahltext", &TowerBuild::Verdienstzahltext);
    d.field("Etagenkaufknopf", &TowerBuild::Etagenkaufknopf);
    d.field("EtagekaufenMAXTEXT", &TowerBuild::EtagekaufenMAXTEXT);
    d.field("Etagekaufentext1", &TowerBuild::Etagekaufentext1);
    d.field("Etagekaufentext2", &TowerBuild::Etagekaufentext2);
    d.field("Etagekaufentext3", &TowerBuild::Etagekaufentext3);
    d.field("Etagekaufentext4", &TowerBuild::Etagekaufentext4);
    d.field("Etagekaufentext5", &TowerBuild::Etagekaufentext5);
    d.field("Entgültigername", &TowerBuild::Entgültigername);
    d.field("Verdienst", &TowerBuild::Verdienst);
    d.field("wieder", &TowerBuild::wieder);
    d.operation("Fertigknopf", &TowerBuild::Fertigknopf);
    d.operation("Kaufen", &TowerBuild::Kaufen);
}

void TowerBuild::update() {
    // The flag is set in the same frame as the start; otherwise every frame would start a further
    // routine and the income would be paid many times over.
    if (!wieder) {
        Einkommen();
        wieder = true;
    }
    showIncome();
    platform::setText(Etagenanzahltext, core::integerText(Etagenanzahl));
    if (Nameeingabe) Nameeingabe->setCharacterLimit(kNameLimit);
    if (Namehaben) showName();
    showFloorCaptions();
}

// 101 floors earn 4,040,000, far inside 32 bits; a floor count from an edited
// save could overflow, so the product is held at the 32-bit limits.
std::int32_t TowerBuild::incomeFor(std::int32_t floors) {
    // Widened before multiplying, so the product itself cannot wrap: 60,000 floors make
    // 2,400,000,000, which the clamp holds at 2,147,483,647.
    const std::int64_t income = std::int64_t{floors} * kIncomePerFloor;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(income, INT32_MIN, INT32_MAX));
}

void TowerBuild::payIncome(std::int32_t income) { core::addSaturating(Stats::Geld, income); }

void TowerBuild::showIncome() {
    // Stored as well as shown, because the income routine pays from this field.
    Verdienst = incomeFor(Etagenanzahl);
    platform::setText(Verdienstzahltext, core::integerText(Verdienst) + " €");
}

void TowerBuild::showName() {
    platform::hide(CheckKnopf);
    platform::hide(Textfeld);
    platform::hide(Nametext);
    platform::show(Entgültigername);
    // Namehaben is a separate value and can be set while Name holds none; the label is then empty.
    platform::setText(Entgültigername, Name.value_or(""));
}

std::array<platform::Panel*, 5> TowerBuild::priceCaptions() const {
    return {Etagekaufentext1, Etagekaufentext2, Etagekaufentext3, Etagekaufentext4, Etagekaufentext5};
}

void TowerBuild::showFloorCaptions() {
    const auto captions = priceCaptions();
    if (Etagenanzahl >= kMaxFloors) {
        platform::show(EtagekaufenMAXTEXT);
        platform::setPressable(Etagenkaufknopf, false);
        for (platform::Panel* caption : captions) platform::hide(caption);
        return;
    }
    // A negative count is treated as 0. 19 floors give band 0, 20 give band 1 and 45 give band 2,
    // the third caption.
    const auto shownBand = static_cast<std::size_t>(std::max(Etagenanzahl, 0) / kFloorsPerCaption);
    for (std::size_t band = 0; band < captions.size(); ++band) {
        if (band == shownBand) platform::show(captions[band]);
        else platform::hide(captions[band]);
    }
}

void TowerBuild::Fertigknopf() {
    Name = Nameeingabe ? Nameeingabe->text() : std::string();
    platform::hide(CheckKnopf);
    platform::hide(Textfeld);
    platform::hide(Nametext);
    // From here on update calls showName every frame; the lines around this one make the change
    // visible without waiting for it.
    Namehaben = true;
    platform::show(Entgültigername);
    platform::setText(Entgültigername, *Name);
}

// The button stops at 100 floors; a direct call at 100 still sells the 101st.
void TowerBuild::Kaufen() {
    // The price is looked up before the count rises, so it depends on the floors already owned. No
    // band means no sale.
    const std::optional<bank::FloorBand> band = bank::floorPriceBand(Etagenanzahl);
    if (!band) return;
    if (Stats::Geld < band->price) return;
    Stats::Geld -= band->price;
    platform::playSound(platform::Sound::purchase);
    core::addSaturating(Etagenanzahl, 1);
    if (band->logLine) platform::log::info(band->logLine);
}

void TowerBuild::Einkommen() {
    startRoutine(kPeriodSeconds, [this] {
        // Verdienst is read when the payment falls due, not when the wait begins, so a floor
        // bought during the wait earns for the whole period once a frame has updated the field.
        payIncome(Verdienst);
        wieder = false;
    });
}
