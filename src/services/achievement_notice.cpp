#include "services/achievement_notice.h"

#include <set>

#include "platform/game_services/game_services.h"
#include "platform/toasts.h"
#include "services/PlayGamesController.h"

namespace services {

void requestAchievement(const std::string& id, const platform::TextArg& name) {
    // Ids asked about in this process; only their first request can be news.
    static std::set<std::string> asked;
    if (asked.insert(id).second) {
        platform::gameServices().loadAchievements({id}, [name](std::optional<std::vector<platform::AchievementState>> states) {
            if (!states || states->empty() || states->front().unlocked) return;
            platform::toast(platform::ToastKind::unlock, "toast.achievement", {name}, "icon_achievements");
        });
    }
    PlayGamesController::GetAchievment(id);
}

}  // namespace services
