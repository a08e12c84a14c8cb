#pragma once
// A JSON document that remembers the line of every value, for load errors that point at the line.
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct JsonMember;

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    int line = 0;               // 1-based line where the value begins
    bool boolean = false;
    double number = 0.0;
    bool integer = false;       // written without fraction or exponent
    std::string string;
    std::vector<JsonValue> items;                            // Array
    std::vector<JsonMember> members;  // Object, in file order

    bool IsNull() const { return kind == Kind::Null; }
    bool IsObject() const { return kind == Kind::Object; }
    bool IsArray() const { return kind == Kind::Array; }
    bool IsString() const { return kind == Kind::String; }
    bool IsNumber() const { return kind == Kind::Number; }
    bool IsBool() const { return kind == Kind::Bool; }
    // The member named `key`, or null.
    const JsonValue* Find(const std::string& key) const;
};

// A key and its value; `first`/`second` as in a map entry. (A struct rather than std::pair, which
// some compilers refuse to instantiate inside the still-incomplete JsonValue.)
struct JsonMember {
    std::string first;
    JsonValue second;
};

const char* ToString(JsonValue::Kind kind);

struct JsonParseResult {
    bool ok = false;
    JsonValue value;
    std::string error;  // what is wrong, without the place
    int errorLine = 0;
};

JsonParseResult ParseJson(const std::string& text);

}  // namespace engine
