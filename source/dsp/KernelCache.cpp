/*
 * Gives callers with equal keys the same kernel set while it is alive. The map holds weak
 * pointers, plus a future while a build runs; strong references sit with the callers and in a
 * short list of recent sets. find_or_build claims a key under the lock, builds outside it, then
 * stores the set under the lock and wakes the waiters.
 */
#include "KernelCache.h"

#include <algorithm>

KernelCache& KernelCache::shared()
{
    static KernelCache cache;
    return cache;
}

KernelCache::Shared KernelCache::find_or_build (const Key& key, const Builder& build)
{
    std::promise<Shared> promise;
    std::shared_future<Shared> other_build;
    // Declared outside the locked scope so these references drop after the lock is released:
    // freeing a set runs the observer, which may itself call the cache.
    std::vector<Shared> no_longer_kept;
    {
        const std::lock_guard<std::mutex> guard (lock);
        drop_unused();
        auto& entry = entries[key];
        if (auto held = entry.set.lock())
        {
            no_longer_kept = keep (held);
            return held;
        }
        if (entry.building.valid())
            other_build = entry.building;
        else
            entry.building = promise.get_future().share();
    }
    // Another thread builds this set: wait for it here, outside the lock.
    if (other_build.valid())
        return other_build.get();

    Shared set;
    try
    {
        auto made = build();
        ++built;
        const auto observer = on_release;
        set = Shared (made.release(),
                      [observer] (const KernelSet* finished)
                      {
                          if (observer != nullptr && *observer)
                              (*observer) (*finished);
                          delete finished;
                      });
    }
    catch (...)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            // Erased before the waiters wake, so a later request starts a new build instead of
            // joining the failed one.
            entries.erase (key);
        }
        promise.set_exception (std::current_exception());
        throw;
    }

    {
        const std::lock_guard<std::mutex> guard (lock);
        auto& entry = entries[key];
        entry.set = set;
        // Waiters hold their own copies of the future. Left here, it would keep the set alive
        // through its stored result.
        entry.building = {};
        no_longer_kept = keep (set);
    }
    promise.set_value (set);
    return set;
}

void KernelCache::engine_added()
{
    const std::lock_guard<std::mutex> guard (lock);
    ++engines;
}

void KernelCache::engine_removed()
{
    std::vector<Shared> dropped;
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (--engines == 0)
            dropped.swap (recent);
    }
}

std::size_t KernelCache::alive()
{
    const std::lock_guard<std::mutex> guard (lock);
    drop_unused();
    return entries.size();
}

std::vector<KernelCache::Shared> KernelCache::keep (const Shared& set)
{
    std::vector<Shared> dropped;
    if (auto found = std::find (recent.begin(), recent.end(), set); found != recent.end())
        recent.erase (found);
    if (set->bytes() <= keep_bytes)
        recent.insert (recent.begin(), set);
    std::size_t total = 0;
    for (std::size_t i = 0; i < recent.size(); ++i)
    {
        total += recent[i]->bytes();
        // With a limit of 32 MiB, sets of 20, 10 and 5 MiB reach 35 at the third, so it and every
        // older one go.
        if (i >= kept_sets || total > keep_bytes)
        {
            dropped.assign (recent.begin() + (std::ptrdiff_t)i, recent.end());
            recent.resize (i);
            break;
        }
    }
    return dropped;
}

void KernelCache::drop_unused()
{
    // An expired entry still holds its key, and through it the recording. An entry under
    // construction has an empty pointer too, so its future is checked before erasing.
    for (auto it = entries.begin(); it != entries.end();)
        it = it->second.set.expired() && !it->second.building.valid() ? entries.erase (it) : std::next (it);
}
