// Finding the widgets of a layout file by name and tag, with a clear message when one is
// missing or of the wrong kind.
//
// Every name, tag and widget kind the scene relies on is part of the contract of the layout
// files. A file that breaks it is a packaging fault: the start-up stops and reports the file and
// the path of the widget from the file's root (names, or "#tag" for a tag look-up), e.g.
//   csd/LobbyScene.csb: widget "#0/UserInformationPanel/Txt_Agent" (text label) not found
// UI thread only.
#pragma once

#include <string>

#include "engine/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/check_box.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/image_view.h"
#include "engine/widgets/list_view.h"
#include "engine/widgets/panel.h"
#include "engine/widgets/progress_bar.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/slider.h"
#include "engine/widgets/text.h"
#include "engine/widgets/widget.h"

namespace kavro::ui {

template <typename T>
constexpr const char* KindName();
template <>
constexpr const char* KindName<engine::Node>() {
    return "node";
}
template <>
constexpr const char* KindName<engine::Widget>() {
    return "widget";
}
template <>
constexpr const char* KindName<engine::Panel>() {
    return "panel";
}
template <>
constexpr const char* KindName<engine::Text>() {
    return "text label";
}
template <>
constexpr const char* KindName<engine::Button>() {
    return "button";
}
template <>
constexpr const char* KindName<engine::CheckBox>() {
    return "check box";
}
template <>
constexpr const char* KindName<engine::Slider>() {
    return "slider";
}
template <>
constexpr const char* KindName<engine::ImageView>() {
    return "image";
}
template <>
constexpr const char* KindName<engine::ScrollView>() {
    return "scroll view";
}
template <>
constexpr const char* KindName<engine::ListView>() {
    return "list view";
}
template <>
constexpr const char* KindName<engine::ProgressBar>() {
    return "progress bar";
}
template <>
constexpr const char* KindName<engine::EditBox>() {
    return "edit box";
}

class CLayoutBinder {
  public:
    // file names the layout in messages; root is the node the paths start from (may be set
    // later with SetRoot once the file is loaded).
    explicit CLayoutBinder(std::string file, engine::Node* root = nullptr)
        : m_strFile(std::move(file)), m_pRoot(root) {}

    void SetRoot(engine::Node* root) { m_pRoot = root; }
    const std::string& File() const { return m_strFile; }

    // The direct child of parent with that name / tag, as a T; nullptr (and the failure noted)
    // when there is none or it is of another kind.
    template <typename T>
    T* ByName(engine::Node* parent, const std::string& name) {
        if (parent == nullptr) {
            return nullptr;  // the failure of the parent look-up is already noted
        }
        return Check<T>(parent->GetChildByName(name), parent, name);
    }
    template <typename T>
    T* ByTag(engine::Node* parent, int tag) {
        if (parent == nullptr) {
            return nullptr;
        }
        return Check<T>(parent->GetChildByTag(tag), parent, "#" + std::to_string(tag));
    }

    // Notes a failure of the file that is not a missing widget.
    void Fail(const std::string& what);

    bool Ok() const { return m_strError.empty(); }
    // The first failure noted; empty when none.
    const std::string& Error() const { return m_strError; }

    // Path of node from the root, as used in the messages.
    std::string PathOf(const engine::Node* node) const;

  private:
    template <typename T>
    T* Check(engine::Node* found, engine::Node* parent, const std::string& step) {
        if (found == nullptr) {
            Note(parent, step, KindName<T>(), "not found");
            return nullptr;
        }
        T* typed = dynamic_cast<T*>(found);
        if (typed == nullptr) {
            Note(parent, step, KindName<T>(), "is of another kind");
        }
        return typed;
    }
    void Note(const engine::Node* parent, const std::string& step, const char* kind,
              const char* problem);

    std::string m_strFile;
    engine::Node* m_pRoot;
    std::string m_strError;
};

}  // namespace kavro::ui
