// Panel preloading: panels loaded from scene files ahead of use, a few
// frames at a time, and handed out by key (docs/panel-preloading.md).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "base/Ref.h"
#include "base/Vector.h"

namespace cc {

class Node;

class CSPreload : public Ref {
public:
    struct PreloadCfg {
        std::string keyName;
        std::string csbName;
        std::string panelName;
        int32_t maxNum = 0;
    };
    using ProgressCallback = std::function<void(int)>;
    using DoneCallback = std::function<void()>;

    static CSPreload* getInstance();
    static void destroyInstance();
    ~CSPreload() override;

    // Copies `count` records and starts preloading them on the next frame;
    // a preload still running is dropped.
    void initPreload(const PreloadCfg* records, int count, const ProgressCallback& progress,
                     const DoneCallback& done);
    Node* getPanel(const std::string& keyName);
    Node* getCsbPanel(const std::string& keyName);
    int getPanelMaxNum(const std::string& keyName) const;
    void resetPanelMaxNum(const std::string& keyName, int maxNum);

    // Keys still waiting to be preloaded.
    size_t pendingCount() const { return _pending.size(); }
    size_t pooledCount(const std::string& keyName) const;

private:
    struct Entry {
        PreloadCfg record;
        Vector<Node*> pool;
    };

    CSPreload() = default;
    Node* loadPanel(const Entry& entry) const;
    void step(float);
    void stop();

    std::map<std::string, Entry> _entries;
    std::vector<std::string> _pending;
    size_t _total = 0;
    size_t _loaded = 0;
    ProgressCallback _progress;
    DoneCallback _done;
    bool _running = false;
    unsigned _generation = 0;
};

} // namespace cc
