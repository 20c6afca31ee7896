#include "items/Inventorymanage.h"

#include <charconv>
#include <optional>

#include "items/inventory_slots.h"
#include "platform/debug_log.h"
#include "platform/ui_handles.h"

using items::ItemKind;
using items::kSlots;
using items::slotRow;

namespace {

// The kind whose name, as the given operation spells it, is text.
std::optional<ItemKind> kindAdded(std::string_view text) {
    for (ItemKind kind : items::kKinds)
        if (items::namesOf(kind).added == text) return kind;
    return std::nullopt;
}

std::optional<ItemKind> kindMoved(std::string_view text) {
    for (ItemKind kind : items::kKinds)
        if (items::namesOf(kind).moved == text) return kind;
    return std::nullopt;
}

// "1" to "12" exactly: no sign, blank or leading zero.
std::optional<int> slotNumber(std::string_view text) {
    if (text.empty() || text.front() == '0') return std::nullopt;
    int slot = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), slot);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (slot < 1 || slot > items::kSlotCount) return std::nullopt;
    return slot;
}

bool slotEmpty(int slot) {
    for (ItemKind kind : items::kKinds)
        if (*slotRow(kind, slot).flag) return false;
    return true;
}

}  // namespace

void Inventorymanage::describe(platform::Describer<Inventorymanage>& d) {
    d.value("Warten", &Warten);
    d.value("Namemerken", &Namemerken);
    d.value("Hilfsbool", &Hilfsbool);
    for (const auto& row : kSlots) d.value(std::string(row.flagName), row.flag);
    d.field("Inventar", &Inventorymanage::Inventar);
    for (const auto& row : kSlots) d.field(std::string(row.objectName), row.object);
    // The markers are listed kind by kind: Hoboday, OpenBeta, then ClosedBeta.
    for (ItemKind kind : {ItemKind::Hoboday, ItemKind::OpenBeta, ItemKind::ClosedBeta})
        for (int slot = 1; slot <= items::kSlotCount; ++slot) {
            const auto& row = slotRow(kind, slot);
            d.field(std::string(row.markerName), row.marker);
        }
    d.operation("Kaufen", &Inventorymanage::Kaufen);
    d.operation("Kaufen2", &Inventorymanage::Kaufen2);
    d.operation("Kaufen3", &Inventorymanage::Kaufen3);
    d.operation("move", &Inventorymanage::move);
    d.operation("Aktivieren", &Inventorymanage::Aktivieren);
}

// The item objects follow the slot flags; the move markers are left alone.
void Inventorymanage::update() {
    for (ItemKind kind : items::kKinds)
        for (int slot = 1; slot <= items::kSlotCount; ++slot) {
            const auto& row = slotRow(kind, slot);
            if (platform::Panel* object = this->*row.object) object->setShown(*row.flag);
        }
}

void Inventorymanage::Kaufen(const std::string& Name) {
    giveFirstTimeHint(Name);
    if (slotOneTaken()) {
        Kaufen2(Name);
        return;
    }
    place(Name, 1);
}

void Inventorymanage::Kaufen2(const std::string& Name2) {
    if (anyItemShown(2)) {
        Kaufen3(Name2);
        return;
    }
    place(Name2, 2);
}

// Slots 1 to 3 all taken: the item is not added.
void Inventorymanage::Kaufen3(const std::string& Name3) {
    if (anyItemShown(3)) return;
    place(Name3, 3);
}

void Inventorymanage::move(const std::string& nameformove) {
    const auto kind = kindMoved(nameformove);
    if (!kind) return;
    for (int slot = 1; slot <= items::kSlotCount; ++slot)
        if (slotEmpty(slot)) platform::show(this->*slotRow(*kind, slot).marker);
}

// Puts the kind into the named slot alone and closes the move.
void Inventorymanage::Aktivieren(const std::string& nameforAktivieren) {
    const std::string_view text = nameforAktivieren;
    std::optional<ItemKind> kind;
    std::optional<int> target;
    for (ItemKind candidate : items::kKinds) {
        const std::string_view prefix = items::namesOf(candidate).moved;
        if (!text.starts_with(prefix)) continue;
        kind = candidate;
        target = slotNumber(text.substr(prefix.size()));
        break;
    }
    if (!kind || !target) return;
    for (int slot = 1; slot <= items::kSlotCount; ++slot) {
        const auto& row = slotRow(*kind, slot);
        *row.flag = slot == *target;
        if (platform::Panel* object = this->*row.object) object->setShown(slot == *target);
    }
    for (const auto& row : kSlots) platform::hide(this->*row.marker);
}

// The hint exists for additions made away from the inventory screen; it shows nothing.
void Inventorymanage::giveFirstTimeHint(const std::string& name) {
    if (Hilfsbool || platform::isShown(Inventar)) return;
    Warten = true;
    Namemerken = name;
    platform::log::info("Ersterhinweis");
    Hilfsbool = true;
}

// Slot 1 is judged by its ClosedBeta flag and the other two kinds' item objects.
bool Inventorymanage::slotOneTaken() const {
    return ClosedBetabool || platform::isShown(OpenBeta) || platform::isShown(Hoboday);
}

bool Inventorymanage::anyItemShown(int slot) const {
    for (ItemKind kind : items::kKinds)
        if (platform::isShown(this->*slotRow(kind, slot).object)) return true;
    return false;
}

void Inventorymanage::place(const std::string& name, int slot) {
    const auto kind = kindAdded(name);
    if (!kind) return;
    const auto& row = slotRow(*kind, slot);
    *row.flag = true;
    platform::show(this->*row.object);
}
