/*
 * Wraps baked bytes in a fixed header and checks that header when they are read back.
 * WriteBakedFile and ReadBakedFile have to agree on the order and size of the fields, which
 * kHeaderSize adds up. ReadBakedFamily loads a file through the World's asset database, passes its
 * body to the caller's parser, and answers a fault with a warning and false, so that the caller
 * makes the family itself. BakedReader keeps its first failure, so a parser can make several reads
 * and test the outcome once.
 */
#include "engine/assets/BakedFile.h"

#include <fmt/format.h>

#include <bit>
#include <filesystem>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SharedAssets.h"
#include "engine/core/World.h"

namespace engine {
namespace {

static_assert(std::endian::native == std::endian::little, "baked files are little-endian");

// The fifth element is the terminator; only four characters are written and compared.
constexpr char kMagic[5] = "HBAK";
constexpr std::uint32_t kVersion = 1;
// magic, kind, version, key, body size, body hash
constexpr std::size_t kHeaderSize = 4 + 4 + 4 + 8 + 8 + 8;

}  // namespace

std::string WriteBakedFile(std::string_view kind, std::uint64_t key, std::string_view body) {
    BakedWriter out;
    std::string text(kMagic, 4);
    text.append(kind.substr(0, 4));
    // The padding keeps the version at offset 8 even for a short kind. ReadBakedFile compares four
    // bytes with the kind as passed, so a kind has to be exactly four characters to read back.
    text.resize(8, ' ');
    out.Put(kVersion);
    out.Put(key);
    out.Put(static_cast<std::uint64_t>(body.size()));
    out.Put(ContentHash(body));
    return text + out.Bytes() + std::string(body);
}

// On Read, `body` is a view into `bytes` and lasts only as long as they do; on other results it is
// left as it was.
BakedRead ReadBakedFile(std::string_view bytes, std::string_view kind, std::uint64_t key, std::string_view& body,
                        std::string& problem) {
    if (bytes.size() < kHeaderSize || bytes.substr(0, 4) != std::string_view(kMagic, 4)) {
        problem = "not a baked file";
        return BakedRead::Corrupt;
    }
    if (bytes.substr(4, 4) != kind) {
        problem = fmt::format("it holds '{}', not '{}'", bytes.substr(4, 4), kind);
        return BakedRead::Corrupt;
    }
    // The size check above guarantees these 28 bytes (4 + 8 + 8 + 8), so the reads below cannot
    // run short and their results are not tested.
    BakedReader header(bytes.substr(8, kHeaderSize - 8));
    std::uint32_t version = 0;
    std::uint64_t fileKey = 0, size = 0, hash = 0;
    header.Get(version, "version");
    header.Get(fileKey, "key");
    header.Get(size, "size");
    header.Get(hash, "hash");
    // Tested before the other fields, since another version may give them another meaning.
    if (version != kVersion) {
        problem = fmt::format("it is of version {}, not {}", version, kVersion);
        return BakedRead::Stale;
    }
    // The subtraction cannot wrap, as shorter input was refused above. A file of 100 bytes has to
    // state a body of 64.
    if (size != bytes.size() - kHeaderSize) {
        problem = fmt::format("its body is {} bytes where the header says {}", bytes.size() - kHeaderSize, size);
        return BakedRead::Corrupt;
    }
    const std::string_view rest = bytes.substr(kHeaderSize);
    if (ContentHash(rest) != hash) {
        problem = "its checksum does not match";
        return BakedRead::Corrupt;
    }
    // Compared after the checksum, so a damaged body is reported as Corrupt even when other code
    // made it.
    if (fileKey != key) {
        problem = fmt::format("it was made by other code (key {:016x}, this build's {:016x})", fileKey, key);
        return BakedRead::Stale;
    }
    body = rest;
    return BakedRead::Read;
}

std::string BakedFamilyPath(const std::string& bakedRoot, const BakedFamily& family) {
    return (std::filesystem::path(bakedRoot) / family.folder / (family.name + family.extension)).string();
}

bool ReadBakedFamily(World& world, const BakedFamily& family,
                     const std::function<bool(std::string_view body, std::string& problem)>& parse) {
    if (world.BakedRoot().empty()) return false;
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::path(world.BakedRoot()) / family.folder, ec)) return false;
    const std::string path = BakedFamilyPath(world.BakedRoot(), family);
    std::string bytes, problem;
    std::string_view body;
    if (!world.Assets().ReadFile(path, bytes, problem)) {
        problem = "unreadable: " + problem;
    } else {
        // `body` points into the local `bytes`, so `parse` has to copy whatever it keeps.
        switch (ReadBakedFile(bytes, family.kind, family.key, body, problem)) {
            case BakedRead::Read:
                if (parse(body, problem)) return true;
                problem = "corrupt: " + problem;
                break;
            case BakedRead::Stale: problem = "stale: " + problem; break;
            case BakedRead::Corrupt: problem = "corrupt: " + problem; break;
        }
    }
    world.Log().Warning("Assets: the baked {} '{}' ({}) is {}; making it instead", family.folder, family.name, path,
                        problem);
    return false;
}

bool BakedReader::Take(std::size_t size, const char* what) {
    if (!failed.empty()) return false;
    // Comparing with what is left, not adding to an offset, means a huge size cannot wrap around.
    // With 10 bytes left, asking for 12 fails and consumes nothing.
    if (size > rest.size()) return Fail(what, "runs past the end");
    taken = rest.substr(0, size);
    rest.remove_prefix(size);
    return true;
}

bool BakedReader::Fail(const char* what, const char* why) {
    // A later failure does not replace the first, which is the one that explains the rest.
    // Returning false lets callers write `return Fail(...)`.
    if (failed.empty()) failed = fmt::format("{} {}", what, why);
    return false;
}

}  // namespace engine
