#pragma once
// The online game services' secrets (the device's secret key, the session
// token, a recovery code not yet shown) as files of the data folder's
// "game-services/" folder, in the save files' encoded form: enciphered with the
// save password, mode 0600, replaced atomically. A keyring of the system would
// protect them better where there is one, but neither the text runner nor the
// browser has one; the encoded form keeps them out of plain sight (a copied
// folder, a glance at the files) and the folder's rights keep other users out.
#include <filesystem>

#include "platform/game_services/secret_store.h"

namespace persistence {

class SecretFiles final : public platform::SecretStore {
public:
    explicit SecretFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

    std::optional<std::string> read(const std::string& name) override;
    bool write(const std::string& name, const std::string& secret) override;
    void erase(const std::string& name) override;

    // "device-key" is kept in "device-key.secret".
    std::filesystem::path fileOf(const std::string& name) const { return folder_ / (name + ".secret"); }

private:
    std::filesystem::path folder_;
};

}  // namespace persistence
