/*
 * Runs a hunt for two hidden heads and the three reward offers tied to it. Finding a head or
 * taking an offer sets a static flag, and update() derives the head count and the hidden panels
 * from those flags in every frame. Because the flags are static, they outlive a component
 * instance, and a new instance catches up from them. The count member is only a working copy: the
 * find methods raise it at once, and the recount later in the frame replaces it with what the
 * flags say.
 */
#include "items/ClosedBetaEvent.h"

#include "core/Stats.h"
#include "core/saturating.h"
#include "core/number_text.h"
#include "items/cash_rewards.h"
#include "platform/toasts.h"
#include "platform/ui_handles.h"

namespace {
// The total shown in the toast and in Fundtext. It has to match the number of flags that
// headsFound() adds up.
constexpr std::int64_t kHeads = 2;

// Reads the flags and not SecretHobosanzahl, so the result is right as soon as a flag is set,
// without waiting for the next recount.
std::int64_t headsFound() { return (ClosedBetaEvent::Eventhobo ? 1 : 0) + (ClosedBetaEvent::Eventhobo2 ? 1 : 0); }

// Call it after setting the flag: the first find then reports 1 of 2, whereas calling it earlier
// would report 0 of 2.
void tellHeadFound() {
    platform::toast(platform::ToastKind::success, "toast.head_found", {headsFound(), kHeads}, "hobo_head");
}

// An amount of 0 selects the message without a number; the third offer uses this.
void tellRewardTaken(std::int64_t cash) {
    if (cash > 0) platform::toast(platform::ToastKind::success, "toast.reward_cash", {cash}, "icon_collect");
    else platform::toast(platform::ToastKind::success, "toast.reward_done", {}, "icon_collect");
}
}  // namespace

// Static flags are registered by address, instance members by member pointer. The names are
// separate string literals, so renaming a member in C++ leaves its registered name unchanged.
void ClosedBetaEvent::describe(platform::Describer<ClosedBetaEvent>& d) {
    d.value("Eventhobo", &Eventhobo);
    d.value("Eventhobo2", &Eventhobo2);
    d.value("Ersterrewardgenommen", &Ersterrewardgenommen);
    d.value("Zweiterrewardgenommen", &Zweiterrewardgenommen);
    d.value("Dritterrewardgenommen", &Dritterrewardgenommen);
    d.field("SecretHobosanzahl", &ClosedBetaEvent::SecretHobosanzahl);
    d.field("ErsterColllect", &ClosedBetaEvent::ErsterColllect);
    d.field("ErsterColllectAD", &ClosedBetaEvent::ErsterColllectAD);
    d.field("ZweiterColllect", &ClosedBetaEvent::ZweiterColllect);
    d.field("ZweiterColllectAD", &ClosedBetaEvent::ZweiterColllectAD);
    d.field("DritterColllect", &ClosedBetaEvent::DritterColllect);
    d.field("DritterColllectAD", &ClosedBetaEvent::DritterColllectAD);
    d.field("ErsterColllect2", &ClosedBetaEvent::ErsterColllect2);
    d.field("ErsterColllectAD2", &ClosedBetaEvent::ErsterColllectAD2);
    d.field("ZweiterColllect2", &ClosedBetaEvent::ZweiterColllect2);
    d.field("ZweiterColllectAD2", &ClosedBetaEvent::ZweiterColllectAD2);
    d.field("DritterColllect2", &ClosedBetaEvent::DritterColllect2);
    d.field("DritterColllectAD2", &ClosedBetaEvent::DritterColllectAD2);
    d.field("Hobo1", &ClosedBetaEvent::Hobo1);
    d.field("Hobo2", &ClosedBetaEvent::Hobo2);
    d.field("Erstertext", &ClosedBetaEvent::Erstertext);
    d.field("Zweitertext", &ClosedBetaEvent::Zweitertext);
    d.field("Drittertext", &ClosedBetaEvent::Drittertext);
    d.field("Welchesitem", &ClosedBetaEvent::Welchesitem);
    d.field("Fundtext", &ClosedBetaEvent::Fundtext);
    d.operation("HoboKopf", &ClosedBetaEvent::HoboKopf);
    d.operation("HoboKopf2", &ClosedBetaEvent::HoboKopf2);
    d.operation("NOADErsterreward", &ClosedBetaEvent::NOADErsterreward);
    d.operation("NOADZweiterreward", &ClosedBetaEvent::NOADZweiterreward);
    d.operation("NOADDritterreward", &ClosedBetaEvent::NOADDritterreward);
}

// The buttons go by the count this frame began with; the recount after them
// is seen from the next frame on.
void ClosedBetaEvent::update() {
    showProgress();
    openCollectButton();
    recountFoundHeads();
    hideTakenOffers();
    // Counts from the flags, so this text is current even in a frame where the labels set by
    // showProgress() still show the count from before the recount.
    found_.show(Fundtext, headsFound(), kHeads);
}


// Raising the count here lets the next showProgress() include this head, since it runs before the
// recount. The recount then sets the same number from the flags: after a first find, 0 becomes 1
// here and stays 1.
void ClosedBetaEvent::HoboKopf() {
    platform::hide(Hobo1);
    core::addSaturating(SecretHobosanzahl, 1);
    Eventhobo = true;
    tellHeadFound();
}

void ClosedBetaEvent::HoboKopf2() {
    platform::hide(Hobo2);
    core::addSaturating(SecretHobosanzahl, 1);
    Eventhobo2 = true;
    tellHeadFound();
}

// Checks neither the head count nor the taken flag, so whoever calls it decides when the offer may
// be paid. The flag set here makes hideTakenOffers() keep both panels hidden in later frames.
void ClosedBetaEvent::NOADErsterreward() {
    core::addSaturating(Stats::Geld, items::kErsterRewardCash);
    platform::hide(ErsterColllect2);
    platform::hide(ErsterColllectAD2);
    Ersterrewardgenommen = true;
    tellRewardTaken(items::kErsterRewardCash);
}

void ClosedBetaEvent::NOADZweiterreward() {
    core::addSaturating(Stats::Geld, items::kZweiterRewardCash);
    platform::hide(ZweiterColllect2);
    platform::hide(ZweiterColllectAD2);
    Zweiterrewardgenommen = true;
    tellRewardTaken(items::kZweiterRewardCash);
}

// The third offer only closes; it grants nothing.
void ClosedBetaEvent::NOADDritterreward() {
    platform::hide(DritterColllect2);
    platform::hide(DritterColllectAD2);
    Dritterrewardgenommen = true;
    tellRewardTaken(0);
}

// Sets the same count against each offer's own step: with one head found, the labels read "1/1
// Hobo", "1/2 Hobo" and "1/3 Hobo".
void ClosedBetaEvent::showProgress() {
    const std::string count = core::integerText(SecretHobosanzahl);
    platform::setText(Erstertext, count + "/1 Hobo");
    platform::setText(Zweitertext, count + "/2 Hobo");
    platform::setText(Drittertext, count + "/3 Hobo");
}

// Only ever opens a button; none is closed again.
void ClosedBetaEvent::openCollectButton() {
    if (SecretHobosanzahl == 1) platform::setPressable(ErsterColllect, true);
    if (SecretHobosanzahl == 2) platform::setPressable(ZweiterColllect, true);
    if (SecretHobosanzahl == 3) platform::setPressable(DritterColllect, true);
}

// With neither flag set, no branch runs and the count keeps its value. Hiding the heads here as
// well removes those found earlier from a newly created instance, where HoboKopf() and HoboKopf2()
// have not run.
void ClosedBetaEvent::recountFoundHeads() {
    if (Eventhobo && Eventhobo2) {
        SecretHobosanzahl = 2;
        platform::hide(Hobo1);
        platform::hide(Hobo2);
    } else if (Eventhobo) {
        SecretHobosanzahl = 1;
        platform::hide(Hobo1);
    } else if (Eventhobo2) {
        SecretHobosanzahl = 1;
        platform::hide(Hobo2);
    }
}

// Repeats the hiding in each frame because a new instance has its own panels, while the taken
// flags carry over.
void ClosedBetaEvent::hideTakenOffers() {
    if (Ersterrewardgenommen) {
        platform::hide(ErsterColllect2);
        platform::hide(ErsterColllectAD2);
    }
    if (Zweiterrewardgenommen) {
        platform::hide(ZweiterColllect2);
        platform::hide(ZweiterColllectAD2);
    }
    if (Dritterrewardgenommen) {
        platform::hide(DritterColllect2);
        platform::hide(DritterColllectAD2);
    }
}
