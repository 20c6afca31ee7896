#pragma once
// Where the online game services keep their secrets (the device's secret key,
// the session token, a recovery code not yet shown): small named texts, never
// in the clear. The game installs its store (the save files' encoded form, see
// persistence/secret_files.h); tests use the one in memory.
#include <map>
#include <optional>
#include <string>

namespace platform {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The secret, or nothing when none is kept (or it cannot be read).
    virtual std::optional<std::string> read(const std::string& name) = 0;
    // False (with the reason logged, never the secret) when it could not be kept.
    virtual bool write(const std::string& name, const std::string& secret) = 0;
    virtual void erase(const std::string& name) = 0;
};

// Kept in memory for the process only.
class MemorySecretStore final : public SecretStore {
public:
    std::optional<std::string> read(const std::string& name) override {
        auto it = secrets_.find(name);
        return it == secrets_.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    bool write(const std::string& name, const std::string& secret) override {
        secrets_[name] = secret;
        return true;
    }
    void erase(const std::string& name) override { secrets_.erase(name); }

private:
    std::map<std::string, std::string> secrets_;
};

}  // namespace platform
