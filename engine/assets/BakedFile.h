#pragma once
// The envelope of a file the build bakes from code (the synthesized sound families, the model
// families): a header that says which kind it holds, which code made it, how long its body is and
// the body's checksum, then the body. A loader reads the body only once the envelope holds, and reads
// it through a BakedReader, which checks every count against what is left before using it, so a
// damaged file is refused with the reason instead of read past its end.
//
// The key is the making code's own (a hash of its sources, from the build), so a file baked by
// other code is stale and never used: the loader makes the family itself.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

class World;

enum class BakedRead {
    Read,   // the body is whole and made by this code
    Stale,  // a sound file made by other code
    Corrupt,
};

// `kind` is four characters ("SNDS", "MSHS"): a file of one kind is never read as another.
std::string WriteBakedFile(std::string_view kind, std::uint64_t key, std::string_view body);
// Checks the envelope of `bytes`; on Read, `body` is the part inside it. Anything else says why in `problem`.
BakedRead ReadBakedFile(std::string_view bytes, std::string_view kind, std::uint64_t key, std::string_view& body,
                        std::string& problem);

// A family of assets the game makes in code, as the build bakes it: BAKED/folder/name.extension.
struct BakedFamily {
    std::string folder, name, extension;
    std::string_view kind;  // the envelope's
    std::uint64_t key = 0;  // the making code's
};
std::string BakedFamilyPath(const std::string& bakedRoot, const BakedFamily& family);

// Reads `family` from the World's baked folder through `parse`, which fills the caller's family
// from the body or says what is wrong with it. False when the caller has to make the family
// itself: silently when there is no bake of that folder at all (a test's own assets), with one
// warning naming the file and the fault when the bake lacks the file or holds it broken.
bool ReadBakedFamily(World& world, const BakedFamily& family,
                     const std::function<bool(std::string_view body, std::string& problem)>& parse);
// The family from the bake, through `parse(body, family, problem)`, when it holds it whole and made
// by this code; else made by `make`.
template <class Family, class Parse>
Family ReadBakedOrMake(World& world, const BakedFamily& family, Parse parse, Family (*make)()) {
    Family read;
    if (ReadBakedFamily(world, family,
                        [&](std::string_view body, std::string& problem) { return parse(body, read, problem); }))
        return read;
    return make();
}

// Appends values in the machine's byte order (every target we build for is little-endian).
class BakedWriter {
public:
    template <class T>
    void Put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        out.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    template <class T>
    void PutArray(std::span<const T> values) {
        static_assert(std::is_trivially_copyable_v<T>);
        Put(static_cast<std::uint32_t>(values.size()));
        out.append(reinterpret_cast<const char*>(values.data()), values.size_bytes());
    }
    void PutText(std::string_view text) { PutArray(std::span<const char>(text.data(), text.size())); }
    const std::string& Bytes() const { return out; }

private:
    std::string out;
};

// Reads what a BakedWriter wrote; once a read finds too few bytes every later one fails too, and
// Problem() names the first that did.
class BakedReader {
public:
    explicit BakedReader(std::string_view bytes) : rest(bytes) {}
    template <class T>
    bool Get(T& value, const char* what) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (!Take(sizeof value, what)) return false;
        std::memcpy(&value, taken.data(), sizeof value);
        return true;
    }
    // An array of at most `most` values.
    template <class Vector>
    bool GetArray(Vector& values, std::size_t most, const char* what) {
        using T = typename Vector::value_type;
        static_assert(std::is_trivially_copyable_v<T>);
        std::uint32_t count = 0;
        if (!Get(count, what)) return false;
        if (count > most) return Fail(what, "holds more than it may");
        if (!Take(std::size_t{count} * sizeof(T), what)) return false;
        values.resize(count);
        if (count > 0) std::memcpy(values.data(), taken.data(), taken.size());
        return true;
    }
    bool AtEnd() const { return failed.empty() && rest.empty(); }
    const std::string& Problem() const { return failed; }

private:
    bool Take(std::size_t size, const char* what);
    bool Fail(const char* what, const char* why);
    std::string_view rest, taken;
    std::string failed;
};

}  // namespace engine
