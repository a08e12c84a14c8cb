#include "engine/data/Json.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>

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

// An object's keys by hash, once it has more than a few, so checking for duplicates stays
// linear: open addressing over member indices (flat, no allocation per key), at most half full.
class KeyTable {
public:
    // Holds the keys of `members`, distinct already.
    explicit KeyTable(const std::vector<JsonMember>& members) {
        slots.resize(64);
        while (members.size() * 2 >= slots.size()) slots.resize(slots.size() * 2);
        for (std::size_t m = 0; m < members.size(); ++m)
            Place(Slot{static_cast<std::uint32_t>(m + 1), Hash(members[m].first)});
    }
    // False if `k` is a key of `members` already; else it is noted as the next member's key.
    bool Insert(const std::vector<JsonMember>& members, const std::string& k) {
        if ((members.size() + 1) * 2 > slots.size()) Grow();
        const std::uint32_t hash = Hash(k);
        std::size_t i = hash & (slots.size() - 1);
        for (; slots[i].member != 0; i = (i + 1) & (slots.size() - 1))
            if (slots[i].hash == hash && members[slots[i].member - 1].first == k) return false;
        slots[i] = Slot{static_cast<std::uint32_t>(members.size() + 1), hash};
        return true;
    }

private:
    struct Slot {
        std::uint32_t member = 0;  // index + 1; 0 is empty
        std::uint32_t hash = 0;    // the key's hash: places the slot, and skips most comparisons
    };
    static std::uint32_t Hash(const std::string& k) { return static_cast<std::uint32_t>(std::hash<std::string>{}(k)); }
    void Place(Slot slot) {
        std::size_t i = slot.hash & (slots.size() - 1);
        while (slots[i].member != 0) i = (i + 1) & (slots.size() - 1);
        slots[i] = slot;
    }
    // Doubles the table, placing each slot again by its stored hash (the keys are not read).
    void Grow() {
        std::vector<Slot> old(slots.size() * 2);
        old.swap(slots);
        for (const Slot& s : old)
            if (s.member != 0) Place(s);
    }
    std::vector<Slot> slots;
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
    bool number_integer(number_integer_t v) override {
        Number(static_cast<double>(v), true);
        last->exact = true;
        last->negative = v < 0;
        // |v| without overflowing at the most negative value.
        last->magnitude = v < 0 ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
        return true;
    }
    bool number_unsigned(number_unsigned_t v) override {
        Number(static_cast<double>(v), true);
        last->exact = true;
        last->magnitude = v;
        return true;
    }
    bool number_float(number_float_t v, const string_t& text) override {
        // An integer too long for 64 bits arrives here; it stays an integer, one no field can hold.
        return Number(v, text.find_first_of(".eE") == string_t::npos);
    }
    bool string(string_t& v) override {
        Add(JsonValue::Kind::String);
        last->string = std::move(v);
        return true;
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return Open(JsonValue::Kind::Object); }
    bool key(string_t& k) override {
        if (!open.back().NewKey(k)) {
            error = fmt::format("duplicate key \"{}\"", k);
            errorLine = line;
            return false;
        }
        pendingKey = std::move(k);
        return true;
    }
    bool end_object() override {
        open.pop_back();
        return true;
    }
    bool start_array(std::size_t) override { return Open(JsonValue::Kind::Array); }
    bool end_array() override {
        open.pop_back();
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
    // An array or object being filled; its storage no longer grows above it, so the pointer holds.
    struct Container {
        JsonValue* value;
        std::unique_ptr<KeyTable> keys;  // made once the object outgrows a scan

        bool NewKey(const std::string& k) {
            static constexpr std::size_t kScanned = 16;  // below this a scan is cheaper than a table
            const auto& members = value->members;
            if (!keys) {
                for (const auto& m : members)
                    if (m.first == k) return false;
                if (members.size() < kScanned) return true;
                keys = std::make_unique<KeyTable>(members);
            }
            return keys->Insert(members, k);
        }
    };

    bool Open(JsonValue::Kind kind) {
        if (open.size() >= static_cast<std::size_t>(kMaxJsonDepth)) {
            error = fmt::format("arrays and objects nest more than {} deep", kMaxJsonDepth);
            errorLine = line;
            return false;
        }
        Add(kind);
        open.push_back(Container{last, nullptr});
        return true;
    }
    bool Number(double v, bool integer) {
        Add(JsonValue::Kind::Number);
        last->number = v;
        last->integer = integer;
        return true;
    }
    bool Add(JsonValue::Kind kind) {
        JsonValue value;
        value.kind = kind;
        value.line = line;
        if (open.empty()) {
            root = std::move(value);
            last = &root;
        } else if (JsonValue* container = open.back().value; container->IsArray()) {
            container->items.push_back(std::move(value));
            last = &container->items.back();
        } else {
            container->members.push_back(JsonMember{std::move(pendingKey), std::move(value)});
            last = &container->members.back().second;
        }
        return true;
    }
    const int& line;
    std::vector<Container> open;
    JsonValue* last = nullptr;
    std::string pendingKey;
};

}  // namespace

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

std::string NumberText(const JsonValue& v) {
    if (v.integer && v.exact) return fmt::format("{}{}", v.negative ? "-" : "", v.magnitude);
    return fmt::format("{}", v.number);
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
        result.errorLine = builder.errorLine ? builder.errorLine : line;
        return result;
    }
    result.ok = true;
    result.value = std::move(builder.root);
    return result;
}

}  // namespace engine
