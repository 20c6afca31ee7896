#pragma once
// What a saved purchase implies but is not a saved value itself: the bank tier
// of the saved upgrades and the ceilings the lasting items lift. Rebuilt once
// every saved key is loaded, so that nothing paid for is gone after a restart.
namespace persistence {

void restoreBoughtState();

}  // namespace persistence
