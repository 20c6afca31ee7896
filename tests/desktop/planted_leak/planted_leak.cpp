// Test-only: built into a copy of the game (pfand_planted_leak) and nowhere
// else. Loses blocks from code of ours as a forgotten delete would, so that a
// window test can show that the system libraries' leak suppressions let a leak
// of ours through. Several blocks, so that a stale copy of one pointer left on
// the stack cannot hide them all.
namespace {

char* volatile lastBlock = nullptr;

struct PlantedLeak {
    PlantedLeak() {
        for (int i = 0; i < 8; ++i) {
            lastBlock = new char[4711];
            lastBlock = nullptr;
        }
    }
} plantedLeak;

}  // namespace
