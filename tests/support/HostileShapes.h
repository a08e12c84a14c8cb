#pragma once
// Generators of the hostile data shapes the loader must refuse or survive: deep chains, wide
// fan-outs of templates, many roots. Shared by the load-limit tests and the loader fuzzer.
#include <string>

namespace test {

// A template `name` that is `depth` objects deep ("name" > n2 > ... > n<depth>), one object a
// line; the deepest holds a copy of `next` when given, else the components `leaf`.
inline std::string Chain(const std::string& name, int depth, const std::string& next = "",
                         const std::string& leaf = R"([{"type": "Probe", "label": "leaf"}])") {
    std::string open, close;
    for (int level = 1; level <= depth; ++level) {
        open += "{\"name\": \"" + (level == 1 ? name : "n" + std::to_string(level)) + "\"";
        if (level < depth) {
            open += ", \"children\": [\n";
            close = "]}" + close;
        } else if (!next.empty()) {
            open += ", \"children\": [{\"name\": \"next\", \"template\": \"" + next + "\"}]}";
        } else {
            open += ", \"components\": " + leaf + "}";
        }
    }
    return open + close + "\n";
}

// A template `name` with `width` children, one a line, each a copy of `child` (or a plain object).
inline std::string Fan(const std::string& name, int width, const std::string& child = "") {
    std::string s = "{\"name\": \"" + name + "\", \"children\": [\n";
    for (int i = 0; i < width; ++i) {
        s += "{\"name\": \"c" + std::to_string(i) + "\"";
        if (!child.empty()) s += ", \"template\": \"" + child + "\"";
        s += i + 1 < width ? "},\n" : "}\n";
    }
    return s + "]}\n";
}

// `count` root objects R0 ... R<count-1>, one a line, each a copy of `templ` when given.
inline std::string Roots(int count, const std::string& templ = "") {
    std::string s;
    for (int i = 0; i < count; ++i) {
        s += (i ? ",\n" : "") + std::string("{\"name\": \"R") + std::to_string(i) + "\"";
        if (!templ.empty()) s += ", \"template\": \"" + templ + "\"";
        s += "}";
    }
    return s;
}

// A scene file of the given objects, which start on its second line.
inline std::string Scene(const std::string& objects) { return "{\"objects\": [\n" + objects + "\n]}\n"; }

}  // namespace test
