/*
 * Turns the typed name into the one shown and passes it to the game services. Each frame update()
 * copies a changed field text into the static Spielername, rebuilds the cached shown_ when name or
 * number differs, and reports it through tellGameServices() once typing settles. told_ holds the
 * last name reported, so an unchanged one isn't sent again from update().
 */
#include "services/PlayerName.h"

#include "platform/game_services/game_services.h"
#include "platform/random.h"

namespace {
bool isBlank(unsigned char c) { return c == ' ' || c == '\t'; }
}  // namespace

void PlayerName::describe(platform::Describer<PlayerName>& d) {
    d.value("Spielername", &Spielername);
    d.value("Spielernummer", &Spielernummer);
    d.field("Nameeingabe", &PlayerName::Nameeingabe);
}

namespace {
bool numberDrawn() { return PlayerName::Spielernummer >= 1000 && PlayerName::Spielernummer <= 9999; }
}  // namespace

// Must agree with shownName(): one byte that is neither blank nor control character survives its
// trimming, so no number is needed.
bool PlayerName::hasName() {
    if (numberDrawn()) return true;
    for (char c : Spielername.value_or(""))
        if (static_cast<unsigned char>(c) > 0x20 && c != 0x7f) return true;
    return false;
}

void PlayerName::ensureNumber() {
    if (numberDrawn()) return;
    Spielernummer = platform::makeRandom()->range(1000, 10000);
}

std::string PlayerName::shownName() {
    std::string name;
    // The cast keeps UTF-8 bytes from 0x80 up, which a signed char would make negative and drop.
    for (char c : Spielername.value_or(""))
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name += c;
    while (!name.empty() && isBlank(static_cast<unsigned char>(name.back()))) name.pop_back();
    std::size_t first = 0;
    while (first < name.size() && isBlank(static_cast<unsigned char>(name[first]))) ++first;
    name.erase(0, first);
    if (!name.empty()) return name;
    ensureNumber();
    return "Player " + std::to_string(Spielernummer);
}

void PlayerName::start() {
    ensureNumber();
    if (Nameeingabe) {
        Nameeingabe->setCharacterLimit(kLongestName);
        Nameeingabe->setText(Spielername.value_or(""));
    }
    tellGameServices();
}

void PlayerName::update() {
    if (Nameeingabe && Nameeingabe->text() != Spielername.value_or("")) {
        Spielername = Nameeingabe->text();
        settleFrames_ = kSettleFrames;
    }
    // shownValid_ forces the first pass, whatever the cached copies start as.
    if (!shownValid_ || shownFor_ != Spielername || shownNumber_ != Spielernummer) {
        shown_ = shownName();
        shownFor_ = Spielername;
        shownNumber_ = Spielernummer;
        shownValid_ = true;
        // The hint of the empty field is the name it stands for.
        if (Nameeingabe) Nameeingabe->caption = shown_;
    }
    // Typing goes on: wait until it settles, or the field is left.
    if (settleFrames_ > 0 && --settleFrames_ > 0 && Nameeingabe && Nameeingabe->active()) return;
    // Reached at once when the field is left, otherwise on the 45th frame counting that of the
    // last edit.
    settleFrames_ = 0;
    if (shown_ != told_) tellGameServices();
}

void PlayerName::tellGameServices() {
    told_ = shownName();
    platform::gameServices().setPlayerName(told_);
}
