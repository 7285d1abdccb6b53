/*
 * Converts a number between its plain, dialled and recorded forms by adding or removing the entry
 * that a table holds for the SIM operator. Decorate builds both the dial and the record form,
 * differing only in the table used, and LookupForm undoes the record form. The functions that take
 * no two-number flag work from the operator or the number alone.
 */
#include "foundation/call_numbers.h"

#include "foundation/two_number.h"

namespace kavro::calls {

namespace {

// The operator whose entry is appended instead of put in front.
constexpr char kSuffixOperator[] = "45006";

// nullptr means the operator is not in the table. Otherwise the result points into the table
// itself, so it must not outlive that entry.
const std::string* Entry(const std::map<std::string, std::string>& table,
                         const std::string& simOperator) {
    const auto it = table.find(simOperator);
    return it == table.end() ? nullptr : &it->second;
}

std::string Decorate(const std::map<std::string, std::string>& table, const std::string& number,
                     bool twoNumber, const std::string& simOperator) {
    // With the mode off the table is not consulted, so both reasons for leaving the number plain
    // end in the same nullptr. With the entry "*77", 5551234 becomes *775551234; for the suffix
    // operator with "#" it becomes 5551234#.
    const std::string* entry = twoNumber ? Entry(table, simOperator) : nullptr;
    if (entry == nullptr) {
        return number;
    }
    return simOperator == kSuffixOperator ? number + *entry : *entry + number;
}

bool StartsWith(const std::string& text, const std::string& head) {
    // compare cuts the range at the end of text, so a text shorter than head is simply unequal.
    return text.compare(0, head.size(), head) == 0;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    // The size test must come first: the unsigned subtraction would wrap for a text shorter than
    // tail, and compare would throw.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string DialForm(const std::string& number, bool twoNumber, const std::string& simOperator) {
    return Decorate(g_mapTwoNumberDial, number, twoNumber, simOperator);
}

std::string RecordForm(const std::string& number, bool twoNumber, const std::string& simOperator) {
    return Decorate(g_mapTwoNumberRecord, number, twoNumber, simOperator);
}

std::string LookupForm(const std::string& recordForm, bool twoNumber,
                       const std::string& simOperator) {
    const std::string* entry = twoNumber ? Entry(g_mapTwoNumberRecord, simOperator) : nullptr;
    if (entry == nullptr) {
        return recordForm;
    }
    // Must pick the same side as Decorate. The entry is cut only where it is really found, so an
    // undecorated number passes through: with the entry "77", 775551234 gives 5551234 and 5551234
    // stays.
    if (simOperator == kSuffixOperator) {
        return EndsWith(recordForm, *entry)
                   ? recordForm.substr(0, recordForm.size() - entry->size())
                   : recordForm;
    }
    return StartsWith(recordForm, *entry) ? recordForm.substr(entry->size()) : recordForm;
}

std::string& MakeRealSendNumber(std::string& number) {
    // The branches exclude each other and look only at the digits, not at the operator: 775551234
    // becomes *775551234, and 785551234 becomes 5551234#.
    if (StartsWith(number, "77")) {
        number.insert(0, 1, '*');
    } else if (StartsWith(number, "78")) {
        number.erase(0, 2);
        number.push_back('#');
    } else if (StartsWith(number, "281")) {
        number.insert(0, 1, '*');
    }
    return number;
}

std::string& SubtractPrefixFull(std::string& number, const std::string& simOperator) {
    const std::string* entry = Entry(g_mapTwoNumberDial, simOperator);
    if (entry != nullptr) {
        const size_t at = number.find(*entry);
        if (at != std::string::npos) {
            number.erase(at, entry->size());
        }
    }
    return number;
}

std::string& SubtractInboundPrefix(std::string& number, const std::string& simOperator) {
    const std::string* entry = Entry(g_mapTwoNumberRecord, simOperator);
    if (entry == nullptr) {
        return number;
    }
    // A trailing "#" is tested first and whatever the operator's entry is; at most one of the two
    // decorations is removed.
    if (EndsWith(number, "#")) {
        number.pop_back();
    } else if (StartsWith(number, *entry)) {
        number.erase(0, entry->size());
    }
    return number;
}

std::string InboundRecordNumber(const std::string& number, const std::string& simOperator) {
    // The dial table only tells whether the operator has the service; the entry's text is not
    // compared, and just the "*" goes, leaving the digits after it.
    if (Entry(g_mapTwoNumberDial, simOperator) != nullptr && StartsWith(number, "*")) {
        return number.substr(1);
    }
    return number;
}

}  // namespace kavro::calls
