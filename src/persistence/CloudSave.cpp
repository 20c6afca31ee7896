/*
 * Sends autosaves to the cloud and settles which game goes on when another device has saved too.
 * The save worker calls sendToCloud, which writes the bundle on its own thread and delivers it for
 * storing; a static atomic flag, shared with the component, decides whether anything is sent. On
 * the component's side, check may lead to an offer, held in offered_ until the player continues
 * from it or keeps this game. Conflicts reported by the game services are decided by progress
 * instead, unless an offer is open.
 */
#include "persistence/CloudSave.h"

#include <atomic>

#include "persistence/save_progress.h"
#include "persistence/save_worker.h"
#include "platform/background_work.h"
#include "platform/debug_log.h"
#include "platform/localized_text.h"
#include "platform/toasts.h"
#include "platform/ui_handles.h"
#include "platform/wall_clock.h"

namespace {
// Set while a scene's cloud save wants the autosaves (read by the save worker).
std::atomic<bool>& uploading() {
    // Atomic because the save worker reads it while the component's methods change it.
    static std::atomic<bool> on{false};
    return on;
}

void fill(platform::Label* date, platform::Label* level, platform::Label* cash, std::int64_t savedAt, std::int32_t lvl,
          std::int64_t money) {
    const auto& format = platform::currentNumberFormat();
    // A savedAt of 0 or less counts as no date and leaves the label empty, while level and cash
    // are still written.
    if (date) date->setText(savedAt > 0 ? format.date(savedAt) : "");
    if (level) level->setText(format.integer(lvl));
    if (cash) cash->setText(format.money(money));
}
}  // namespace

namespace persistence {
void sendToCloud(const std::vector<SavedValue>& values, std::int64_t savedAt) {
    // Tested before the bundle is written, so that an unwanted autosave costs no work.
    if (!uploading()) return;
    // Background work until the game services have it: a script's frame ends only then.
    platform::BackgroundWork::Ticket work = platform::backgroundWork().begin();
    BundleText text = writeBundle(values, savedAt);
    if (!text.text) {
        platform::log::error("cloud save: no bundle of this autosave: " + text.problem);
        return;
    }
    work.deliver([bundle = std::move(*text.text)]() mutable {
        // Tested again at delivery: showOffer or the destructor may have cleared the flag since
        // the bundle was begun, and this save must then not go out.
        if (uploading()) platform::gameServices().storeCloudSave(std::move(bundle));
    });
}
}  // namespace persistence

void CloudSave::describe(platform::Describer<CloudSave>& d) {
    d.field("saver", &CloudSave::saver);
    d.field("offer", &CloudSave::offer);
    d.field("cloudDate", &CloudSave::cloudDate);
    d.field("cloudLevel", &CloudSave::cloudLevel);
    d.field("cloudCash", &CloudSave::cloudCash);
    d.field("hereDate", &CloudSave::hereDate);
    d.field("hereLevel", &CloudSave::hereLevel);
    d.field("hereCash", &CloudSave::hereCash);
    d.operation("check", &CloudSave::check);
    d.operation("continueFromCloud", &CloudSave::continueFromCloud);
    d.operation("keepThisGame", &CloudSave::keepThisGame);
}

CloudSave::~CloudSave() {
    // The flag is static and outlives the component, so it has to be cleared here or autosaves
    // would go on being sent without a scene that wants them.
    uploading() = false;
    platform::gameServices().setCloudSaveHandler(nullptr);
}

void CloudSave::start() {
    if (!platform::gameServices().account().online) return;
    platform::gameServices().setCloudSaveHandler(this);
    // Set before check, because an offer found by check clears the flag again; setting it
    // afterwards could undo that.
    uploading() = true;
    check();
}

void CloudSave::check() {
    if (!platform::gameServices().account().online) return;
    // The answer may come after this component is gone. The weak pointer expires together with
    // alive_, and the callback tests it before it touches any member.
    platform::gameServices().loadCloudSave([this, alive = std::weak_ptr<bool>(alive_)](platform::CloudOutcome outcome,
                                                                                       std::optional<platform::CloudSave> save) {
        if (alive.expired() || outcome != platform::CloudOutcome::found || !save || save->known) return;
        auto read = persistence::readBundle(save->bundle);
        if (!read.bundle) {
            platform::log::warning("cloud save: version " + std::to_string(save->version) + " cannot be used: " + read.problem);
            return;
        }
        platform::log::info("cloud save: another device saved version " + std::to_string(save->version) + "; asking whether to continue from it");
        // Stored before it is shown: the bundle has been moved out of read, and from here on
        // offered_ also makes cloudSaveConflict stand back.
        offered_ = Offered{std::move(*read.bundle), save->version};
        showOffer(offered_->bundle);
    });
}

void CloudSave::showOffer(const persistence::SaveBundle& bundle) {
    // No upload while the player decides: either answer writes or takes the cloud save.
    uploading() = false;
    fill(cloudDate, cloudLevel, cloudCash, bundle.savedAt, bundle.level(), bundle.cash());
    persistence::SaveBundle current;
    current.values = persistence::takeSnapshot();
    // This side mixes two moments: the date is that of the last save, while level and cash come
    // from the snapshot just taken.
    fill(hereDate, hereLevel, hereCash, savesystem::lastSavedUtc, current.level(), current.cash());
    platform::show(offer);
}

void CloudSave::continueFromCloud() {
    platform::hide(offer);
    if (!offered_) return;
    // Taken out and reset before the game is replaced, so the offer can be answered only once; a
    // second call finds offered_ empty and returns.
    Offered chosen = std::move(*offered_);
    offered_.reset();
    continueFrom(chosen.bundle, chosen.version);
}

void CloudSave::continueFrom(const persistence::SaveBundle& bundle, std::int64_t version) {
    if (!saver) return;
    const auto replaced = saver->replaceGame(bundle);
    if (!replaced.done) {
        platform::toast(platform::ToastKind::failure, "cloud.not_continued");
        // The running game stays, so its autosaves are wanted again after showOffer had stopped
        // them.
        uploading() = true;
        return;
    }
    // Adopted only once the replacement is done; after a failure the game services are not told
    // that this game descends from that version.
    platform::gameServices().adoptCloudSave(version);
    platform::toast(platform::ToastKind::success, "cloud.continued");
}

void CloudSave::keepThisGame() {
    platform::hide(offer);
    if (!offered_) return;
    // Copied out first, since the reset destroys the offer that holds it.
    const std::int64_t version = offered_->version;
    offered_.reset();
    uploading() = true;
    auto text = persistence::writeBundle(persistence::takeSnapshot(), platform::wallClock().now());
    // Passes the version of the declined save along, naming the one this game replaces.
    if (text.text) platform::gameServices().storeCloudSave(std::move(*text.text), version);
    platform::toast(platform::ToastKind::info, "cloud.kept");
}

void CloudSave::cloudSaveConflict(const std::string& mine, const platform::CloudSave& theirs) {
    // The player is choosing between the two right now: that answer decides.
    if (offered_) return;
    auto ours = persistence::readBundle(mine);
    auto other = persistence::readBundle(theirs.bundle);
    // The other save wins if it is readable and either ours is not or it compares strictly higher.
    // A comparison of 0, a tie, keeps this game.
    if (other.bundle && (!ours.bundle || persistence::compareProgress(*other.bundle, *ours.bundle) > 0)) {
        platform::log::info("cloud save: the save of another device (version " + std::to_string(theirs.version) +
                            ") has more progress; continuing from it, this game is kept as a backup");
        continueFrom(*other.bundle, theirs.version);
        return;
    }
    if (!other.bundle) platform::log::warning("cloud save: version " + std::to_string(theirs.version) + " cannot be used: " + other.problem);
    platform::log::info("cloud save: this game has the most progress; it replaces version " + std::to_string(theirs.version) +
                        ", which stays restorable");
    platform::gameServices().storeCloudSave(mine, theirs.version);
}
