#pragma once
// Text from save files and file names is shown in the player's terminal; control
// characters in it (an escape sequence in a saved text or a file name) must not
// reach the terminal as they are.
#include <string>
#include <string_view>

namespace savetool {

enum class TextKind {
    json,  // a JSON text: control characters become \u00XX, so it stays JSON of the same value
    name,  // a file name or message: control characters and bytes that are not UTF-8 become \xHH
};

// The text with every C0 and C1 control character and DEL escaped.
std::string terminalSafe(std::string_view text, TextKind kind);

}  // namespace savetool
