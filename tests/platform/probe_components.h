#pragma once
// Small components for testing the platform alone, with their own registry.
#include <string>
#include <vector>

#include "platform/component_type.h"

namespace probe {

// Counts its steps and can start a timed routine.
class Probe final : public platform::Component {
public:
    static inline int createdCount = 0;
    static inline int paidCount = 0;
    static inline std::int64_t purse = 0;
    // Start steps of Probe and Early in the order they ran.
    static inline std::vector<std::string> startOrder;

    Probe() { ++createdCount; }

    int starts = 0;
    int updates = 0;
    int updatesAtStart = -1;
    std::int32_t amount = 0;
    std::int64_t big = 0;
    float fraction = 0;
    double precise = 0;
    bool flag = false;
    platform::Text note;
    platform::Panel* panel = nullptr;
    platform::Button* button = nullptr;
    platform::Label* label = nullptr;
    Probe* other = nullptr;
    std::vector<std::string> calls;

    static void describe(platform::Describer<Probe>& d) {
        d.value("createdCount", &createdCount);
        d.value("paidCount", &paidCount);
        d.value("purse", &purse);
        d.field("amount", &Probe::amount);
        d.field("big", &Probe::big);
        d.field("fraction", &Probe::fraction);
        d.field("precise", &Probe::precise);
        d.field("flag", &Probe::flag);
        d.field("note", &Probe::note);
        d.field("panel", &Probe::panel);
        d.field("button", &Probe::button);
        d.field("label", &Probe::label);
        d.field("other", &Probe::other);
        d.operation("ping", &Probe::ping);
        d.operation("say", &Probe::say);
        d.operation("add", &Probe::add);
        d.operation("payLater", &Probe::payLater);
    }

    void start() override {
        ++starts;
        updatesAtStart = updates;
        startOrder.push_back("Probe " + object().name());
    }
    void update() override { ++updates; }

    void ping() { calls.push_back("ping"); }
    void say(const std::string& text) { calls.push_back("say " + text); }
    void add(std::int32_t value) { amount += value; }
    // A routine that pays once after 10 s.
    void payLater() {
        startRoutine(10.0, [] { ++paidCount; });
    }
};

// Holds no fields; a component of another class for reference checks.
class Other final : public platform::Component {
public:
    static void describe(platform::Describer<Other>&) {}
};

// Starts before every other class, as the save system does; shows its panel then.
class Early final : public platform::Component {
public:
    platform::Panel* panel = nullptr;
    static void describe(platform::Describer<Early>& d) {
        d.startFirst();
        d.field("panel", &Early::panel);
    }
    void start() override {
        Probe::startOrder.push_back("Early " + object().name());
        if (panel) panel->show();
    }
};

inline const platform::ComponentRegistry& registry() {
    static const platform::ComponentRegistry r = [] {
        platform::ComponentRegistry built;
        built.add<Probe>("Probe");
        built.add<Other>("Other");
        built.add<Early>("Early");
        return built;
    }();
    return r;
}

}  // namespace probe
