/*
 * Holds the table that ties every saved key to its variable, and the few operations that work on a
 * row without the caller knowing its type. The table stores addresses, not values: valueOf reads
 * the variable at the moment of the call, and assign writes through the same pointer. The two
 * variants list the five types in the same order, and the alternative a row's pointer selects
 * decides its type name, its default and which values it accepts. What missingValueOf returns can
 * go straight to assign, which is how a key without a stored value gets one.
 */
#include "persistence/save_keys.h"

#include <algorithm>
#include <array>

#include "bank/Bankupgrade.h"
#include "bank/TowerBuild.h"
#include "core/FirstSteps.h"
#include "core/Stats.h"
#include "core/levelmanager.h"
#include "economy/Essenshop.h"
#include "economy/SecondHand.h"
#include "economy/apotehke.h"
#include "economy/sleep.h"
#include "items/ClosedBetaEvent.h"
#include "items/Inventorymanage.h"
#include "items/codemanager.h"
#include "persistence/savesystem.h"
#include "services/EffectsVolume.h"
#include "services/MusicScript.h"
#include "services/PlayerName.h"

namespace persistence {

// The table is built on the first call and lives until the program ends, so spans and row pointers
// handed out stay valid. Row positions carry meaning: row 0 is the first-start marker, row 1 the
// language, the first 21 rows end with Teleporter3.txt and the first 69 with Lautstaercke. Add a
// new row at the end, since one inserted higher up shifts those counts. Key strings name stored
// data, odd spellings included, so a renamed key no longer finds its older value. A row's
// whenMissing needs the variable's exact type, hence 0.5f and std::int32_t{0}, because assign
// ignores any other.
std::span<const SavedKey> savedKeys() {
    // Each key's type is its variable's type; the order is the save order.
    static const auto keys = std::to_array<SavedKey>({
        {"erst.txt", &savesystem::ersterstart},
        {"Sprache.txt", &savesystem::interger},
        {"energie3.txt", &Stats::MomentaneEnergy},
        {"Hunger3.txt", &Stats::MomentanesHunger},
        {"Leben3.txt", &Stats::MomentanesLeben},
        {"Geld3.txt", &Stats::Geld},
        {"BankGeld3.txt", &Stats::BankGeld},
        {"Anticheat3.txt", &Stats::SicherheitsGeld},
        {"Level3.txt", &levelmanager::Level},
        {"benötigtxp3.txt", &levelmanager::benötigteXP},
        {"XP3.txt", &levelmanager::XP},
        {"giftbox12.txt", &codemanager::Greetingbagerstmal},
        {"riddle3.txt", &codemanager::Murmelerstmal},
        {"Premium3.txt", &Bankupgrade::Premiumupgradate},
        {"Delux3.txt", &Bankupgrade::Deluxupgradate},
        {"Fahrad3.txt", &SecondHand::Fahrad},
        {"Toyotaa3.txt", &SecondHand::Toyotaa},
        {"BWM3.txt", &SecondHand::BWMa},
        {"Teslor3.txt", &SecondHand::Teslora},
        {"Apacha3.txt", &SecondHand::Apachea},
        {"Teleporter3.txt", &SecondHand::Teleportera},
        {"Hoboday.txt", &Inventorymanage::Hobodaybool},
        {"Hoboday2.txt", &Inventorymanage::Hoboday_2bool},
        {"Hoboday3.txt", &Inventorymanage::Hoboday_3bool},
        {"Hoboday4.txt", &Inventorymanage::Hoboday_4bool},
        {"Hoboday5.txt", &Inventorymanage::Hoboday_5bool},
        {"Hoboday6.txt", &Inventorymanage::Hoboday_6bool},
        {"Hoboday7.txt", &Inventorymanage::Hoboday_7bool},
        {"Hoboday8.txt", &Inventorymanage::Hoboday_8bool},
        {"Hoboday9.txt", &Inventorymanage::Hoboday_9bool},
        {"Hoboday10.txt", &Inventorymanage::Hoboday_10bool},
        {"Hoboday11.txt", &Inventorymanage::Hoboday_11bool},
        {"Hoboday12.txt", &Inventorymanage::Hoboday_12bool},
        {"OpenBeta.txt", &Inventorymanage::OpenBetabool},
        {"OpenBeta2.txt", &Inventorymanage::OpenBeta_2bool},
        {"OpenBeta3.txt", &Inventorymanage::OpenBeta_3bool},
        {"OpenBeta4.txt", &Inventorymanage::OpenBeta_4bool},
        {"OpenBeta5.txt", &Inventorymanage::OpenBeta_5bool},
        {"OpenBeta6.txt", &Inventorymanage::OpenBeta_6bool},
        {"OpenBeta7.txt", &Inventorymanage::OpenBeta_7bool},
        {"OpenBeta8.txt", &Inventorymanage::OpenBeta_8bool},
        {"OpenBeta9.txt", &Inventorymanage::OpenBeta_9bool},
        {"OpenBeta10.txt", &Inventorymanage::OpenBeta_10bool},
        {"OpenBeta11.txt", &Inventorymanage::OpenBeta_11bool},
        {"OpenBeta12.txt", &Inventorymanage::OpenBeta_12bool},
        {"ClosedBeta.txt", &Inventorymanage::ClosedBetabool},
        {"ClosedBeta2.txt", &Inventorymanage::ClosedBeta_2bool},
        {"ClosedBeta3.txt", &Inventorymanage::ClosedBeta_3bool},
        {"ClosedBeta4.txt", &Inventorymanage::ClosedBeta_4bool},
        {"ClosedBeta5.txt", &Inventorymanage::ClosedBeta_5bool},
        {"ClosedBeta6.txt", &Inventorymanage::ClosedBeta_6bool},
        {"ClosedBeta7.txt", &Inventorymanage::ClosedBeta_7bool},
        {"ClosedBeta8.txt", &Inventorymanage::ClosedBeta_8bool},
        {"ClosedBeta9.txt", &Inventorymanage::ClosedBeta_9bool},
        {"ClosedBeta10.txt", &Inventorymanage::ClosedBeta_10bool},
        {"ClosedBeta11.txt", &Inventorymanage::ClosedBeta_11bool},
        {"ClosedBeta12.txt", &Inventorymanage::ClosedBeta_12bool},
        {"Eventhobo_3.txt", &ClosedBetaEvent::Eventhobo},
        {"Eventhobo2_3.txt", &ClosedBetaEvent::Eventhobo2},
        {"Ersterrewardgenommen_3.txt", &ClosedBetaEvent::Ersterrewardgenommen},
        {"Zweiterrewardgenommen_3.txt", &ClosedBetaEvent::Zweiterrewardgenommen},
        {"Dritterrewardgenommen_3.txt", &ClosedBetaEvent::Dritterrewardgenommen},
        {"Namemerken.txt", &Inventorymanage::Namemerken},
        {"Warten.txt", &Inventorymanage::Warten},
        {"Hilfsbool.txt", &Inventorymanage::Hilfsbool},
        {"Etagen", &TowerBuild::Etagenanzahl},
        {"Namehaben", &TowerBuild::Namehaben},
        {"Name", &TowerBuild::Name},
        {"Lautstaercke", &MusicScript::Musiklaut},
        // Keys added since the first release go here, each with its new game's value.
        // The lasting purchases, lost at every restart before (the money paid was lost with them).
        {"Magensonde.txt", &Essenshop::Unlimitedhunger, false},
        {"Objektapfel.txt", &apotehke::lastingAppleBought, false},
        {"Energychip.txt", &sleep::Unlimitedsleep, false},
        // The first steps' guide: done or skipped, it does not come again.
        {"Anleitung.txt", &FirstSteps::Anleitunggesehen, false},
        // The house, air mattress and bed of the property screen.
        {"Haus.txt", &Stats::Haus, false},
        {"Luftmatraze.txt", &Stats::Luftmatraze, false},
        {"Bett.txt", &Stats::Bett, false},
        // The sound effects' volume and mute (a new game: half volume, sounding).
        {"Effektlaut.txt", &EffectsVolume::Effektlaut, 0.5f},
        {"Effektestumm.txt", &EffectsVolume::Effektestumm, false},
        // The leaderboard name: typed on the settings screen, and the number an empty one shows.
        {"Spielername.txt", &PlayerName::Spielername, SaveStore::Text{""}},
        {"Spielernummer.txt", &PlayerName::Spielernummer, std::int32_t{0}},
        // The time of the last save, for the earnings while the game was closed; an
        // older save has none, and pays nothing for its first time away.
        {"LastSaved.txt", &savesystem::lastSavedUtc, std::int64_t{0}},
    });
    // Compares the count only (81 rows against 69); keeping the first 69 in their order is up to
    // whoever edits the table.
    static_assert(keys.size() >= kFirstReleaseKeyCount);
    return keys;
}

// Walks the table from the front and compares the whole key, so case and extension count: "Etagen"
// is found, "Etagen.txt" gives null.
const SavedKey* findSavedKey(std::string_view key) {
    const auto& keys = savedKeys();
    const auto it = std::find_if(keys.begin(), keys.end(), [key](const SavedKey& row) { return row.key == key; });
    // The pointer leads into the static table, not into the local span, so it stays valid after
    // the return.
    return it == keys.end() ? nullptr : &*it;
}

std::string_view typeName(const SavedVariable& variable) {
    // Indexed by the variant's position, so the names must follow the order of the types in
    // SavedVariable: a std::int64_t* is alternative 2 and gives "long". A new saved type needs its
    // name here too.
    static constexpr std::array<std::string_view, 5> names{"bool", "int", "long", "float", "text"};
    return names[variable.index()];
}

SavedValue missingValueOf(const SavedKey& row) {
    // Effektlaut.txt, for one, gets 0.5 here, while a float row without whenMissing falls through
    // to 0.
    if (row.whenMissing) return *row.whenMissing;
    // The pointer serves for its type alone and is not followed, so the variable's present value
    // plays no part. The result is false, zero or a default-made Text.
    return std::visit([](auto* where) { return SavedValue(std::remove_pointer_t<decltype(where)>{}); }, row.variable);
}

// Gives a copy, so later changes to the variable do not reach a value already taken.
SavedValue valueOf(const SavedVariable& variable) {
    return std::visit([](auto* where) { return SavedValue(*where); }, variable);
}

void assign(const SavedVariable& variable, const SavedValue& value) {
    std::visit(
        [&value](auto* where) {
            using T = std::remove_pointer_t<decltype(where)>;
            // A value of another type is dropped without conversion and the variable keeps what it
            // had: a std::int32_t of 7 does not reach a std::int64_t variable.
            if (const T* typed = std::get_if<T>(&value)) *where = *typed;
        },
        variable);
}

}  // namespace persistence
