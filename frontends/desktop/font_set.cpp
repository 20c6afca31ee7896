#include "font_set.h"

#include <algorithm>
#include <cmath>

namespace desktop {

std::optional<std::string> FontFiles::check() const {
    for (const auto& file : {regular, bold}) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error))
            return "cannot find the font " + file.string() + " (install the package fonts-dejavu-core)";
    }
    return std::nullopt;
}

namespace {
// Decodes UTF-8 loosely: the tables were read as valid JSON, so they are valid UTF-8.
void addCodePoints(const std::string& text, std::set<unsigned>& into) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        unsigned point = lead;
        std::size_t length = 1;
        if (lead >= 0xF0) point = lead & 0x07u, length = 4;
        else if (lead >= 0xE0) point = lead & 0x0Fu, length = 3;
        else if (lead >= 0xC0) point = lead & 0x1Fu, length = 2;
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        into.insert(point);
        i += length;
    }
}
}  // namespace

std::vector<ImWchar> glyphRanges(const platform::LanguageTables& languages) {
    std::set<unsigned> points;
    auto addRange = [&](unsigned first, unsigned last) {
        for (unsigned p = first; p <= last; ++p) points.insert(p);
    };
    addRange(0x20, 0x7E);    // ASCII
    addRange(0xA0, 0x17F);   // Latin-1 and Latin Extended-A: names players type
    addRange(0x2010, 0x205E);  // general punctuation: dashes, quotes, ellipsis
    points.insert(0x20AC);   // the euro sign of every money text
    points.insert(0xFFFD);   // shown for anything else
    for (std::size_t i = 0; i < languages.size(); ++i) {
        const auto* table = languages.table(static_cast<int>(i));
        addCodePoints(table->name, points);
        for (const auto& [key, text] : table->texts) addCodePoints(text, points);
    }
    std::vector<ImWchar> ranges;
    for (unsigned p : points) {
        // ImGui 1.86 is built with 16-bit characters; line breaks are not glyphs.
        if (p > 0xFFFF || p < 0x20) continue;
        const auto c = static_cast<ImWchar>(p);
        if (!ranges.empty() && ranges.back() + 1 == c) ranges.back() = c;
        else ranges.insert(ranges.end(), {c, c});
    }
    ranges.push_back(0);
    return ranges;
}

bool FontSet::buildFor(float pixelScale) {
    if (std::abs(pixelScale - builtScale_) < 0.01f) return false;
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    atlas.Clear();
    fonts_.clear();
    for (const FontKey& key : keys_) {
        ImFontConfig config;
        // Rasterised at the exact pixel size it is drawn at, so no oversampling:
        // it would double the atlas, which the software renderer keeps in memory.
        config.OversampleH = 1;
        config.OversampleV = 1;
        config.PixelSnapH = true;
        const auto& file = key.bold ? files_.bold : files_.regular;
        const float pixels = std::max(4.0f, std::round(static_cast<float>(key.size) * pixelScale));
        if (ImFont* font = atlas.AddFontFromFileTTF(file.c_str(), pixels, &config, ranges_.data())) fonts_[key] = font;
    }
    if (fonts_.empty()) atlas.AddFontDefault();
    atlas.Build();
    // The atlas holds every glyph now; the font files it read (one copy per
    // size) would only take memory. A new scale reads them again.
    atlas.ClearInputData();
    builtScale_ = pixelScale;
    return true;
}

ImFont* FontSet::font(FontKey key) const {
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    // A size the theme did not list: the nearest of the same weight.
    ImFont* best = nullptr;
    int bestDistance = 1 << 30;
    for (const auto& [built, font] : fonts_) {
        const int distance = std::abs(built.size - key.size) + (built.bold != key.bold ? 1000 : 0);
        if (distance < bestDistance) bestDistance = distance, best = font;
    }
    return best ? best : ImGui::GetIO().Fonts->Fonts[0];
}

}  // namespace desktop
