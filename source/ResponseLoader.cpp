#include "ResponseLoader.h"
#include "Microphones.h"

#include "BinaryData.h"

ResponseLoader::ResponseLoader (FastConvolution& convolution)
    : juce::Thread ("LOFTMERE response loader"), engine (convolution)
{
    startThread();
}

ResponseLoader::~ResponseLoader()
{
    signalThreadShouldExit();
    wake_up.signal();
    stopThread (10000);
}

void ResponseLoader::load (int index)
{
    const juce::ScopedLock lock (load_lock);
    const auto& entry = Microphones::table[(size_t)Microphones::valid_or_default (index)];
    int size = 0;
    const auto* data = BinaryData::getNamedResource (entry.resource, size);
    jassert (data != nullptr);
    if (data != nullptr && engine.load_ir (data, (size_t)size))
    {
        loaded_index = Microphones::valid_or_default (index);
        ++loads;
    }
}

void ResponseLoader::load_now (int index)
{
    // This load is the latest word: an older request still waiting is dropped, and a response
    // already in force is not derived and faded in again.
    requested_index = -1;
    const juce::ScopedLock lock (load_lock);
    if (loaded_index.load() == Microphones::valid_or_default (index))
        return;
    load (index);
}

void ResponseLoader::request (int index)
{
    requested_index = Microphones::valid_or_default (index);
    requests_made.fetch_add (1);
    wake_up.signal();
}

bool ResponseLoader::wait_until_idle (int timeout_ms) const
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeout_ms;
    while (requests_done.load() < requests_made.load())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (2);
    }
    return true;
}

void ResponseLoader::run()
{
    while (!threadShouldExit())
    {
        wake_up.wait (-1);
        for (;;)
        {
            const auto made = requests_made.load();
            if (const auto index = requested_index.exchange (-1); index >= 0 && !threadShouldExit())
                load (index);
            requests_done = made;
            if (requests_made.load() == made || threadShouldExit())
                break;
        }
    }
}
