#include "platform/FolderMoves.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace cc {

namespace {

struct Shown {
    std::shared_ptr<const FolderMoves> moves;
    int begun = 0;
};

// Never destroyed: a worker may end its moves after the exit handlers ran.
struct Registry {
    std::mutex mutex;
    std::vector<Shown> folders;
    std::atomic<int> count{0};
};

Registry& registry()
{
    static Registry* shown = new Registry();
    return *shown;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

void beginFolderMoves(FolderMoves moves)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto next = std::make_shared<const FolderMoves>(std::move(moves));
    for (Shown& shown : r.folders)
        if (shown.moves->folder == next->folder) {
            shown.moves = std::move(next);
            ++shown.begun;
            return;
        }
    r.folders.push_back({std::move(next), 1});
    r.count.store(static_cast<int>(r.folders.size()), std::memory_order_release);
}

void endFolderMoves(const std::string& folder)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto it = r.folders.begin(); it != r.folders.end(); ++it)
        if (it->moves->folder == folder) {
            if (--it->begun == 0)
                r.folders.erase(it);
            break;
        }
    r.count.store(static_cast<int>(r.folders.size()), std::memory_order_release);
}

PlannedPlace plannedPlace(const std::string& path, std::string& from)
{
    Registry& r = registry();
    if (r.count.load(std::memory_order_acquire) == 0)
        return PlannedPlace::Here;
    std::shared_ptr<const FolderMoves> moves;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        for (const Shown& shown : r.folders)
            if (startsWith(path, shown.moves->folder)) {
                moves = shown.moves;
                break;
            }
    }
    if (!moves)
        return PlannedPlace::Here;
    const std::string relative = path.substr(moves->folder.size());
    // The staged files themselves are read where they are.
    if (relative.empty() || (!moves->stagedFolder.empty() && startsWith(relative + '/', moves->stagedFolder)))
        return PlannedPlace::Here;
    const auto renamed = moves->renames.find(relative);
    if (renamed != moves->renames.end()) {
        from = moves->folder + renamed->second;
        return PlannedPlace::Elsewhere;
    }
    if (moves->removals.count(relative))
        return PlannedPlace::Removed;
    if (moves->stagedFolder.empty())
        return PlannedPlace::Here;
    from = moves->folder + moves->stagedFolder + relative;
    return PlannedPlace::Elsewhere;
}

} // namespace cc
