/*
 * Resolves a kind and a name to an asset: Find looks in the kind's cache, then runs the kind's
 * loader inside a LoadScope and caches what it returns. The constructor registers templates, whose
 * loader asks the shared store before reading and parsing the file, then builds the template once
 * as a trial. Offers to the shared store gather in `pending` while a scope is open and go out when
 * the outermost scope closes accepted. Nested loads therefore share one list and one counter, and
 * scopes must close in the reverse of the order they opened.
 */
#include "engine/assets/AssetDatabase.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "engine/assets/SceneLoader.h"
#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/core/WorldInternal.h"

namespace engine {
namespace {

// Asset names become file names: keep them to one plain path component.
bool IsSafeName(const std::string& name) {
    // "." and ".." contain no separator, so the loop below would let them through.
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

}  // namespace

AssetDatabase::AssetDatabase(World& world, std::string root, std::shared_ptr<SharedAssets> store)
    : world(world), root(std::move(root)), shared(store ? std::move(store) : SharedAssets::Process()) {
    // The loader holds `this`, so a copy taken through LoaderOf works only while this database
    // lives.
    RegisterKind(typeid(Template), "template",
                 [this](const std::string& name, std::string& error) { return LoadTemplate(name, error); });
}

AssetDatabase::~AssetDatabase() = default;

std::string AssetDatabase::PathOf(const std::string& folder, const std::string& name,
                                  const std::string& extension) const {
    if (root.empty()) return {};  // no assets folder: no file, rather than one under /
    return root + "/" + folder + "/" + name + extension;
}

std::vector<std::string> AssetDatabase::NamesIn(const std::string& root, const std::string& folder,
                                                const std::string& extension) {
    std::vector<std::string> names;
    if (root.empty()) return names;
    std::error_code ec;
    // A folder that cannot be opened sets `ec`, so the loop ends before its first pass and the
    // list stays empty.
    for (std::filesystem::directory_iterator it(root + "/" + folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& file = it->path();
        // The extension is compared with its dot: "a.b.json" matches ".json" and gives the name
        // "a.b".
        if (file.extension() == extension && IsSafeName(file.stem().string()) && it->is_regular_file(ec))
            names.push_back(file.stem().string());
    }
    // Directory iteration has no specified order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

bool AssetDatabase::Exists(const std::string& folder, const std::string& name, const std::string& extension) const {
    std::error_code ec;
    return IsSafeName(name) && std::filesystem::is_regular_file(PathOf(folder, name, extension), ec);
}

bool AssetDatabase::ReadFile(const std::string& path, std::string& text, std::string& error, FileStamp* stamp) const {
    // Counted before the read, so a failed attempt counts too.
    ++filesRead;
    FileStamp before;
    // The file's state is taken before its text, so a change during the read leaves the older
    // state in the stamp, not a newer one paired with old text.
    const bool stamped = stamp && FileStamp::Stat(path, before);
    if (!ReadDataFile(path, text, error, maxFileBytes)) return false;
    // When the state could not be taken, the stamp is reset to an empty one, which Share turns
    // away by its empty path.
    if (stamp) *stamp = stamped ? FileStamp::Of(before, text) : FileStamp{};
    return true;
}

void AssetDatabase::Share(std::string key, std::shared_ptr<const void> asset, std::vector<FileStamp> files) {
    // A file that could not be stamped cannot be checked later: keep it to this World.
    for (const FileStamp& file : files)
        if (file.path.empty()) return;
    SharedAssets::Entry entry{std::move(asset), std::move(files)};
    // Inside a scope the entry has to wait, since the load around it can still be refused.
    if (openScopes == 0) shared->Put(key, std::move(entry));
    else pending.emplace_back(std::move(key), std::move(entry));
}

AssetDatabase::LoadScope::LoadScope(AssetDatabase& assets) : assets(assets), pendingBefore(assets.pending.size()) {
    ++assets.openScopes;
}

AssetDatabase::LoadScope::~LoadScope() {
    --assets.openScopes;
    // A refused scope cuts the list back to its length at opening: with 2 entries then and 5 now,
    // the last 3 go, including those of accepted scopes nested in it. The World's own caches are
    // not touched.
    if (!accepted) {
        assets.pending.resize(pendingBefore);
        return;
    }
    // An accepted inner scope leaves its entries in `pending`, where the outer scope still decides
    // on them.
    if (assets.openScopes > 0) return;
    for (auto& [key, entry] : assets.pending) assets.shared->Put(key, std::move(entry));
    assets.pending.clear();
}

// Registering a kind again replaces its name and loader but keeps its cache, so assets already
// loaded are still found.
void AssetDatabase::RegisterKind(std::type_index kind, std::string kindName, Loader loader) {
    Kind& k = kinds[kind];
    k.name = std::move(kindName);
    k.loader = std::move(loader);
}

AssetDatabase::Loader AssetDatabase::LoaderOf(std::type_index kind) const {
    const auto it = kinds.find(kind);
    return it == kinds.end() ? Loader{} : it->second.loader;
}

// Works for a kind not registered yet, as the lookup creates its entry. An asset of the same name
// is replaced in the cache; holders of the old pointer keep the old asset.
void AssetDatabase::Add(std::type_index kind, const std::string& name, std::shared_ptr<const void> asset) {
    kinds[kind].cache[name] = std::move(asset);
}

std::shared_ptr<const void> AssetDatabase::Find(std::type_index kind, const std::string& name, std::string* error) {
    auto it = kinds.find(kind);
    if (it == kinds.end()) {
        if (error) *error = fmt::format("no asset kind registered for '{}'", name);
        return nullptr;
    }
    // The loader may add kinds or look up other assets while it runs; std::map keeps this
    // reference valid across insertions.
    Kind& k = it->second;
    // The cache comes before the name check, so an asset added in code may have a name that could
    // not be a file's.
    if (auto hit = k.cache.find(name); hit != k.cache.end()) return hit->second;
    std::string why;
    if (!IsSafeName(name)) why = fmt::format("'{}' is not a valid {} name", name, k.name);
    else if (!k.loader) why = fmt::format("no {} named '{}'", k.name, name);
    if (why.empty()) {
        LoadScope scope(*this);
        if (auto loaded = k.loader(name, why)) {
            scope.Accept();
            return k.cache[name] = std::move(loaded);
        }
        if (why.empty()) why = fmt::format("no {} named '{}'", k.name, name);
    }
    if (error) *error = why;
    return nullptr;
}

std::shared_ptr<const Template> AssetDatabase::FindTemplate(const std::string& name, std::string* error) {
    return Find<Template>(name, error);
}

std::shared_ptr<const void> AssetDatabase::LoadTemplate(const std::string& name, std::string& error) {
    const std::string path = PathOf("templates", name, ".json");
    const std::string key = "template:" + path;
    Kind& k = kinds[typeid(Template)];
    auto templ = FindShared<Template>(key);
    FileStamp stamp;
    if (!templ) {
        std::string text;
        if (!ReadFile(path, text, error, &stamp)) {
            std::error_code ec;
            if (!std::filesystem::exists(path, ec)) error = fmt::format("no template named '{}' ({})", name, error);
            return nullptr;
        }
        JsonParseResult parsed = ParseJson(text);
        if (!parsed.ok) {
            error = fmt::format("{}:{}: {}", path, parsed.errorLine, parsed.error);
            return nullptr;
        }
        templ = std::make_shared<const Template>(name, path, std::move(parsed.value));
    }
    // Build once now so a broken template fails where it is named, not at its first copy. Cached
    // first: a template that names itself (or one naming it back) finds this entry.
    if (k.loading.count(name)) return templ;
    // The cache answers lookups through Find; `loading` stops a direct call of the loader for the
    // same name, which would otherwise start another trial inside this one.
    k.loading.insert(name);
    k.cache[name] = templ;
    BuildResult trial = BuildTemplate(world, *templ);
    k.loading.erase(name);
    if (!trial.ok()) {
        // Removing the entry makes the next Find load the template again instead of returning the
        // broken one.
        k.cache.erase(name);
        error = trial.error;
        return nullptr;
    }
    // The trial only proves that the template builds, so its objects are discarded.
    for (GameObject* r : trial.roots) WorldInternal::DiscardStaged(world, *r);
    // Only what this World read is offered; what came from the store is there already.
    if (!stamp.path.empty()) Share(key, templ, {std::move(stamp)});
    return templ;
}

}  // namespace engine
