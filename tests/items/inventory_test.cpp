// The inventory on the shipped scene: adding into slots 1 to 3, the first-time
// hint, the per-frame display, move markers and placing by slot-qualified name.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "items/Inventorymanage.h"
#include "items_fixture.h"

namespace {

// A kind by its names; the slot naming rule is kept here on its own so that the
// game's names are checked, not restated.
struct Kind {
    std::string prefix;  // flags and item objects
    std::string marker;  // move markers end in this
    std::string moved;   // move and Aktivieren
    std::string added;   // Kaufen
};
const Kind kClosedBeta{"ClosedBeta", "ClosedBeta", "ClosedBeta", "ClosedBeta"};
const Kind kOpenBeta{"OpenBeta", "OpenBeta", "OpenBeta", "OpenBeta"};
const Kind kHoboday{"Hoboday", "HoboDay", "Hoboday", "HoboDay"};
// The order counts: it sorts kinds within a slot in the lists below, and the move button names in
// the marker test are matched to it by index.
const Kind* const kKinds[] = {&kClosedBeta, &kOpenBeta, &kHoboday};

// Slot 1 carries no number in the game's field names, while slot 12 gives "_12".
std::string slotSuffix(int slot) { return slot == 1 ? "" : "_" + std::to_string(slot); }

// Reaches the 36 flags, items and markers by building their names and looking them up in the
// component's type information, so a test can loop over kinds and slots.
class Inventory : public items_testing::ItemsScene {
protected:
    Inventorymanage& inventory() { return the<Inventorymanage>(); }

    // Returns the game's own flag by reference, so tests write it as well as read it. An unknown
    // name throws, and std::get throws if the value is not a bool, so a renamed or retyped flag
    // fails the test.
    bool& flag(const Kind& kind, int slot) {
        const std::string name = kind.prefix + slotSuffix(slot) + "bool";
        const platform::ValueInfo* value = inventory().type().value(name);
        if (!value) throw std::runtime_error("no value " + name);
        return *std::get<bool*>(value->ref);
    }
    platform::SceneObject& item(const Kind& kind, int slot) { return fieldObject(kind.prefix + slotSuffix(slot)); }
    platform::SceneObject& marker(const Kind& kind, int slot) { return fieldObject("Move" + slotSuffix(slot) + kind.marker); }

    // The set slot flags, as "ClosedBeta2", in slot order.
    std::vector<std::string> filledSlots() {
        std::vector<std::string> filled;
        // Slots outside, kinds inside: the result is ordered by slot number, and two kinds in one
        // slot both appear. The number is always written, so slot 1 gives "ClosedBeta1" although
        // its flag has no suffix.
        for (int slot = 1; slot <= 12; ++slot)
            for (const Kind* kind : kKinds)
                if (flag(*kind, slot)) filled.push_back(kind->moved + std::to_string(slot));
        return filled;
    }
    // Same order and labels as filledSlots(), but read from the marker objects, so the two lists
    // can be compared with the same kind of expected value.
    std::vector<std::string> shownMarkers() {
        std::vector<std::string> shown;
        for (int slot = 1; slot <= 12; ++slot)
            for (const Kind* kind : kKinds)
                if (marker(*kind, slot).shown()) shown.push_back(kind->moved + std::to_string(slot));
        return shown;
    }
    void forEachSlot(const std::function<void(const Kind&, int)>& visit) {
        for (const Kind* kind : kKinds)
            for (int slot = 1; slot <= 12; ++slot) visit(*kind, slot);
    }
    // Clears objects and markers along with the flags, because without a frame in between the
    // items would not yet have followed their flags.
    void empty() {
        forEachSlot([&](const Kind& kind, int slot) {
            flag(kind, slot) = false;
            item(kind, slot).hide();
            marker(kind, slot).hide();
        });
    }

private:
    // Throws separately for a field that does not exist and for one the scene left unset, so the
    // failure message tells which it was.
    platform::SceneObject& fieldObject(const std::string& name) {
        const platform::FieldInfo* field = inventory().type().field(name);
        if (!field) throw std::runtime_error("no field " + name);
        platform::SceneObject* found = field->getObject(inventory());
        if (!found) throw std::runtime_error("field " + name + " is not set");
        return *found;
    }
};

using Slots = std::vector<std::string>;

// ---- Adding ----

class InventoryAdd;

// One row: a preparation run on the fresh scene, the name passed to Kaufen, and the flags expected
// afterwards. The class is declared ahead because the preparation takes it by reference.
struct AddCase {
    const char* label;
    std::function<void(InventoryAdd&)> before;
    std::string name;
    Slots filledAfter;
    const Kind* addedKind;  // null when nothing is added
    // Read only when addedKind is set; rows that add nothing put 0 here.
    int addedSlot;
};

// GoogleTest finds this by its name and prints the label in failure messages instead of the raw
// bytes of the row.
void PrintTo(const AddCase& c, std::ostream* out) { *out << c.label; }

// The rows' lambdas stand outside the class and cannot reach protected members, so the helpers
// they use are made public here.
class InventoryAdd : public Inventory, public ::testing::WithParamInterface<AddCase> {
public:
    // Lets the cases reach the fixture's helpers.
    using Inventory::flag;
    using Inventory::frames;
    using Inventory::item;
};

TEST_P(InventoryAdd, FirstFreeSlotOfOneToThree) {
    const AddCase& c = GetParam();
    // No frame runs between the preparation and Kaufen unless the row asks for one. That is how a
    // row can have a flag set while its object is hidden, or the reverse.
    c.before(*this);
    inventory().Kaufen(c.name);
    EXPECT_EQ(filledSlots(), c.filledAfter);
    if (c.addedKind) {
        // The object is shown by Kaufen itself, before any frame.
        EXPECT_TRUE(item(*c.addedKind, c.addedSlot).shown());
    }
}

// The last argument turns each label into the test's name, so labels must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, InventoryAdd,
    ::testing::Values(
        AddCase{"EmptyInventory", [](InventoryAdd&) {}, "ClosedBeta", {"ClosedBeta1"}, &kClosedBeta, 1},
        AddCase{"HoboDaySpellingAddsHoboday", [](InventoryAdd&) {}, "HoboDay", {"Hoboday1"}, &kHoboday, 1},
        // Slot 1 is judged by the ClosedBeta flag and the other two kinds' objects.
        AddCase{"SlotOneClosedBetaFlagWithHiddenObject",
                [](InventoryAdd& scene) { scene.flag(kClosedBeta, 1) = true; }, "OpenBeta", {"ClosedBeta1", "OpenBeta2"}, &kOpenBeta, 2},
        AddCase{"SlotOneOpenBetaObjectShownWithoutFlag",
                [](InventoryAdd& scene) { scene.item(kOpenBeta, 1).show(); }, "ClosedBeta", {"ClosedBeta2"}, &kClosedBeta, 2},
        AddCase{"SlotOneHobodayObjectShownWithoutFlag",
                [](InventoryAdd& scene) { scene.item(kHoboday, 1).show(); }, "OpenBeta", {"OpenBeta2"}, &kOpenBeta, 2},
        AddCase{"SlotOneClosedBetaObjectAloneDoesNotCount",
                [](InventoryAdd& scene) { scene.item(kClosedBeta, 1).show(); }, "OpenBeta", {"OpenBeta1"}, &kOpenBeta, 1},
        AddCase{"SlotOneOpenBetaFlagAloneDoesNotCount",
                [](InventoryAdd& scene) { scene.flag(kOpenBeta, 1) = true; }, "ClosedBeta", {"ClosedBeta1", "OpenBeta1"}, &kClosedBeta, 1},
        // Slots 2 and 3 are judged by their three objects alone.
        AddCase{"SlotTwoFlagAloneDoesNotCount",
                [](InventoryAdd& scene) {
                    // Slot 1 counts as taken through its ClosedBeta flag. In slot 2 the OpenBeta
                    // flag is set but its object is still hidden, so the slot counts as free and
                    // ends up holding two kinds.
                    scene.flag(kClosedBeta, 1) = true;
                    scene.flag(kOpenBeta, 2) = true;
                },
                "HoboDay", {"ClosedBeta1", "OpenBeta2", "Hoboday2"}, &kHoboday, 2},
        AddCase{"SlotTwoObjectShownWithoutFlag",
                [](InventoryAdd& scene) {
                    // Slot 2 is passed over for its shown object, so the item lands in slot 3. The
                    // expected list comes from the flags and therefore leaves slot 2 out.
                    scene.flag(kClosedBeta, 1) = true;
                    scene.item(kClosedBeta, 2).show();
                },
                "HoboDay", {"ClosedBeta1", "Hoboday3"}, &kHoboday, 3},
        AddCase{"SlotOneFreeBehindTakenTwoAndThree",
                [](InventoryAdd& scene) {
                    scene.flag(kOpenBeta, 2) = true;
                    scene.flag(kHoboday, 3) = true;
                    // The frame shows the objects of slots 2 and 3, which makes them count as
                    // taken; the item still goes to slot 1, the first free one.
                    scene.frames(1);
                },
                "ClosedBeta", {"ClosedBeta1", "OpenBeta2", "Hoboday3"}, &kClosedBeta, 1},
        AddCase{"SlotsOneToThreeTakenAddsNothing",
                [](InventoryAdd& scene) {
                    scene.flag(kClosedBeta, 1) = true;
                    scene.flag(kOpenBeta, 2) = true;
                    scene.flag(kHoboday, 3) = true;
                    // Needed for this case: without the frame the objects in slots 2 and 3 would
                    // be hidden, slot 2 would count as free, and the item would be added there.
                    scene.frames(1);
                },
                "OpenBeta", {"ClosedBeta1", "OpenBeta2", "Hoboday3"}, nullptr, 0},
        AddCase{"LowerCaseDHobodayAddsNothing", [](InventoryAdd&) {}, "Hoboday", {}, nullptr, 0},
        AddCase{"OtherCaseAddsNothing", [](InventoryAdd&) {}, "closedbeta", {}, nullptr, 0},
        AddCase{"TrailingBlankAddsNothing", [](InventoryAdd&) {}, "OpenBeta ", {}, nullptr, 0},
        AddCase{"EmptyNameAddsNothing", [](InventoryAdd&) {}, "", {}, nullptr, 0}),
    [](const ::testing::TestParamInfo<AddCase>& row) { return std::string(row.param.label); });

TEST_F(Inventory, AFourthItemIsNotAddedAndLaterSlotsNeverFillByAdding) {
    // Four calls in a row without a frame: each added item has to take its slot at once, or the
    // next would land in the same one. The fourth finds slots 1 to 3 taken and is dropped.
    for (int i = 0; i < 4; ++i) inventory().Kaufen("ClosedBeta");
    EXPECT_EQ(filledSlots(), (Slots{"ClosedBeta1", "ClosedBeta2", "ClosedBeta3"}));
    for (int slot = 1; slot <= 3; ++slot) EXPECT_TRUE(item(kClosedBeta, slot).shown()) << slot;
    frames(1);
    EXPECT_EQ(filledSlots(), (Slots{"ClosedBeta1", "ClosedBeta2", "ClosedBeta3"}));
}

TEST_F(Inventory, TheFirstTimeHintIsGivenOnceAlsoForAnUnknownName) {
    ASSERT_FALSE(object("Canvas/Inventar").shown());
    // The hint does not depend on the name being known. This first call logs it and is the one
    // remembered; the second call adds its item but changes neither the log nor the remembered
    // name.
    inventory().Kaufen("Unbekannt");
    inventory().Kaufen("ClosedBeta");
    EXPECT_EQ(loggedCount(platform::LogLevel::info, "Ersterhinweis"), 1);
    EXPECT_TRUE(Inventorymanage::Warten);
    EXPECT_TRUE(Inventorymanage::Hilfsbool);
    EXPECT_EQ(Inventorymanage::Namemerken, "Unbekannt");
    EXPECT_EQ(filledSlots(), Slots{"ClosedBeta1"});
}

// An open inventory does not use the hint up: nothing is remembered while it is shown, and the
// first adding after it is hidden still triggers it.
TEST_F(Inventory, NoHintWhileTheInventoryIsShown) {
    openScreen("Canvas/Inventar");
    inventory().Kaufen("OpenBeta");
    EXPECT_FALSE(logged(platform::LogLevel::info, "Ersterhinweis"));
    EXPECT_FALSE(Inventorymanage::Hilfsbool);
    EXPECT_FALSE(Inventorymanage::Namemerken.has_value());
    object("Canvas/Inventar").hide();
    inventory().Kaufen("OpenBeta");
    EXPECT_EQ(Inventorymanage::Namemerken, "OpenBeta");
}

TEST_F(Inventory, TheEventScreenButtonsAddEachKind) {
    openScreen("Canvas/Event");
    press("Canvas/Event/KaufenClosedBeta");
    press("Canvas/Event/KaufenOpenBeta");
    press("Canvas/Event/KaufenHoboDay");
    // The kinds fill slots 1, 2 and 3 in the order of the presses.
    EXPECT_EQ(filledSlots(), (Slots{"ClosedBeta1", "OpenBeta2", "Hoboday3"}));
}

// ---- Display ----

TEST_F(Inventory, ItemObjectsFollowTheFlagsEveryFrameAndMarkersAreLeftAlone) {
    flag(kHoboday, 7) = true;  // as a loaded save leaves it
    // Shown without a flag, so the frame has to hide it, while the marker shown below it must
    // survive the same frame.
    item(kOpenBeta, 2).show();
    marker(kClosedBeta, 4).show();
    frames(1);
    forEachSlot([&](const Kind& kind, int slot) {
        // Comparing addresses works because forEachSlot passes on the three constants themselves,
        // not copies. Exactly one of the 36 items may be shown.
        EXPECT_EQ(item(kind, slot).shown(), &kind == &kHoboday && slot == 7) << kind.prefix << slot;
    });
    EXPECT_EQ(shownMarkers(), Slots{"ClosedBeta4"});
    flag(kHoboday, 7) = false;
    frames(1);
    EXPECT_FALSE(item(kHoboday, 7).shown());
}

// ---- Moving ----

TEST_F(Inventory, MoveMarksEveryEmptySlotAndHidesNothing) {
    flag(kClosedBeta, 1) = true;
    flag(kOpenBeta, 5) = true;
    // Slot 1 is taken, so move would not show this marker; that it is still shown afterwards
    // proves that move hides nothing either.
    marker(kHoboday, 1).show();  // left from the scene on a taken slot
    // No frame has run since the flags were set, so the taken slots 1 and 5 are recognised by
    // their flags. Ten empty slots remain to be marked.
    inventory().move("ClosedBeta");
    Slots expected{"Hoboday1"};
    for (int slot : {2, 3, 4, 6, 7, 8, 9, 10, 11, 12}) expected.push_back("ClosedBeta" + std::to_string(slot));
    // Both lists are sorted as text, which puts "ClosedBeta10" before "ClosedBeta2" in each;
    // shownMarkers() itself goes by slot number.
    std::sort(expected.begin(), expected.end());
    Slots shown = shownMarkers();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, expected);

    // A second kind is added to the markers already shown, so each empty slot now offers both
    // kinds.
    inventory().move("Hoboday");
    for (int slot : {2, 3, 4, 6, 7, 8, 9, 10, 11, 12}) {
        EXPECT_TRUE(marker(kClosedBeta, slot).shown()) << slot;
        EXPECT_TRUE(marker(kHoboday, slot).shown()) << slot;
    }
    EXPECT_FALSE(marker(kClosedBeta, 5).shown());
    EXPECT_FALSE(marker(kHoboday, 5).shown());
}

TEST_F(Inventory, MoveWithAnyOtherNameOrAFullInventoryShowsNothing) {
    // "HoboDay" is the spelling for adding; move wants "Hoboday". A name with a slot number is not
    // accepted here either.
    for (const char* name : {"HoboDay", "closedbeta", "OpenBeta ", "", "ClosedBeta1"}) {
        inventory().move(name);
        EXPECT_TRUE(shownMarkers().empty()) << '"' << name << '"';
    }
    // Fills all twelve slots with mixed kinds: slot 1 gets OpenBeta, slot 2 Hoboday, slot 3
    // ClosedBeta, and so on. A slot taken by one kind is closed to the markers of all three.
    for (int slot = 1; slot <= 12; ++slot) flag(*kKinds[slot % 3], slot) = true;
    for (const Kind* kind : kKinds) inventory().move(kind->moved);
    EXPECT_TRUE(shownMarkers().empty());
}

TEST_F(Inventory, TheMoveButtonsMarkTheirKind) {
    openScreen("Canvas/Inventar");
    press("Canvas/Inventar/VerschiebenHoboday");
    EXPECT_TRUE(marker(kHoboday, 12).active());
    // Pressing one marker places the item and hides the markers of all slots.
    press("Canvas/Inventar/Slot12/Move_12HoboDay");
    EXPECT_EQ(filledSlots(), Slots{"Hoboday12"});
    EXPECT_TRUE(shownMarkers().empty());
}

// Each of the 36 shipped markers is bound by hand; a wrong argument would put the item elsewhere.
TEST_F(Inventory, EveryShippedMarkerPlacesItsKindInItsOwnSlot) {
    openScreen("Canvas/Inventar");
    // Must stay in the order of kKinds, since the loop uses one index for both.
    const std::string verschieben[] = {"VerschiebenClosedBeta", "VerschiebenOpenBeta", "VerschiebenHoboday"};
    for (int k = 0; k < 3; ++k)
        for (int slot = 1; slot <= 12; ++slot) {
            const Kind& kind = *kKinds[k];
            // Starts each of the 36 rounds from nothing, so the item placed in the round before
            // cannot hide a wrongly bound marker.
            empty();
            press("Canvas/Inventar/" + verschieben[k]);
            press("Canvas/Inventar/Slot" + std::to_string(slot) + "/Move" + slotSuffix(slot) + kind.marker);
            EXPECT_EQ(filledSlots(), Slots{kind.moved + std::to_string(slot)});
            EXPECT_TRUE(shownMarkers().empty()) << kind.moved << slot;
        }
}

// ---- Placing ----

TEST_F(Inventory, AktivierenPlacesTheKindInTheNamedSlotAloneForAll36Names) {
    for (const Kind* kind : kKinds)
        for (int target = 1; target <= 12; ++target) {
            empty();
            const Kind& other = kind == &kClosedBeta ? kOpenBeta : kClosedBeta;
            // The kind sits in two other slots; another kind sits in the target slot.
            const int first = target == 1 ? 2 : 1, second = target == 12 ? 11 : 12;
            flag(*kind, first) = flag(*kind, second) = true;
            flag(other, target) = true;
            // Lets the objects follow the three flags, so the checks below see the old items
            // really being hidden.
            frames(1);
            // Shows markers of all three kinds, so the last check covers those of kinds that were
            // not placed.
            for (const Kind* k : kKinds) inventory().move(k->moved);
            const std::string name = kind->moved + std::to_string(target);

            inventory().Aktivieren(name);

            for (int slot = 1; slot <= 12; ++slot) {
                // Two copies go in and one comes out: placing a kind clears it from the other
                // slots. Flags and objects are checked without another frame, so both must change
                // within the call.
                EXPECT_EQ(flag(*kind, slot), slot == target) << name << " slot " << slot;
                EXPECT_EQ(item(*kind, slot).shown(), slot == target) << name << " slot " << slot;
            }
            // The target slot was already taken by another kind, which keeps its flag; one slot
            // can hold both.
            EXPECT_TRUE(flag(other, target)) << name << " touched another kind";
            EXPECT_TRUE(shownMarkers().empty()) << name;
        }
}

TEST_F(Inventory, AktivierenIgnoresEveryOtherTextAndLeavesTheMarkersShown) {
    flag(kClosedBeta, 1) = true;
    frames(1);
    inventory().move("ClosedBeta");
    inventory().move("Hoboday");
    const Slots markers = shownMarkers();
    // Slot 1 is taken, which leaves 11 empty slots marked for each of two kinds.
    ASSERT_EQ(markers.size(), 22u);
    // The number must be 1 to 12 written plainly: 0 and 13 are out of range, and "05", "+5" and "
    // 5" are other spellings of a valid slot. 4294967301 is 2 to the 32nd plus 5, which would turn
    // into slot 5 if it were cut down to 32 bits.
    for (const char* name : {"HoboDay5", "ClosedBeta0", "ClosedBeta13", "ClosedBeta05", "OpenBeta", "closedbeta5",
                             "ClosedBeta 5", " ClosedBeta5", "ClosedBeta5 ", "ClosedBeta+5", "Hoboday1x", "Hoboday-1",
                             "ClosedBeta4294967301", ""}) {
        inventory().Aktivieren(name);
        EXPECT_EQ(filledSlots(), Slots{"ClosedBeta1"}) << '"' << name << '"';
        // Ignored text must not end the move: the same markers stay shown, so a valid one can
        // still be chosen.
        EXPECT_EQ(shownMarkers(), markers) << '"' << name << '"';
    }
    EXPECT_TRUE(item(kClosedBeta, 1).shown());
}

}  // namespace
