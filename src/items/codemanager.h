#pragma once
// Redeem codes typed into an entry field: three codes from the settings, each
// accepted once. A wrong or used code does nothing and shows nothing.
#include <string>

#include "platform/component_type.h"

class codemanager final : public platform::Component {
public:
    // Not saved: the first code works again in every run.
    static inline bool Quirlerstmal = true;
    static inline bool Greetingbagerstmal = true;
    static inline bool Murmelerstmal = true;

    platform::InputField* Codefeld = nullptr;
    // The entry field's text as the last frame copied it.
    platform::Text Code;

    static void describe(platform::Describer<codemanager>& d);
    void awake() override;
    void update() override;

    void klick();

private:
    bool matches(const std::string& code) const;

    // Read from the settings once; an empty code is never accepted.
    std::string quirl_;
    std::string greetingbag_;
    std::string murmel_;
    std::string achievement_;
};
