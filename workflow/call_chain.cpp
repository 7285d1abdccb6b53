// The chain from one customer to the next, in automatic calling and after a quick result: the
// next customer of the preview title becomes the customer on the call screen, and its call
// history is fetched; the call controller then dials it (call_controller.cpp).
#include "foundation/app_log.h"
#include "ui/list_kind.h"
#include "workflow/calls.h"
#include "workflow/list_queries.h"
#include "workflow/list_rows.h"

namespace kavro::workflow {

bool TakeNextCustomer(kavro::ui::CChainScreens screens,
                      const std::vector<std::vector<std::string>>& rows, uint64_t token) {
    kavro::ui::CCustomerView& customer = screens;
    const size_t needed = ListColumnsNeeded(kavro::ui::kPreviewList);
    const std::vector<std::string>* next = nullptr;
    for (size_t i = 0; i < rows.size() && next == nullptr; ++i) {
        if (rows[i].size() >= needed) {
            next = &rows[i];
        } else {
            AddLog("QueryData skipped row %zu: %zu columns, %zu needed", i, rows[i].size(), needed);
        }
    }
    if (next == nullptr) {
        AddLog("QueryData no next customer in the reply, automatic work ends");
        return false;
    }
    const std::vector<std::string>& r = *next;
    screens.Get<kavro::ui::CResultView>().ResetResultModels();
    customer.SetSelectKey(r[0]);
    for (size_t i = 0; i < 5; ++i) {
        customer.SetCallInfoText(i, r[i + 1]);
    }
    // The memo was the previous customer's: the next one starts without.
    customer.SetCallInfoText(5, "");
    screens.Get<kavro::ui::CListsView>().SetOpenList(kavro::ui::kCallHistory);
    QueryChainHistory(screens, r[0], token);
    return true;
}

}  // namespace kavro::workflow
