#pragma once
// Tells when a condition turns true during play, for news worth a toast (a
// job opened, a map part reached). The first look only notes the condition,
// so what a loaded save already holds is not news.
namespace platform {

class Rising {
public:
    // True when cond is true now and was false at the last look.
    bool operator()(bool cond) {
        const bool rose = looked_ && !last_ && cond;
        looked_ = true;
        last_ = cond;
        return rose;
    }

private:
    bool looked_ = false;
    bool last_ = false;
};

}  // namespace platform
