// Telephone-number forms of the two-number service (a second number of the same phone, chosen
// by a dialling prefix or suffix that depends on the SIM operator).
//
// Every function is pure: the SIM operator code and the two-number setting are arguments, so
// callers pass g_strSimOperator.Get() and g_bIsTwoNumber themselves. Numbers are texts; the
// customer number N given to the form functions is digits only.
#pragma once

#include <string>

namespace kavro::calls {

// What the phone dials (and what the SMS button uses): with two-number mode on and the operator
// in the dial table, "45006" appends its entry ("N#") and every other operator puts its entry in
// front ("*77N", "*281N"); otherwise N itself.
std::string DialForm(const std::string& number, bool twoNumber, const std::string& simOperator);

// The same rule with the record table ("77N", "281N", "N#"): the form written into the record
// information text and searched for in the recorder's file names.
std::string RecordForm(const std::string& number, bool twoNumber, const std::string& simOperator);

// The number handed to the contact lookup: the record form without the decoration RecordForm
// added for this operator, so a number that merely begins with "77" or "281" is kept whole.
std::string LookupForm(const std::string& recordForm, bool twoNumber,
                       const std::string& simOperator);

// Record form back to what the phone dialled (used with the phone's call log): "77..." gets
// "*" in front, "78..." loses those two characters and gets "#" at the end, "281..." gets "*"
// in front; any other number is unchanged. In place; returns number.
std::string& MakeRealSendNumber(std::string& number);

// Incoming number as the host reports it, without the operator's dial entry: the first
// occurrence of the entry anywhere in number is removed (nothing when the operator is not in
// the table or the entry does not occur). In place; returns number.
std::string& SubtractPrefixFull(std::string& number, const std::string& simOperator);

// Record-form number without its decoration, for the call-end log line: with the operator in
// the record table, a trailing "#" is dropped, otherwise a leading record entry is dropped.
// In place; returns number.
std::string& SubtractInboundPrefix(std::string& number, const std::string& simOperator);

// Item 7 of an inbound record information text: the incoming number with one leading "*"
// removed when the operator is in the two-number table ("*77D" gives "77D").
std::string InboundRecordNumber(const std::string& number, const std::string& simOperator);

}  // namespace kavro::calls
