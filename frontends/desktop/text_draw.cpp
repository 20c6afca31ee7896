/*
 * Draws text into a box: broken into lines, aligned both ways, shrunk when it does not fit and
 * clipped at the edges. forEachLine does the line breaking for measuring as well as for drawing,
 * so the fitted size, the line count behind the vertical alignment and the lines drawn all agree.
 */
#include "text_draw.h"

#include <algorithm>
#include <cfloat>

namespace desktop {

namespace {
// Calls line(begin, end) for each line the text takes in width; returns the count.
template <class F>
int forEachLine(ImFont* font, float size, float width, bool wrap, const char* text, const char* end, F&& line) {
    // The wrap function wants a factor of the font's own size: a font of size 16 drawn at 24 gives
    // 1.5.
    const float scale = size / font->FontSize;
    int count = 0;
    const char* s = text;
    while (s < end) {
        const char* lineEnd = s;
        while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
        const char* part = s;
        // The body runs at least once, so an empty line still takes its height: "a\n\nb" counts
        // three lines, while "a\n" counts one.
        do {
            const char* cut = lineEnd;
            if (wrap && width > 0) {
                cut = font->CalcWordWrapPositionA(scale, part, lineEnd, width);
                if (cut == part && part < lineEnd) {
                    // One word wider than the box: at least one character per line.
                    ++cut;
                    while (cut < lineEnd && (static_cast<unsigned char>(*cut) & 0xC0) == 0x80) ++cut;
                }
            }
            const char* shownEnd = cut;
            while (shownEnd > part && shownEnd[-1] == ' ') --shownEnd;
            line(part, shownEnd);
            ++count;
            // Blanks at a wrap are dropped, so the next line starts with its word; blanks at the
            // start of a paragraph stay.
            part = cut;
            while (part < lineEnd && *part == ' ') ++part;
        } while (part < lineEnd);
        s = lineEnd < end ? lineEnd + 1 : end;
    }
    return count;
}

float alignedStart(float from, float to, float extent, Align align) {
    switch (align) {
        case Align::start: return from;
        // An extent wider than the range overhangs both sides equally: 120 in 0 to 100 starts at
        // -10.
        case Align::center: return from + (to - from - extent) / 2;
        case Align::end: return to - extent;
    }
    return from;
}

// The widest run of characters between blanks and line breaks.
float widestWord(ImFont* font, float size, const char* s, const char* end) {
    float widest = 0;
    while (s < end) {
        while (s < end && (*s == ' ' || *s == '\n')) ++s;
        const char* word = s;
        while (s < end && *s != ' ' && *s != '\n') ++s;
        if (s > word) widest = std::max(widest, font->CalcTextSizeA(size, FLT_MAX, 0.0f, word, s).x);
    }
    return widest;
}

// Text that does not fit its box is made smaller, down to half its size,
// rather than broken inside words or cut off below.
float fittedSize(ImFont* font, float size, const TextBox& box, const char* begin, const char* end) {
    const float width = box.max.x - box.min.x, height = box.max.y - box.min.y;
    if (width <= 0 || height <= 0) return size;
    const float smallest = size * 0.5f;
    if (box.wrap) {
        const float widest = widestWord(font, size, begin, end);
        // Width grows in proportion to size: at size 20, a word 120 wide in a box of 100 gives
        // about 16.7, and one 300 wide stops at the floor of 10.
        if (widest > width) size = std::max(smallest, size * width / widest);
    } else {
        const float line = font->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, end).x;
        if (line > width) size = std::max(smallest, size * width / line);
    }
    // Lines are counted again after each cut of a tenth, because smaller text may wrap into fewer.
    // Four cuts leave at least about 0.66 of the size the width check gave; what is still too tall
    // is clipped.
    for (int step = 0; step < 4 && size > smallest; ++step) {
        const int lines = forEachLine(font, size, width, box.wrap, begin, end, [](const char*, const char*) {});
        if (static_cast<float>(lines) * size <= height) break;
        size = std::max(smallest, size * 0.9f);
    }
    return size;
}
}  // namespace

void drawText(ImDrawList& list, ImFont* font, float size, const TextBox& box, std::string_view text, ImU32 colour) {
    if (text.empty() || !font || size <= 0) return;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const float width = box.max.x - box.min.x;
    size = fittedSize(font, size, box, begin, end);
    const int lines = forEachLine(font, size, width, box.wrap, begin, end, [](const char*, const char*) {});
    float y = alignedStart(box.min.y, box.max.y, static_cast<float>(lines) * size, box.valign);
    const ImVec4 clip(box.min.x, box.min.y, box.max.x, box.max.y);
    forEachLine(font, size, width, box.wrap, begin, end, [&](const char* s, const char* e) {
        const float lineWidth = font->CalcTextSizeA(size, FLT_MAX, 0.0f, s, e).x;
        const float x = alignedStart(box.min.x, box.max.x, lineWidth, box.align);
        list.AddText(font, size, ImVec2(x, y), colour, s, e, 0.0f, &clip);
        // Lines are exactly size apart, matching the total height used for the vertical alignment.
        y += size;
    });
}

}  // namespace desktop
