// A handful of the scene's views, taken as one argument.
//
// A workflow names the views it uses, CViews<CListsView, CMessageView> for example, and takes
// that set by value; whatever implements those views (the main scene, a test's fake) converts to
// it, and inside the workflow the set converts to each of its views:
//
//     void QueryInformationQuery(CViews<CListsView, CMessageView> screens, ...) {
//         CListsView& lists = screens;
//         ...
//     }
//
// so no workflow receives more of the scene than it says it uses.
#pragma once

#include <tuple>
#include <type_traits>
#include <utility>

namespace kavro::ui {

template <typename... Views>
class CViews {
  public:
    template <typename Scene,
              typename = std::enable_if_t<(std::is_base_of_v<Views, Scene> && ...) &&
                                          !std::is_same_v<std::remove_cv_t<Scene>, CViews>>>
    CViews(Scene& scene) : m_views(static_cast<Views&>(scene)...) {}  // NOLINT: converts

    // A smaller set of these views.
    template <typename... Others>
    operator CViews<Others...>() const {  // NOLINT: converts
        return CViews<Others...>(std::in_place, std::get<Others&>(m_views)...);
    }

    template <typename View, typename = std::enable_if_t<
                                 (std::is_same_v<std::remove_const_t<View>, Views> || ...)>>
    operator View&() const {  // NOLINT: converts
        return std::get<std::remove_const_t<View>&>(m_views);
    }

    template <typename View>
    View& Get() const {
        return std::get<View&>(m_views);
    }

  private:
    template <typename...>
    friend class CViews;
    CViews(std::in_place_t, Views&... views) : m_views(views...) {}
    std::tuple<Views&...> m_views;
};

}  // namespace kavro::ui
