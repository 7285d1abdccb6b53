// The main scene as the rest of the console reaches it: the views it implements, one per thing
// the agent sees (ui/views/). A workflow takes only the views it uses (a CViews set); this
// bundle is for the plumbing that hands a posted step its views (workflow/ui_steps.h, the call
// controller's events) and for the scene's owners.
#pragma once

#include "ui/views/customer_view.h"
#include "ui/views/history_view.h"
#include "ui/views/lists_view.h"
#include "ui/views/login_view.h"
#include "ui/views/message_view.h"
#include "ui/views/result_view.h"
#include "ui/views/session_view.h"
#include "ui/views/update_view.h"
#include "ui/views/view_set.h"

namespace kavro::ui {

class CSceneViews : public CMessageView,
                    public CLoginView,
                    public CSessionView,
                    public CCustomerView,
                    public CHistoryView,
                    public CResultView,
                    public CListsView,
                    public CUpdateView {
  protected:
    ~CSceneViews() = default;
};

// The main scene while one exists, else nullptr. UI thread (the scene is made and destroyed
// there); other threads reach it only through a posted step.
CSceneViews* MainScene();

}  // namespace kavro::ui
