/*
 * Fills a pool of ready nodes for each key from scene files, so a later request need not wait for
 * a load. initPreload copies the records, queues their keys and schedules step, which handles one
 * key per tick, reports a percentage and, once the queue is empty, stops and calls the done
 * callback. getPanel takes from the pool and loads on the spot when it is empty. A callback may
 * start another preload or destroy the instance, so stop raises a generation counter that step
 * compares after reporting progress.
 */
#include "studio/CSPreload.h"

#include <algorithm>
#include <functional>

#include "2d/Director.h"
#include "2d/Node.h"
#include "base/RefPtr.h"
#include "base/Scheduler.h"
#include "studio/CSLoader.h"

namespace cc {

namespace {

CSPreload* s_preload = nullptr;

const std::string kStepKey = "CSPreload";

// The first node of that name, depth first, the root included.
Node* findNamed(Node* node, const std::string& name)
{
    if (node->getName() == name)
        return node;
    for (Node* child : node->getChildren())
        if (Node* found = findNamed(child, name))
            return found;
    return nullptr;
}

} // namespace

CSPreload* CSPreload::getInstance()
{
    if (!s_preload)
        s_preload = new CSPreload();
    return s_preload;
}

void CSPreload::destroyInstance()
{
    if (!s_preload)
        return;
    CSPreload* preload = s_preload;
    // Cleared before the release, so a getInstance call made while the old object goes away builds
    // a new one.
    s_preload = nullptr;
    preload->stop();
    preload->release();
}

CSPreload::~CSPreload() { stop(); }

void CSPreload::stop()
{
    if (_running)
        Director::getInstance()->getScheduler()->unschedule(kStepKey, this);
    _running = false;
    _pending.clear();
    _progress = nullptr;
    _done = nullptr;
    // Also raised by the stop at the start of initPreload, so step notices a restart as well as an
    // end.
    ++_generation;
}

void CSPreload::initPreload(const PreloadCfg* records, int count, const ProgressCallback& progress,
                            const DoneCallback& done)
{
    // Drops the queue and the callbacks but leaves _entries, so pools of keys missing from the new
    // records can still be used.
    stop();
    for (int i = 0; records && i < count; ++i) {
        const PreloadCfg& record = records[i];
        if (record.keyName.empty())
            continue;
        Entry& entry = _entries[record.keyName];
        entry.record = record;
        entry.record.maxNum = std::max(record.maxNum, 0);
        entry.pool.clear();
        // A repeated key is queued once, at its last place and with its last record: a, b, a
        // becomes b, a with a total of 2.
        _pending.erase(std::remove(_pending.begin(), _pending.end(), record.keyName), _pending.end());
        _pending.push_back(record.keyName);
    }
    _total = _pending.size();
    _loaded = 0;
    _progress = progress;
    _done = done;
    _running = true;
    // Scheduled even when no key was queued, so the done callback comes from a tick and not from
    // inside this call.
    Director::getInstance()->getScheduler()->schedule([this](float dt) { step(dt); }, this, 0.0f, false,
                                                      kStepKey);
}

void CSPreload::step(float)
{
    // Holds the object while callbacks run, since one of them may call destroyInstance.
    RefPtr<CSPreload> keep(this);
    const unsigned generation = _generation;
    if (!_pending.empty()) {
        const std::string key = _pending.front();
        _pending.erase(_pending.begin());
        auto found = _entries.find(key);
        if (found != _entries.end())
            for (int i = int(found->second.pool.size()); i < found->second.record.maxNum; ++i) {
                Node* panel = loadPanel(found->second);
                // A failed load ends the filling of this key, but the key still counts as loaded,
                // so the percentage can reach 100.
                if (!panel)
                    break;
                found->second.pool.pushBack(panel);
            }
        ++_loaded;
        if (_progress) {
            // Called through a copy, because stop would otherwise clear the function while it
            // runs. With three keys it gets 33, 66 and 100.
            const ProgressCallback progress = _progress;
            progress(int(_loaded * 100 / _total));
            if (generation != _generation)
                return;
        }
        if (!_pending.empty())
            return;
    }
    // Moved out before stop clears it, and called last so that it can start a new preload.
    const DoneCallback done = std::move(_done);
    stop();
    if (done)
        done();
}

Node* CSPreload::loadPanel(const Entry& entry) const
{
    Node* scene = CSLoader::createNode(entry.record.csbName);
    if (!scene || entry.record.panelName.empty())
        return scene;
    Node* panel = findNamed(scene, entry.record.panelName);
    if (!panel) {
        log("preload %s: no panel '%s' in %s", entry.record.keyName.c_str(), entry.record.panelName.c_str(),
            entry.record.csbName.c_str());
        return nullptr;
    }
    if (panel != scene) {
        // Leaving the parent drops the parent's reference, so this one keeps the panel alive until
        // the autorelease pool takes over. Passing false keeps its actions and scheduled
        // callbacks.
        panel->retain();
        panel->removeFromParentAndCleanup(false);
        panel->autorelease();
    }
    return panel;
}

Node* CSPreload::getPanel(const std::string& keyName)
{
    auto found = _entries.find(keyName);
    if (found == _entries.end())
        return nullptr;
    Vector<Node*>& pool = found->second.pool;
    // maxNum limits only what is pooled: an empty pool leads to a load at once, and nothing
    // refills it here.
    if (pool.empty())
        return loadPanel(found->second);
    Node* panel = pool.front();
    // Retained first, as erasing from the pool releases its reference.
    panel->retain();
    panel->autorelease();
    pool.erase(pool.begin());
    return panel;
}

Node* CSPreload::getCsbPanel(const std::string& keyName)
{
    auto found = _entries.find(keyName);
    return found == _entries.end() ? nullptr : CSLoader::createNode(found->second.record.csbName);
}

int CSPreload::getPanelMaxNum(const std::string& keyName) const
{
    auto found = _entries.find(keyName);
    return found == _entries.end() ? 0 : found->second.record.maxNum;
}

void CSPreload::resetPanelMaxNum(const std::string& keyName, int maxNum)
{
    auto found = _entries.find(keyName);
    if (found == _entries.end())
        return;
    // Raising the limit loads nothing by itself, though a key still in the queue is filled up to
    // the new limit. Lowering it drops panels from the back.
    found->second.record.maxNum = std::max(maxNum, 0);
    while (int(found->second.pool.size()) > found->second.record.maxNum)
        found->second.pool.popBack();
}

size_t CSPreload::pooledCount(const std::string& keyName) const
{
    auto found = _entries.find(keyName);
    return found == _entries.end() ? 0 : size_t(found->second.pool.size());
}

} // namespace cc
