// Any bytes as the JSON text of a save file: every type reads without crashing, and a
// text or an integer that reads back is written so that it reads back the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "persistence/json_reader.h"
#include "persistence/json_writer.h"

namespace {

template <class T>
void expectSameAfterRewriting(std::string_view json) {
    const auto read = persistence::readJsonAs<T>(json);
    if (read.outcome != persistence::JsonRead<T>::Outcome::value) return;
    const auto again = persistence::readJsonAs<T>(persistence::jsonOf(read.value));
    if (again.outcome != persistence::JsonRead<T>::Outcome::value || again.value != read.value) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    expectSameAfterRewriting<bool>(json);
    expectSameAfterRewriting<std::int32_t>(json);
    expectSameAfterRewriting<std::int64_t>(json);
    expectSameAfterRewriting<std::optional<std::string>>(json);
    const auto asFloat = persistence::readJsonAs<float>(json);
    (void)persistence::floatText(asFloat.value);
    return 0;
}
