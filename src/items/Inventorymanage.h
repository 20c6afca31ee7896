#pragma once
// The 12-slot inventory of items of three kinds. Items enter slots 1 to 3
// through Kaufen and move to any empty slot through move and Aktivieren; every
// frame the item objects follow the slot flags.
//
// The game keeps each slot of each kind as its own named value (the save
// stores one key per flag); the operations walk one table of those names
// (items/inventory_slots.h) instead of spelling out 108 branches.
#include <string>

#include "platform/component_type.h"

class Inventorymanage final : public platform::Component {
public:
    static inline bool Warten = false;
    static inline platform::Text Namemerken;
    static inline bool Hilfsbool = false;

    // Slot flags: true when the slot holds the item of that kind.
    static inline bool ClosedBetabool = false, OpenBetabool = false, Hobodaybool = false;
    static inline bool ClosedBeta_2bool = false, OpenBeta_2bool = false, Hoboday_2bool = false;
    static inline bool ClosedBeta_3bool = false, OpenBeta_3bool = false, Hoboday_3bool = false;
    static inline bool ClosedBeta_4bool = false, OpenBeta_4bool = false, Hoboday_4bool = false;
    static inline bool ClosedBeta_5bool = false, OpenBeta_5bool = false, Hoboday_5bool = false;
    static inline bool ClosedBeta_6bool = false, OpenBeta_6bool = false, Hoboday_6bool = false;
    static inline bool ClosedBeta_7bool = false, OpenBeta_7bool = false, Hoboday_7bool = false;
    static inline bool ClosedBeta_8bool = false, OpenBeta_8bool = false, Hoboday_8bool = false;
    static inline bool ClosedBeta_9bool = false, OpenBeta_9bool = false, Hoboday_9bool = false;
    static inline bool ClosedBeta_10bool = false, OpenBeta_10bool = false, Hoboday_10bool = false;
    static inline bool ClosedBeta_11bool = false, OpenBeta_11bool = false, Hoboday_11bool = false;
    static inline bool ClosedBeta_12bool = false, OpenBeta_12bool = false, Hoboday_12bool = false;

    platform::Panel* Inventar = nullptr;

    // Item objects: the item of that kind drawn in that slot.
    platform::Panel *ClosedBeta = nullptr, *OpenBeta = nullptr, *Hoboday = nullptr;
    platform::Panel *ClosedBeta_2 = nullptr, *OpenBeta_2 = nullptr, *Hoboday_2 = nullptr;
    platform::Panel *ClosedBeta_3 = nullptr, *OpenBeta_3 = nullptr, *Hoboday_3 = nullptr;
    platform::Panel *ClosedBeta_4 = nullptr, *OpenBeta_4 = nullptr, *Hoboday_4 = nullptr;
    platform::Panel *ClosedBeta_5 = nullptr, *OpenBeta_5 = nullptr, *Hoboday_5 = nullptr;
    platform::Panel *ClosedBeta_6 = nullptr, *OpenBeta_6 = nullptr, *Hoboday_6 = nullptr;
    platform::Panel *ClosedBeta_7 = nullptr, *OpenBeta_7 = nullptr, *Hoboday_7 = nullptr;
    platform::Panel *ClosedBeta_8 = nullptr, *OpenBeta_8 = nullptr, *Hoboday_8 = nullptr;
    platform::Panel *ClosedBeta_9 = nullptr, *OpenBeta_9 = nullptr, *Hoboday_9 = nullptr;
    platform::Panel *ClosedBeta_10 = nullptr, *OpenBeta_10 = nullptr, *Hoboday_10 = nullptr;
    platform::Panel *ClosedBeta_11 = nullptr, *OpenBeta_11 = nullptr, *Hoboday_11 = nullptr;
    platform::Panel *ClosedBeta_12 = nullptr, *OpenBeta_12 = nullptr, *Hoboday_12 = nullptr;

    // Move markers: where the item of that kind can be put.
    platform::Panel *MoveClosedBeta = nullptr, *MoveOpenBeta = nullptr, *MoveHoboDay = nullptr;
    platform::Panel *Move_2ClosedBeta = nullptr, *Move_2OpenBeta = nullptr, *Move_2HoboDay = nullptr;
    platform::Panel *Move_3ClosedBeta = nullptr, *Move_3OpenBeta = nullptr, *Move_3HoboDay = nullptr;
    platform::Panel *Move_4ClosedBeta = nullptr, *Move_4OpenBeta = nullptr, *Move_4HoboDay = nullptr;
    platform::Panel *Move_5ClosedBeta = nullptr, *Move_5OpenBeta = nullptr, *Move_5HoboDay = nullptr;
    platform::Panel *Move_6ClosedBeta = nullptr, *Move_6OpenBeta = nullptr, *Move_6HoboDay = nullptr;
    platform::Panel *Move_7ClosedBeta = nullptr, *Move_7OpenBeta = nullptr, *Move_7HoboDay = nullptr;
    platform::Panel *Move_8ClosedBeta = nullptr, *Move_8OpenBeta = nullptr, *Move_8HoboDay = nullptr;
    platform::Panel *Move_9ClosedBeta = nullptr, *Move_9OpenBeta = nullptr, *Move_9HoboDay = nullptr;
    platform::Panel *Move_10ClosedBeta = nullptr, *Move_10OpenBeta = nullptr, *Move_10HoboDay = nullptr;
    platform::Panel *Move_11ClosedBeta = nullptr, *Move_11OpenBeta = nullptr, *Move_11HoboDay = nullptr;
    platform::Panel *Move_12ClosedBeta = nullptr, *Move_12OpenBeta = nullptr, *Move_12HoboDay = nullptr;

    static void describe(platform::Describer<Inventorymanage>& d);
    void update() override;

    void Kaufen(const std::string& Name);
    void Kaufen2(const std::string& Name2);
    void Kaufen3(const std::string& Name3);
    void move(const std::string& nameformove);
    void Aktivieren(const std::string& nameforAktivieren);

private:
    void giveFirstTimeHint(const std::string& name);
    bool slotOneTaken() const;
    bool anyItemShown(int slot) const;
    void place(const std::string& name, int slot);
};
