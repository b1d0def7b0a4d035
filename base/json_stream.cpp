#include "base/json_stream.h"

#include <utility>

namespace base::json {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// Deeper than any document this reads: a Graph page nests a few levels.
constexpr std::size_t kMaxDepth = 64;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isBracket(char c) { return c == '"' || c == '{' || c == '}' || c == '[' || c == ']'; }

}  // namespace

ElementStream::ElementStream(std::string_view member, std::size_t maxObject, ElementSink sink)
    : member_(member), maxObject_(maxObject), sink_(std::move(sink)) {}

bool ElementStream::fail(const std::string& what) {
    error_ = Error{what + " (offset " + std::to_string(offset_) + ")"};
    failed_ = true;
    return false;
}

std::optional<Error> ElementStream::Feed(std::string_view piece) {
    if (failed_) return failure();
    std::size_t i = 0;
    while (i < piece.size()) {
        // Runs that need no look byte by byte: inside an object being
        // taken, outside its strings, up to the next quote or bracket; in a
        // string that is not a key, up to its next quote, escape or control
        // byte.
        std::size_t j = i;
        if (taking_ && !inString_) {
            while (j < piece.size() && !isBracket(piece[j])) ++j;
        } else if (inString_ && !escaped_ && !stringIsKey_) {
            while (j < piece.size() && piece[j] != '"' && piece[j] != '\\' &&
                   static_cast<unsigned char>(piece[j]) >= 0x20)
                ++j;
        }
        if (j != i) {
            if (taking_) {
                if (object_.size() + (j - i) > maxObject_) {
                    offset_ += maxObject_ - object_.size();
                    fail("an element of \"" + member_ + "\" is longer than " + std::to_string(maxObject_) + " bytes");
                    return failure();
                }
                object_.append(piece.substr(i, j - i));
            }
            offset_ += j - i;
            i = j;
            if (i == piece.size()) break;
        }
        if (!step(piece[i])) return failure();
        ++offset_;
        ++i;
    }
    return std::nullopt;
}

std::optional<Error> ElementStream::Finish() {
    if (failed_) return failure();
    if (!ended_) return Error{"unexpected end of JSON input"};
    return std::nullopt;
}

bool ElementStream::step(char c) {
    if (!started_) {
        if (offset_ == bomMatched_ && bomMatched_ < kBom.size() && c == kBom[bomMatched_]) {
            ++bomMatched_;
            return true;
        }
        if (bomMatched_ != 0 && bomMatched_ < kBom.size()) return fail("not a JSON object");
        if (isSpace(c)) return true;
        if (c == '\xFF' || c == '\xFE' || c == '\0') return fail("UTF-16, not UTF-8");
        if (c != '{') return fail("not a JSON object");
        started_ = true;
        open_.push_back('{');
        expectKey_ = true;
        return true;
    }
    if (ended_) return isSpace(c) || fail("text after the document");
    if (taking_) {
        if (object_.size() == maxObject_) {
            return fail("an element of \"" + member_ + "\" is longer than " + std::to_string(maxObject_) + " bytes");
        }
        object_ += c;
    }
    if (inString_) {
        if (escaped_) {
            escaped_ = false;
        } else if (c == '\\') {
            escaped_ = true;
        } else if (c == '"') {
            inString_ = false;
            if (stringIsKey_) expectKey_ = false;
            return true;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            return fail("a control character in a string");
        }
        // A key is kept raw, escapes and all: an escaped name is not the
        // member's. One byte more than the member's name is enough to
        // tell it is not.
        if (stringIsKey_ && key_.size() <= member_.size()) key_ += c;
        return true;
    }
    return structural(c);
}

bool ElementStream::structural(char c) {
    if (isSpace(c)) return true;
    const std::size_t depth = open_.size();
    if (depth == 1 && memberValue_) {
        // The member's value: an array, entered.
        memberValue_ = false;
        if (c != '[') return fail("\"" + member_ + "\" is not an array");
        if (found_) return fail("two \"" + member_ + "\" members");
        found_ = true;
        inMember_ = true;
        open_.push_back('[');
        return true;
    }
    if (depth == 2 && inMember_ && !taking_) {
        if (c == ',') return true;
        if (c == ']') {
            open_.pop_back();
            inMember_ = false;
            return true;
        }
        if (c != '{') return fail("an element of \"" + member_ + "\" is not an object");
        taking_ = true;
        object_.assign(1, '{');
        open_.push_back('{');
        return true;
    }
    switch (c) {
        case '"':
            inString_ = true;
            stringIsKey_ = depth == 1 && expectKey_;
            if (stringIsKey_) key_.clear();
            return true;
        case '{':
        case '[':
            if (depth == kMaxDepth) return fail("nested deeper than " + std::to_string(kMaxDepth));
            open_.push_back(c);
            return true;
        case '}':
        case ']': {
            if ((open_.back() == '{') != (c == '}')) return fail(std::string("a '") + c + "' that closes nothing open");
            open_.pop_back();
            if (taking_ && open_.size() == 2) {
                taking_ = false;
                if (auto err = sink_(object_, index_++)) {
                    error_ = std::move(*err);
                    failed_ = true;
                    return false;
                }
                object_.clear();
            }
            if (open_.empty()) ended_ = true;
            return true;
        }
        case ':':
            if (depth == 1) memberValue_ = key_ == member_;
            return true;
        case ',':
            if (depth == 1) expectKey_ = true;
            return true;
        default: return true;
    }
}

}  // namespace base::json
