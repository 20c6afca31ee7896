#pragma once
// The inventory's one table: for each slot and kind, the slot flag, the item
// object and the move marker, with the names the game gives them. The
// operations, the per-frame display and the component's describe() all walk it.
#include <array>
#include <cstddef>
#include <string_view>

#include "items/Inventorymanage.h"

namespace items {

enum class ItemKind { ClosedBeta, OpenBeta, Hoboday };

inline constexpr std::array kKinds{ItemKind::ClosedBeta, ItemKind::OpenBeta, ItemKind::Hoboday};
inline constexpr int kSlotCount = 12;

// The adding operations spell the Hoboday kind "HoboDay", the moving ones "Hoboday".
struct KindNames {
    std::string_view added;
    std::string_view moved;
};

constexpr KindNames namesOf(ItemKind kind) {
    switch (kind) {
        case ItemKind::ClosedBeta: return {"ClosedBeta", "ClosedBeta"};
        case ItemKind::OpenBeta: return {"OpenBeta", "OpenBeta"};
        case ItemKind::Hoboday: return {"HoboDay", "Hoboday"};
    }
    return {};
}

struct SlotRow {
    ItemKind kind;
    int slot;
    bool* flag;
    std::string_view flagName;
    platform::Panel* Inventorymanage::*object;
    std::string_view objectName;
    platform::Panel* Inventorymanage::*marker;
    std::string_view markerName;
};

// Each name is written once; the macro spells it as member and as text.
#define PFAND_SLOT(kind, slot, flag, object, marker) \
    SlotRow{ItemKind::kind, slot, &Inventorymanage::flag, #flag, &Inventorymanage::object, #object, &Inventorymanage::marker, #marker}

// Slot 1's three kinds, then slot 2's, up to slot 12: the order of the saved flags.
inline constexpr std::array<SlotRow, 36> kSlots{{
    PFAND_SLOT(ClosedBeta, 1, ClosedBetabool, ClosedBeta, MoveClosedBeta),
    PFAND_SLOT(OpenBeta, 1, OpenBetabool, OpenBeta, MoveOpenBeta),
    PFAND_SLOT(Hoboday, 1, Hobodaybool, Hoboday, MoveHoboDay),
    PFAND_SLOT(ClosedBeta, 2, ClosedBeta_2bool, ClosedBeta_2, Move_2ClosedBeta),
    PFAND_SLOT(OpenBeta, 2, OpenBeta_2bool, OpenBeta_2, Move_2OpenBeta),
    PFAND_SLOT(Hoboday, 2, Hoboday_2bool, Hoboday_2, Move_2HoboDay),
    PFAND_SLOT(ClosedBeta, 3, ClosedBeta_3bool, ClosedBeta_3, Move_3ClosedBeta),
    PFAND_SLOT(OpenBeta, 3, OpenBeta_3bool, OpenBeta_3, Move_3OpenBeta),
    PFAND_SLOT(Hoboday, 3, Hoboday_3bool, Hoboday_3, Move_3HoboDay),
    PFAND_SLOT(ClosedBeta, 4, ClosedBeta_4bool, ClosedBeta_4, Move_4ClosedBeta),
    PFAND_SLOT(OpenBeta, 4, OpenBeta_4bool, OpenBeta_4, Move_4OpenBeta),
    PFAND_SLOT(Hoboday, 4, Hoboday_4bool, Hoboday_4, Move_4HoboDay),
    PFAND_SLOT(ClosedBeta, 5, ClosedBeta_5bool, ClosedBeta_5, Move_5ClosedBeta),
    PFAND_SLOT(OpenBeta, 5, OpenBeta_5bool, OpenBeta_5, Move_5OpenBeta),
    PFAND_SLOT(Hoboday, 5, Hoboday_5bool, Hoboday_5, Move_5HoboDay),
    PFAND_SLOT(ClosedBeta, 6, ClosedBeta_6bool, ClosedBeta_6, Move_6ClosedBeta),
    PFAND_SLOT(OpenBeta, 6, OpenBeta_6bool, OpenBeta_6, Move_6OpenBeta),
    PFAND_SLOT(Hoboday, 6, Hoboday_6bool, Hoboday_6, Move_6HoboDay),
    PFAND_SLOT(ClosedBeta, 7, ClosedBeta_7bool, ClosedBeta_7, Move_7ClosedBeta),
    PFAND_SLOT(OpenBeta, 7, OpenBeta_7bool, OpenBeta_7, Move_7OpenBeta),
    PFAND_SLOT(Hoboday, 7, Hoboday_7bool, Hoboday_7, Move_7HoboDay),
    PFAND_SLOT(ClosedBeta, 8, ClosedBeta_8bool, ClosedBeta_8, Move_8ClosedBeta),
    PFAND_SLOT(OpenBeta, 8, OpenBeta_8bool, OpenBeta_8, Move_8OpenBeta),
    PFAND_SLOT(Hoboday, 8, Hoboday_8bool, Hoboday_8, Move_8HoboDay),
    PFAND_SLOT(ClosedBeta, 9, ClosedBeta_9bool, ClosedBeta_9, Move_9ClosedBeta),
    PFAND_SLOT(OpenBeta, 9, OpenBeta_9bool, OpenBeta_9, Move_9OpenBeta),
    PFAND_SLOT(Hoboday, 9, Hoboday_9bool, Hoboday_9, Move_9HoboDay),
    PFAND_SLOT(ClosedBeta, 10, ClosedBeta_10bool, ClosedBeta_10, Move_10ClosedBeta),
    PFAND_SLOT(OpenBeta, 10, OpenBeta_10bool, OpenBeta_10, Move_10OpenBeta),
    PFAND_SLOT(Hoboday, 10, Hoboday_10bool, Hoboday_10, Move_10HoboDay),
    PFAND_SLOT(ClosedBeta, 11, ClosedBeta_11bool, ClosedBeta_11, Move_11ClosedBeta),
    PFAND_SLOT(OpenBeta, 11, OpenBeta_11bool, OpenBeta_11, Move_11OpenBeta),
    PFAND_SLOT(Hoboday, 11, Hoboday_11bool, Hoboday_11, Move_11HoboDay),
    PFAND_SLOT(ClosedBeta, 12, ClosedBeta_12bool, ClosedBeta_12, Move_12ClosedBeta),
    PFAND_SLOT(OpenBeta, 12, OpenBeta_12bool, OpenBeta_12, Move_12OpenBeta),
    PFAND_SLOT(Hoboday, 12, Hoboday_12bool, Hoboday_12, Move_12HoboDay),
}};

#undef PFAND_SLOT

constexpr const SlotRow& slotRow(ItemKind kind, int slot) {
    return kSlots[static_cast<std::size_t>((slot - 1) * 3 + static_cast<int>(kind))];
}

// slotRow relies on the table's order.
constexpr bool tableInOrder() {
    for (std::size_t i = 0; i < kSlots.size(); ++i)
        if (kSlots[i].slot != static_cast<int>(i / 3) + 1 || static_cast<std::size_t>(kSlots[i].kind) != i % 3) return false;
    return true;
}
static_assert(tableInOrder());

}  // namespace items
