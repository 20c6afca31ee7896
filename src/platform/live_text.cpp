/*
 * Writes the label's text again only when the label, a number or the current language index
 * differs from what was remembered at the last write.
 */
#include "platform/live_text.h"

#include "platform/localized_text.h"

namespace platform {

void LiveText::show(Label* label, std::int64_t first, std::int64_t second, std::int64_t third) {
    if (!label) return;
    const std::array<std::int64_t, 3> numbers{first, second, third};
    const int language = languageTables().currentIndex();
    if (label == label_ && numbers == shown_ && language == language_) return;
    label->setText(localizedText(key_, {numbers[0], numbers[1], numbers[2]}));
    label_ = label;
    shown_ = numbers;
    language_ = language;
}

}  // namespace platform
