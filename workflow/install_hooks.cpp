/*
 * Fills a hook table with small lambdas, each passing its arguments unchanged to the scene method
 * of the same name, then stores the table in one go.
 */
#include "workflow/install_hooks.h"

#include "ui/kavro_mobile.h"
#include "ui/scene_hooks.h"

namespace kavro::workflow {

void InstallSceneHooks() {
    // Work starts from a copy of the current table, because a blank one stored at the end would
    // carry none of the hooks set elsewhere.
    kavro::ui::CSceneHooks hooks = kavro::ui::SceneHooks();
    // The lambdas capture nothing and receive the scene at call time, so no scene has to exist
    // yet.
    hooks.SetLogin = [](kavro_mobile& scene) { scene.SetLogin(); };
    hooks.SetLogout = [](kavro_mobile& scene) { scene.SetLogout(); };
    hooks.StartLogout = [](kavro_mobile& scene) { scene.StartLogout(); };
    hooks.QueryData = [](kavro_mobile& scene, const std::string& title, const std::string& key,
                         const std::string& direction) { scene.QueryData(title, key, direction); };
    hooks.QueryPreviewDataTitle = [](kavro_mobile& scene) { scene.QueryPreviewDataTitle(); };
    hooks.QueryCallHistory = [](kavro_mobile& scene, const std::string& key) {
        scene.QueryCallHistory(key);
    };
    hooks.QueryInformationQuery = [](kavro_mobile& scene, const std::string& number) {
        scene.QueryInformationQuery(number);
    };
    hooks.QueryCallCompletedTitle = [](kavro_mobile& scene, const std::string& from,
                                       const std::string& to) {
        scene.QueryCallCompletedTitle(from, to);
    };
    kavro::ui::SetSceneHooks(std::move(hooks));
}

}  // namespace kavro::workflow
