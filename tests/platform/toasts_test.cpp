// The notice channel: toasts in posting order, each printed once, and gains
// that float up from the button whose press posted them.
#include "platform/toasts.h"

#include <gtest/gtest.h>

#include "platform/localization.h"
#include "platform/localized_text.h"
#include "platform/main_thread.h"

namespace {

// Ids count up from 1, so 0 means that nothing was posted yet, and asking for toasts after 0 gives
// all that are kept.
TEST(Toasts, EachToastIsPrintedOnceInPostingOrder) {
    platform::Toasts channel;
    EXPECT_EQ(channel.lastToastId(), 0u);
    // Moves the shared main thread's time to 5, which is the time the posts below are stamped
    // with.
    platform::mainThread().runDue(platform::Duration{5});
    channel.post(platform::ToastKind::unlock, "toast.job_open", {platform::TextArg::key("jobs.zeitung")});
    channel.post(platform::ToastKind::refused, "toast.short", {std::int64_t{496}}, "icon_cash");
    EXPECT_EQ(channel.lastToastId(), 2u);
    const auto printed = channel.takeUnprinted();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].key, "toast.job_open");
    EXPECT_EQ(printed[0].postedAt, platform::Duration{5});
    EXPECT_EQ(printed[1].kind, platform::ToastKind::refused);
    EXPECT_EQ(printed[1].args, (platform::TextArgs{std::int64_t{496}}));
    EXPECT_EQ(printed[1].picture, "icon_cash");
    // Taking the unprinted toasts empties only the list for printing. Drawing goes by id, so after
    // id 1 the second toast is still found.
    EXPECT_TRUE(channel.takeUnprinted().empty());
    // The drawn ones stay until they are old news.
    EXPECT_EQ(channel.toastsAfter(1).size(), 1u);
    EXPECT_EQ(channel.toastsAfter(0).size(), 2u);
}

TEST(Toasts, OnlyTheRecentOnesAreKeptForDrawing) {
    platform::Toasts channel;
    for (int i = 0; i < 40; ++i) channel.post(platform::ToastKind::info, "t" + std::to_string(i));
    const auto drawn = channel.toastsAfter(0);
    // The two lists have separate limits: drawing keeps only the last kKept toasts, ending with
    // t39, while all 40 still wait to be printed.
    ASSERT_EQ(drawn.size(), platform::Toasts::kKept);
    EXPECT_EQ(drawn.back().key, "t39");
    EXPECT_EQ(channel.takeUnprinted().size(), 40u);
}

TEST(Toasts, AGainFloatsUpFromTheButtonBeingPressed) {
    platform::Toasts channel;
    struct Poster final : platform::Component {};
    platform::Button job("Job");
    job.layout = {16, 204, 508, 88};
    // A binding stands in for the job's operation.
    platform::ComponentType type;
    // The operation posts its gain while press() is running, which is how the channel can find the
    // button. The call passes no position.
    type.operations.push_back({"work", platform::ArgumentKind::none, [&channel](platform::Component&, const std::string&, std::int32_t) {
                                   channel.floatUp("float.money", "float.money", {std::int64_t{10}});
                               }});
    Poster poster;
    poster.attach(job, type, nullptr);
    platform::Binding work;
    work.component = &poster;
    // Operation and action keep their default values, which lead to the single operation added
    // above.
    job.addBinding(work);
    job.press();
    channel.floatUp("float.xp", "float.xp", {std::int64_t{2}});  // no press: from nowhere
    const auto floats = channel.floatsAfter(0);
    ASSERT_EQ(floats.size(), 2u);
    // The start area is the button's layout, y 204 and width 508. For the gain posted outside a
    // press the width is 0.
    EXPECT_EQ(floats[0].from.y, 204);
    EXPECT_EQ(floats[0].from.width, 508);
    EXPECT_EQ(floats[1].from.width, 0);
    EXPECT_EQ(job.pressCount(), 1u);
    // The button being pressed is forgotten once press() returns, so later gains are not tied to
    // it.
    EXPECT_EQ(platform::Button::beingPressed(), nullptr);
}

TEST(Toasts, TextsAreWrittenInTheLanguageInForceWhenShown) {
    // localizedText takes no table, so the test has to fill and switch the shared ones. Until a
    // language is applied the key itself comes back.
    platform::LanguageTables& tables = platform::languageTables();
    ASSERT_FALSE(tables.loadFolder(PFAND_TEST_ASSETS_DIR "/lang"));
    EXPECT_EQ(platform::localizedText("price", {std::int64_t{24'332}}), "price");  // no language applied yet
    std::vector<platform::SceneObject*> none;
    // No objects need new captions here, so the list is empty and only the language changes. Index
    // 0 is German, which groups thousands with a dot; index 2 is French, which uses a narrow
    // no-break space.
    tables.apply(none, 0);
    EXPECT_EQ(platform::localizedText("price", {std::int64_t{24'332}}), "24.332\u00a0€");
    tables.apply(none, 2);
    EXPECT_EQ(platform::localizedText("price", {std::int64_t{24'332}}), "24\u202f332\u00a0€");
}

}  // namespace
