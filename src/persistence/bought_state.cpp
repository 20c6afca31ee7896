/*
 * Reapplies the effects of purchases by running the bank, stomach tube, lasting apple and energy
 * chip restores in turn.
 */
#include "persistence/bought_state.h"

#include "bank/Bankupgrade.h"
#include "economy/Essenshop.h"
#include "economy/apotehke.h"
#include "economy/sleep.h"

namespace persistence {

void restoreBoughtState() {
    Bankupgrade::restoreTierFromFlags();
    Essenshop::restoreStomachTube();
    apotehke::restoreLastingApple();
    sleep::restoreEnergyChip();
}

}  // namespace persistence
