// Hand-over of the host's contact-lookup answer to the worker that asked for it.
//
// The outbound call worker asks the host (GetAddress) for the contact name of a number and
// waits; the host answers on one of its own threads through CallbackFindAddress, possibly
// before the worker has started waiting, possibly on the worker's own thread inside the
// GetAddress call. The answer is g_strFindAddress with an "answered" flag, both guarded by
// g_muWait and signalled through g_cv, so an early answer is kept rather than lost.
//
// The host gives no request id with its answer: an answer always belongs to the lookup begun
// last. Beginning a lookup forgets any earlier name, so a lookup that times out leaves
// g_strFindAddress empty rather than holding the previous call's contact.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace kavro::host {

// Bound of the wait in FindContactName unless the caller gives its own.
inline constexpr std::chrono::milliseconds kContactLookupWait{5000};

using ContactTicket = std::uint64_t;

// Starts a lookup: empties g_strFindAddress and clears the answered flag.
ContactTicket BeginContactLookup();

// CallbackFindAddress: stores name in g_strFindAddress, marks the lookup answered and wakes
// the waiting worker.
void DeliverContactName(const std::string& name);

// Waits at most timeout for the answer to ticket. True, with *name set (when name is not
// null), once it has arrived; false on timeout or when a later lookup replaced this one.
bool WaitContactName(ContactTicket ticket, std::chrono::milliseconds timeout, std::string* name);

// The whole exchange for one number: begin, ask (JniBridge::FindTelNum when ask is empty),
// wait. Returns the contact name, empty when the host knows none or did not answer in time;
// *answered (when not null) tells the two apart.
std::string FindContactName(const std::string& number,
                            std::chrono::milliseconds timeout = kContactLookupWait,
                            bool* answered = nullptr,
                            const std::function<void(const std::string&)>& ask = {});

}  // namespace kavro::host
