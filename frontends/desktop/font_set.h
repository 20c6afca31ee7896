#pragma once
// DejaVu Sans, regular and bold, at every size the theme uses, rasterised for
// the window's pixel scale and rebuilt when that scale changes. The glyph
// range covers every character of the language tables besides a fixed range
// for what players type and what the game writes (Latin-1, Latin Extended-A,
// general punctuation, the euro sign).
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <imgui.h>

#include "platform/localization.h"
#include "theme.h"

namespace desktop {

struct FontFiles {
    std::filesystem::path regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::filesystem::path bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    // The problem when a file is missing, naming it and the package to install.
    std::optional<std::string> check() const;
};

// Sorted, merged code point ranges as ImGui wants them: pairs, ended by 0.
std::vector<ImWchar> glyphRanges(const platform::LanguageTables& languages);

class FontSet {
public:
    FontSet(FontFiles files, std::vector<ImWchar> ranges, std::set<FontKey> keys)
        : files_(std::move(files)), ranges_(std::move(ranges)), keys_(std::move(keys)) {}

    // Rebuilds ImGui's font atlas for pixelScale when it changed; true when it
    // did (the caller then renews the font texture).
    bool buildFor(float pixelScale);
    // The font for key, or the nearest built one; valid until the next build.
    ImFont* font(FontKey key) const;
    float builtScale() const { return builtScale_; }

private:
    FontFiles files_;
    std::vector<ImWchar> ranges_;
    std::set<FontKey> keys_;
    std::map<FontKey, ImFont*> fonts_;
    float builtScale_ = 0;
};

}  // namespace desktop
