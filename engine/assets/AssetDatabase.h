#pragma once
// Named assets: templates, and every kind a module registers (clips, controllers, meshes, sounds).
//
// Assets load on first use from assetsRoot/<folder>/<name>.<ext> and stay cached; assets made
// in code (synthesized sounds, primitive meshes) are added by name. What a kind makes from its
// files alone is also kept in the process's SharedAssets, which loaders consult before reading.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/assets/SharedAssets.h"
#include "engine/data/DataFile.h"

namespace engine {

class Template;
class World;

class AssetDatabase {
public:
    // Loads the asset `name` or returns null and sets `error` (naming the file and the fault).
    using Loader = std::function<std::shared_ptr<const void>(const std::string& name, std::string& error)>;

    // `shared`: the store to share immutable assets through; null for the process's.
    AssetDatabase(World& world, std::string root, std::shared_ptr<SharedAssets> shared = nullptr);
    ~AssetDatabase();

    const std::string& Root() const { return root; }
    // assetsRoot/folder/name + extension
    std::string PathOf(const std::string& folder, const std::string& name, const std::string& extension) const;
    // Reads a data file through ReadDataFile, under this database's size limit; `stamp`, when
    // given, records the file for the shared store.
    bool ReadFile(const std::string& path, std::string& text, std::string& error, FileStamp* stamp = nullptr) const;
    // Files this database has read (for the shared store's checks too): a load that reads
    // nothing again took everything from the store.
    std::size_t FilesRead() const { return filesRead; }
    // Lowers (or raises) that limit, so a test needs no large file to meet it.
    void SetMaxFileBytes(std::size_t bytes) { maxFileBytes = bytes; }

    void RegisterKind(std::type_index kind, std::string kindName, Loader loader);
    template <class A>
    void RegisterKind(std::string kindName,
                      std::function<std::shared_ptr<const A>(const std::string&, std::string&)> load) {
        RegisterKind(typeid(A), std::move(kindName),
                     [load = std::move(load)](const std::string& n, std::string& e) -> std::shared_ptr<const void> {
                         return load(n, e);
                     });
    }

    // The loader of a kind (empty if none), so a module can put its own in front and fall back to it.
    Loader LoaderOf(std::type_index kind) const;

    void Add(std::type_index kind, const std::string& name, std::shared_ptr<const void> asset);
    template <class A>
    void Add(const std::string& name, std::shared_ptr<const A> asset) {
        Add(typeid(A), name, std::static_pointer_cast<const void>(std::move(asset)));
    }

    std::shared_ptr<const void> Find(std::type_index kind, const std::string& name, std::string* error = nullptr);
    template <class A>
    std::shared_ptr<const A> Find(const std::string& name, std::string* error = nullptr) {
        return std::static_pointer_cast<const A>(Find(typeid(A), name, error));
    }
    std::shared_ptr<const Template> FindTemplate(const std::string& name, std::string* error = nullptr);
    // The shared asset under `key` (a kind and the file's path, or a name for one made in code),
    // null when absent or its files changed. A loader checks here before it reads.
    template <class A>
    std::shared_ptr<const A> FindShared(const std::string& key) {
        return std::static_pointer_cast<const A>(shared->Find(key, maxFileBytes, filesRead));
    }
    // Offers an asset to the shared store: it arrives there once the outermost LoadScope open now
    // is accepted (at once when none is), and never if that load is refused.
    void Share(std::string key, std::shared_ptr<const void> asset, std::vector<FileStamp> files);

    // One load (a scene, a template's copy, a Find): what it offers the shared store is kept
    // back until it is accepted, and dropped if it is not. Scopes nest; the outermost publishes.
    class LoadScope {
    public:
        explicit LoadScope(AssetDatabase& assets);
        ~LoadScope();
        LoadScope(const LoadScope&) = delete;
        LoadScope& operator=(const LoadScope&) = delete;
        void Accept() { accepted = true; }

    private:
        AssetDatabase& assets;
        std::size_t pendingBefore;
        bool accepted = false;
    };

    // Whether a file for the asset exists (without loading it).
    bool Exists(const std::string& folder, const std::string& name, const std::string& extension) const;
    // The names of the assets with files root/folder/NAME + extension, sorted; none when the
    // folder cannot be read. Static, so it answers before any World exists (`horde --help`).
    static std::vector<std::string> NamesIn(const std::string& root, const std::string& folder,
                                            const std::string& extension);

private:
    struct Kind {
        std::string name;
        Loader loader;
        std::map<std::string, std::shared_ptr<const void>> cache;
        std::set<std::string> loading;  // names being loaded, so a template that names itself resolves
    };
    std::shared_ptr<const void> LoadTemplate(const std::string& name, std::string& error);

    World& world;
    std::string root;
    std::size_t maxFileBytes = kMaxDataFileBytes;
    std::map<std::type_index, Kind> kinds;
    std::shared_ptr<SharedAssets> shared;
    std::vector<std::pair<std::string, SharedAssets::Entry>> pending;  // offered inside open scopes
    int openScopes = 0;
    mutable std::size_t filesRead = 0;
};

}  // namespace engine
