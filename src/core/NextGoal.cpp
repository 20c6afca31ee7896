/*
 * Picks the first unreached goal each frame and writes it to the card. start collects the usable
 * goals once, in child order, so their awake must have run before. update compares goal, distance,
 * language and caption with what was last written and calls write only on a difference. It stores
 * distance_ first, because write builds its text from that field.
 */
#include "core/NextGoal.h"

#include <algorithm>

#include "core/Goal.h"
#include "platform/localized_text.h"
#include "platform/ui_handles.h"

void NextGoal::describe(platform::Describer<NextGoal>& d) {
    d.field("Ziele", &NextGoal::Ziele);
    d.field("Name", &NextGoal::Name);
    d.field("Abstand", &NextGoal::Abstand);
    d.field("Balken", &NextGoal::Balken);
}

// The list holds plain pointers, so the goal components have to stay alive as long as update runs.
// Clearing it first keeps a repeated start from listing a goal twice.
void NextGoal::start() {
    goals_.clear();
    if (!Ziele) return;
    for (const auto& child : Ziele->children())
        for (const auto& component : child->components())
            if (const auto* goal = dynamic_cast<const Goal*>(component.get()); goal && goal->usable()) goals_.push_back(goal);
}

void NextGoal::update() {
    // Stays null when every goal is reached, and also when the list is empty; both show the
    // all-done texts.
    const Goal* next = nullptr;
    for (const Goal* goal : goals_)
        if (!goal->reached()) {
            next = goal;
            break;
        }
    const std::int64_t distance = next ? next->distance() : 0;
    const platform::LanguageTable* language = platform::languageTables().current();
    // The texts are made again only when something they show changes.
    if (written_ && next == shown_ && distance == distance_ && language == language_ &&
        (!next || next->object().caption == caption_))
        return;
    shown_ = next;
    distance_ = distance;
    language_ = language;
    written_ = true;
    write(next);
}

void NextGoal::write(const Goal* goal) {
    if (!goal) {
        caption_.clear();
        platform::setText(Name, platform::localizedText("goal.all_done"));
        platform::setText(Abstand, platform::localizedText("goal.all_done_more"));
        // Full is measured against whatever maximum the slider has, since the maximum of 1 is set
        // only when a goal is written.
        if (Balken) Balken->setValue(Balken->maximum());
        return;
    }
    caption_ = goal->object().caption;
    platform::setText(Name, caption_);
    std::string away;
    if (goal->unitKind() == Goal::Unit::levels)
        away = platform::localizedText(distance_ == 1 ? "goal.level_to_go" : "goal.levels_to_go", {distance_});
    else if (distance_ > 0)
        away = platform::localizedText("goal.money_to_go", {distance_});
    else
        away = platform::localizedText("goal.ready");
    platform::setText(Abstand, away);
    if (Balken) {
        Balken->setMaximum(1);
        // The bar shows the share of the way: 125 of 500 gives 0.25, and a debt is held at 0.
        // Counting a target below 1 as 1 avoids a division by zero.
        const double target = static_cast<double>(std::max<std::int64_t>(goal->target, 1));
        Balken->setValue(static_cast<float>(std::clamp(static_cast<double>(goal->current()) / target, 0.0, 1.0)));
    }
}
