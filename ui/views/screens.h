// The sets of views the features take, named for what they do. A feature's entries (the scene
// hooks, the workflows' functions, their posted steps) take exactly its set; the main scene
// converts to each.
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

// The login button and the re-login confirmation.
using CLoginScreens = CViews<CLoginView, CMessageView>;
// The session opened (identity, options, consult codes, statistics, the status refresh).
using CSessionScreens = CViews<CLoginView, CSessionView, CCustomerView, CResultView, CMessageView>;
// The logout's completion.
using CLogoutScreens = CViews<CLoginView, CSessionView, CMessageView>;
// A page of a customer list (the completed calls also give the customer's last results).
using CListScreens = CViews<CListsView, CHistoryView, CMessageView>;
// The title choosers and the information query.
using CTitleScreens = CViews<CListsView, CMessageView>;
// A customer's call history.
using CHistoryScreens = CViews<CHistoryView, CMessageView>;
// The call button.
using CCallScreens = CViews<CCustomerView, CMessageView>;
// The registration of a result and the chain on to the next customer.
using CChainScreens = CViews<CCustomerView, CHistoryView, CResultView, CListsView, CMessageView>;
// The caller's screen of an inbound call.
using CInboundScreens = CViews<CCustomerView, CListsView, CMessageView>;
// The version check and the update download.
using CUpdateScreens = CViews<CUpdateView, CMessageView>;

}  // namespace kavro::ui
