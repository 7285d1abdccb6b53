// The result panel of the call screen: the five result fields, the consult choices, the side tab
// a registration counts as coming from, its kind, the quick result's mark, and the result counts
// a "1014" or "1015" reply brings.
//
// Threads: UI thread. The result texts are guarded models.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kavro::ui {

class CResultView {
  public:
    // Result field i (result, consult, date, hour, minute) shows text, model and label.
    virtual void SetResultField(size_t i, const std::string& text) = 0;
    // Result field i's model (the label follows at the next refresh).
    virtual void SetResultValue(size_t i, const std::string& text) = 0;
    virtual std::string GetResultValue(size_t i) const = 0;
    // The five result models back to their reset values.
    virtual void ResetResultModels() = 0;
    // The result fields back to their reset values, the customer kept (the next customer of a
    // chain).
    virtual void ClearScreenAuto() = 0;
    virtual void SetConsultResults(std::vector<std::string> results) = 0;
    // bAuto: the consult model takes the first consult that fits the result; otherwise the
    // agent chooses from a popup.
    virtual void SetConsultResultList(bool bAuto) = 0;
    // The side tab the registration counts as coming from (0 preview ... 4 completed calls).
    virtual int GetSideIndex() const = 0;
    virtual void SetSideIndex(int index) = 0;
    // The registration kind of the next AddCallResult (m_strRegKind: "1" preview, "2" other
    // lists, "3" change of a completed customer, "4" new customer).
    virtual std::string RegistrationKind() const = 0;
    virtual void SetRegistrationKind(const std::string& kind) = 0;
    // A quick result asks for the next customer after its registration (m_bNextAfterResult);
    // any touch of the agent takes the mark back.
    virtual bool NextAfterResult() const = 0;
    virtual void SetNextAfterResult(bool bNext) = 0;
    // The result counts of a "1014" or "1015" reply: item i shows in count row i + 1 when it
    // holds a digit and differs; items without a row are ignored.
    virtual void ShowResultCounts(const std::vector<std::string>& items) = 0;

  protected:
    ~CResultView() = default;
};

}  // namespace kavro::ui
