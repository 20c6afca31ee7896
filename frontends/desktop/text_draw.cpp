#include "text_draw.h"

#include <cfloat>

namespace desktop {

namespace {
// Calls line(begin, end) for each line the text takes in width; returns the count.
template <class F>
int forEachLine(ImFont* font, float size, float width, bool wrap, const char* text, const char* end, F&& line) {
    const float scale = size / font->FontSize;
    int count = 0;
    const char* s = text;
    while (s < end) {
        const char* lineEnd = s;
        while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
        const char* part = s;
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
        case Align::center: return from + (to - from - extent) / 2;
        case Align::end: return to - extent;
    }
    return from;
}
}  // namespace

void drawText(ImDrawList& list, ImFont* font, float size, const TextBox& box, std::string_view text, ImU32 colour) {
    if (text.empty() || !font || size <= 0) return;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const float width = box.max.x - box.min.x;
    const int lines = forEachLine(font, size, width, box.wrap, begin, end, [](const char*, const char*) {});
    float y = alignedStart(box.min.y, box.max.y, static_cast<float>(lines) * size, box.valign);
    const ImVec4 clip(box.min.x, box.min.y, box.max.x, box.max.y);
    forEachLine(font, size, width, box.wrap, begin, end, [&](const char* s, const char* e) {
        const float lineWidth = font->CalcTextSizeA(size, FLT_MAX, 0.0f, s, e).x;
        const float x = alignedStart(box.min.x, box.max.x, lineWidth, box.align);
        list.AddText(font, size, ImVec2(x, y), colour, s, e, 0.0f, &clip);
        y += size;
    });
}

}  // namespace desktop
