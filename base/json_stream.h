#pragma once

// A JSON document too large to hold, read a piece at a time for the objects
// of one array in it: a page of Microsoft Graph's answer ({"value": [...]})
// or collection-report's own --json ({"hosts": [...]}). Each object is
// handed over whole, as its text, to be decoded with the scanner
// (json_scan.h); nothing else of the document is kept, so that memory is
// bounded by the largest object taken, never by the document's size.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace base::json {

// Each object of the array that is the value of the top-level member
// `member`, in order, with its index from 0. An error from it stops the
// reading and is the reader's.
using ElementSink = std::function<std::optional<Error>(std::string_view object, std::size_t index)>;

struct ElementStream {
    // The top level must be an object (after a UTF-8 byte-order mark, if
    // any), `member` one of its members at most once, an array of objects
    // of at most `maxObject` bytes each. What lies outside those objects is
    // checked as it passes (strings, nesting, nothing after the end), not
    // decoded. Errors: "not a JSON object" (or "UTF-16, not UTF-8"), "an
    // element of "<member>" is not an object", "an element of "<member>" is
    // longer than N bytes", "two "<member>" members", "nested deeper than N",
    // "a control character in a string", "text after the document",
    // "unexpected end of JSON input", each with its offset.
    ElementStream(std::string_view member, std::size_t maxObject, ElementSink sink);

    std::optional<Error> Feed(std::string_view piece);
    // The document's end: an error unless it is whole.
    std::optional<Error> Finish();
    // Whether the member was there (after Finish).
    bool Found() const { return found_; }

private:
    bool step(char c);
    bool fail(const std::string& what);
    bool structural(char c);

    std::string member_;
    std::size_t maxObject_;
    ElementSink sink_;
    // The first error, once `failed_`. (Not an optional member: clang-tidy
    // 16's check of optional access took minutes on the steps below.)
    Error error_;
    bool failed_ = false;
    std::optional<Error> failure() const { return failed_ ? std::optional<Error>(error_) : std::nullopt; }
    std::size_t offset_ = 0;
    std::size_t bomMatched_ = 0;
    bool started_ = false;
    bool ended_ = false;
    bool inString_ = false;
    bool escaped_ = false;
    std::vector<char> open_;  // the containers open, '{' or '['
    // At the top level: the last key's raw text (up to the member's length
    // and one more byte), whether a string there is a key, and whether the
    // value being read is the member's.
    std::string key_;
    bool expectKey_ = false;
    bool stringIsKey_ = false;
    bool memberValue_ = false;  // the member's value comes next
    bool inMember_ = false;     // inside the member's array
    bool found_ = false;
    std::string object_;  // the object being taken, while inside it
    bool taking_ = false;
    std::size_t index_ = 0;
};

}  // namespace base::json
