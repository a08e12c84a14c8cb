/*
 * Parses JSON text into a tree of JsonValue nodes, each stamped with a line number. ParseJson owns
 * a line counter that the character iterator advances and Builder reads by reference, so a parse
 * event takes the line the lexer has reached. Builder keeps a stack of open containers, appends
 * each new value to the innermost one, and fills in a scalar afterwards through the pointer to the
 * latest value. An event that returns false stops the parse, and ParseJson then hands back an
 * error and a line instead of a partial tree.
 */
#include "engine/assets/Json.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

namespace engine {
namespace {

// Counts newlines as nlohmann's lexer reads, so each SAX event knows its line.
struct LineCountingIterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* at;
    // Held by pointer, so all copies of the iterator advance the same counter. Each character may
    // be stepped over only once, or its newline would count twice.
    int* line;

    reference operator*() const { return *at; }
    LineCountingIterator& operator++() {
        if (*at == '\n') ++*line;
        ++at;
        return *this;
    }
    LineCountingIterator operator++(int) {
        LineCountingIterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const LineCountingIterator& o) const { return at == o.at; }
    bool operator!=(const LineCountingIterator& o) const { return at != o.at; }
};

class Builder : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit Builder(const int& line) : line(line) {}
    JsonValue root;
    std::string error;
    int errorLine = 0;

    bool null() override { return Add(JsonValue::Kind::Null); }
    bool boolean(bool v) override {
        Add(JsonValue::Kind::Bool);
        last->boolean = v;
        return true;
    }
    // Both integer forms are stored as double, which is exact up to 2^53 in magnitude. An integer
    // too large for 64 bits arrives through number_float instead and is not flagged as an integer.
    bool number_integer(number_integer_t v) override { return Number(static_cast<double>(v), true); }
    bool number_unsigned(number_unsigned_t v) override { return Number(static_cast<double>(v), true); }
    bool number_float(number_float_t v, const string_t&) override { return Number(v, false); }
    bool string(string_t& v) override {
        Add(JsonValue::Kind::String);
        last->string = std::move(v);
        return true;
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override {
        Add(JsonValue::Kind::Object);
        stack.push_back(last);
        return true;
    }
    bool key(string_t& k) override {
        JsonValue* object = stack.back();
        // Refusing a repeated key here is what lets Find return the first match without hiding a
        // second one.
        for (const auto& m : object->members)
            if (m.first == k) {
                error = fmt::format("duplicate key \"{}\"", k);
                errorLine = line;
                return false;
            }
        pendingKey = std::move(k);
        return true;
    }
    bool end_object() override {
        stack.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        Add(JsonValue::Kind::Array);
        stack.push_back(last);
        return true;
    }
    bool end_array() override {
        stack.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        if (error.empty()) {
            std::string what = ex.what();
            // nlohmann prefixes "[json.exception.parse_error.101] parse error at line 1, column 2: "
            const auto colon = what.find(": ");
            error = colon == std::string::npos ? what : what.substr(colon + 2);
            errorLine = line;
        }
        return false;
    }

private:
    bool Number(double v, bool integer) {
        Add(JsonValue::Kind::Number);
        last->number = v;
        last->integer = integer;
        return true;
    }
    // Places a new value and points last at it: as the root, at the end of an open array, or as
    // the member named by pendingKey. The raw pointers on the stack stay valid because only the
    // innermost container grows, so a container's own storage does not move while it is open.
    bool Add(JsonValue::Kind kind) {
        JsonValue value;
        value.kind = kind;
        value.line = line;
        if (stack.empty()) {
            root = std::move(value);
            last = &root;
        } else if (stack.back()->IsArray()) {
            stack.back()->items.push_back(std::move(value));
            last = &stack.back()->items.back();
        } else {
            stack.back()->members.push_back(JsonMember{std::move(pendingKey), std::move(value)});
            last = &stack.back()->members.back().second;
        }
        return true;
    }
    const int& line;
    std::vector<JsonValue*> stack;  // containers being filled; their storage no longer grows above them
    JsonValue* last = nullptr;
    std::string pendingKey;
};

}  // namespace

// Also null for a value that is not an object, because its members are empty.
const JsonValue* JsonValue::Find(const std::string& key) const {
    for (const auto& m : members)
        if (m.first == key) return &m.second;
    return nullptr;
}

const char* ToString(JsonValue::Kind kind) {
    switch (kind) {
        case JsonValue::Kind::Null: return "null";
        case JsonValue::Kind::Bool: return "a boolean";
        case JsonValue::Kind::Number: return "a number";
        case JsonValue::Kind::String: return "a string";
        case JsonValue::Kind::Array: return "an array";
        case JsonValue::Kind::Object: return "an object";
    }
    return "?";
}

JsonParseResult ParseJson(const std::string& text) {
    int line = 1;
    Builder builder(line);
    LineCountingIterator first{text.data(), &line};
    LineCountingIterator last{text.data() + text.size(), &line};
    JsonParseResult result;
    const bool ok = nlohmann::json::sax_parse(first, last, &builder);
    if (!ok) {
        result.error = builder.error.empty() ? std::string("malformed JSON") : builder.error;
        // A stop that recorded no line of its own is reported at the line the iterator has
        // reached.
        result.errorLine = builder.errorLine ? builder.errorLine : line;
        return result;
    }
    result.ok = true;
    result.value = std::move(builder.root);
    return result;
}

}  // namespace engine
