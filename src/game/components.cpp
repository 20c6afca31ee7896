/*
 * Builds the table that ties each component class to the string name scenes use for it, and hands
 * out one shared copy. buildRegistry() fills a local registry entry by entry, and components()
 * keeps the result in a function-local static. The session passes that reference to its frame
 * loop, which is given the scene files alongside it. A new component class needs both its header
 * in the include list and an entry in buildRegistry().
 */
#include "game/components.h"

#include "bank/Bankauszahlen.h"
#include "bank/Bankeinzahlen.h"
#include "bank/Bankupgrade.h"
#include "bank/OfflineEarnings.h"
#include "bank/TowerBuild.h"
#include "bank/Zinsscript.h"
#include "core/Aktionxy.h"
#include "core/Bildschirmändern.h"
#include "core/Bildschirmändern2.h"
#include "core/Energymanager.h"
#include "core/FirstSteps.h"
#include "core/Goal.h"
#include "core/Hungerkaulemanager.h"
#include "core/Stats.h"
#include "core/lebensanzeigemanager.h"
#include "core/levelmanager.h"
#include "core/NextGoal.h"
#include "economy/Essenshop.h"
#include "economy/Geldsystem.h"
#include "economy/PropertyDealer.h"
#include "economy/SecondHand.h"
#include "economy/apotehke.h"
#include "economy/sleep.h"
#include "items/ClosedBetaEvent.h"
#include "items/Inventorymanage.h"
#include "items/codemanager.h"
#include "persistence/BackupRow.h"
#include "persistence/SaveGameMessage.h"
#include "persistence/CloudSave.h"
#include "persistence/SaveGameScreen.h"
#include "persistence/savesystem.h"
#include "persistence/spaeterstart.h"
#include "platform/localization_component.h"
#include "platform/shown_while.h"
#include "platform/slider_value_text.h"
#include "services/AchievementRow.h"
#include "services/AchievementsScreen.h"
#include "services/AdvertCard.h"
#include "services/Adssystem.h"
#include "services/EffectsVolume.h"
#include "services/GPGSAuthentication.h"
#include "services/LeaderboardRow.h"
#include "services/LeaderboardScreen.h"
#include "services/OnlineAccountScreen.h"
#include "services/MusicScript.h"
#include "services/PlayGamesController.h"
#include "services/PlayerName.h"
#include "services/SavedProfile.h"
#include "services/SliderPercent.h"
#include "services/Sprachenwechsel.h"
#include "services/Sprachespeicher.h"
#include "services/UIController.h"

namespace game {

namespace {
// Adds the entries in the order written. The macro turns its argument into both the template type
// and the quoted name, so PFAND_COMPONENT(Stats) becomes r.add<Stats>("Stats"). Renaming a class
// therefore also renames its entry, and a scene that still uses the old name no longer matches it.
platform::ComponentRegistry buildRegistry() {
    platform::ComponentRegistry r;
    // The class name is the name scenes and scripts use.
#define PFAND_COMPONENT(T) r.add<T>(#T)
    // Player state and vitals
    PFAND_COMPONENT(Stats);
    PFAND_COMPONENT(lebensanzeigemanager);
    PFAND_COMPONENT(Hungerkaulemanager);
    PFAND_COMPONENT(Energymanager);
    PFAND_COMPONENT(levelmanager);
    PFAND_COMPONENT(Aktionxy);
    // The umlaut goes into the registered string as well, so a spelling with "ae" would be a
    // different name.
    PFAND_COMPONENT(Bildschirmändern);
    PFAND_COMPONENT(Bildschirmändern2);
    PFAND_COMPONENT(FirstSteps);
    PFAND_COMPONENT(Goal);
    PFAND_COMPONENT(NextGoal);
    // Earning and spending
    PFAND_COMPONENT(Essenshop);
    PFAND_COMPONENT(Geldsystem);
    PFAND_COMPONENT(apotehke);
    // Named as `class sleep`: the C library's sleep() may be in scope.
    r.add<class sleep>("sleep");
    PFAND_COMPONENT(SecondHand);
    PFAND_COMPONENT(PropertyDealer);
    // Bank, interest and tower
    PFAND_COMPONENT(Bankeinzahlen);
    PFAND_COMPONENT(Bankauszahlen);
    PFAND_COMPONENT(Bankupgrade);
    PFAND_COMPONENT(Zinsscript);
    PFAND_COMPONENT(TowerBuild);
    // The earnings while the game was closed, on top of the tower and the interest.
    PFAND_COMPONENT(OfflineEarnings);
    // Items, events and codes
    PFAND_COMPONENT(Inventorymanage);
    PFAND_COMPONENT(ClosedBetaEvent);
    PFAND_COMPONENT(codemanager);
    // Persistence
    PFAND_COMPONENT(savesystem);
    PFAND_COMPONENT(spaeterstart);
    PFAND_COMPONENT(SaveGameScreen);
    PFAND_COMPONENT(BackupRow);
    PFAND_COMPONENT(SaveGameMessage);
    PFAND_COMPONENT(CloudSave);
    // Services
    PFAND_COMPONENT(PlayGamesController);
    PFAND_COMPONENT(MusicScript);
    PFAND_COMPONENT(GPGSAuthentication);
    PFAND_COMPONENT(UIController);
    PFAND_COMPONENT(LeaderboardScreen);
    PFAND_COMPONENT(LeaderboardRow);
    PFAND_COMPONENT(AchievementsScreen);
    PFAND_COMPONENT(AchievementRow);
    PFAND_COMPONENT(OnlineAccountScreen);
    PFAND_COMPONENT(Adssystem);
    // The house advert service's card, not a game component.
    PFAND_COMPONENT(AdvertCard);
    PFAND_COMPONENT(EffectsVolume);
    PFAND_COMPONENT(SliderPercent);
    PFAND_COMPONENT(PlayerName);
    PFAND_COMPONENT(SavedProfile);
    PFAND_COMPONENT(Sprachespeicher);
    PFAND_COMPONENT(Sprachenwechsel);
    // Platform
    r.add<platform::Localization>("Localization");
    // The platform classes are added without the macro, because it would put the namespace into
    // the name: "platform::ShownWhile" instead of "ShownWhile".
    r.add<platform::ShownWhile>("ShownWhile");
    r.add<platform::SliderValueText>("SliderValueText");
#undef PFAND_COMPONENT
    // Returned by value; the result becomes the static object inside components().
    return r;
}
}  // namespace

// Callers get a const reference to the same object each time, so nobody can add a class through it
// after it is built.
const platform::ComponentRegistry& components() {
    // Built on the first call rather than at program start, so it does not depend on the
    // initialization order of globals in other source files. The language guarantees that the
    // initialization runs once, even if several threads make the first call together.
    static const platform::ComponentRegistry registry = buildRegistry();
    return registry;
}

}  // namespace game
