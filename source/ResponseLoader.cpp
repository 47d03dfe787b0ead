/*
 * Feeds the convolution engine one response at a time, from the loader's own thread or the
 * caller's. The request calls go through post() into a single waiting slot, which run() empties
 * after a wake-up; load_now() clears that slot and works on the calling thread. Both paths end in
 * load(), where load_lock keeps the engine and the record of what is loaded in step. The counters
 * requests_made and requests_done let wait_until_idle() tell when the thread has caught up.
 */
#include "ResponseLoader.h"
#include "Microphones.h"

#include "BinaryData.h"

ResponseLoader::ResponseLoader (FastConvolution& convolution, std::function<void (const UserResponseResult&)> on_file_read)
    : juce::Thread ("LOFTMERE response loader"), engine (convolution), file_read (std::move (on_file_read))
{
    startThread();
}

ResponseLoader::~ResponseLoader()
{
    // The exit flag goes up before the wake-up, so run() finds it set when its endless wait ends.
    // A load under way gets up to ten seconds to finish.
    signalThreadShouldExit();
    wake_up.signal();
    stopThread (10000);
}

void ResponseLoader::load (const Request& request)
{
    // Both callers already hold this lock; it is recursive, so taking it again here does not
    // block.
    const std::scoped_lock lock (load_lock);
    if (request.file != juce::File())
    {
        // Read here, off the window's thread; a good file plays, a bad one changes nothing.
        auto result = user_response::read_file (request.file);
        if (result.response != nullptr && engine.load_response (result.response->playable()))
        {
            // The record changes only after the engine has accepted the response, so after a
            // failure it still names what was loaded before.
            loaded_response = result.response;
            loaded_index = own_response;
            ++loads;
        }
        else if (result.error.isEmpty())
        {
            // No error message at this point means the file was read but the engine turned it
            // down; an error from read_file() is passed on as it is.
            result = {nullptr, request.file.getFileName() + " cannot be played."};
        }
        if (file_read)
            file_read (result);
        return;
    }

    if (request.response != nullptr)
    {
        if (engine.load_response (request.response->playable()))
        {
            loaded_response = request.response;
            loaded_index = own_response;
            ++loads;
        }
        return;
    }

    const auto index = Microphones::valid_or_default (request.microphone);
    const auto& entry = Microphones::table[(size_t) index];
    int size = 0;
    const auto* data = BinaryData::getNamedResource (entry.resource, size);
    jassert (data != nullptr);
    if (data != nullptr && engine.load_ir (data, (size_t) size))
    {
        loaded_response = nullptr;
        loaded_index = index;
        ++loads;
    }
}

void ResponseLoader::load_now (int index)
{
    // This load is the latest word: an older request still waiting is dropped, and a response
    // already in force is not derived and faded in again.
    {
        const std::scoped_lock lock (pending_lock);
        pending.reset();
    }
    // Waits out a load the loader's thread has begun, so the comparison sees its outcome and this
    // load comes after it.
    const std::scoped_lock lock (load_lock);
    if (loaded_index.load() == Microphones::valid_or_default (index))
        return;
    load ({index, nullptr, {}});
}

void ResponseLoader::load_now (std::shared_ptr<const UserResponse> response)
{
    {
        const std::scoped_lock lock (pending_lock);
        pending.reset();
    }
    const std::scoped_lock lock (load_lock);
    if (response == nullptr || (loaded_index.load() == own_response && loaded_response == response))
        return;
    load ({-1, std::move (response), {}});
}

void ResponseLoader::post (Request request)
{
    {
        const std::scoped_lock lock (pending_lock);
        // The slot is filled before the counter rises; the reverse would let run() count this
        // request as done without having loaded it.
        pending = std::move (request);
    }
    requests_made.fetch_add (1);
    wake_up.signal();
}

void ResponseLoader::request (int index) { post ({Microphones::valid_or_default (index), nullptr, {}}); }

void ResponseLoader::request (std::shared_ptr<const UserResponse> response)
{
    if (response != nullptr)
        post ({-1, std::move (response), {}});
}

void ResponseLoader::request_file (const juce::File& file) { post ({-1, nullptr, file}); }

bool ResponseLoader::wait_until_idle (int timeout_ms) const
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeout_ms;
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
    while (! threadShouldExit())
    {
        wake_up.wait (-1);
        for (;;)
        {
            // Read before the slot is emptied: a request posted in between may be loaded in this
            // round, but the counts then differ and a further round marks it done.
            const auto made = requests_made.load();
            std::optional<Request> request;
            {
                const std::scoped_lock lock (pending_lock);
                request.swap (pending);
            }
            if (request && ! threadShouldExit())
            {
                const std::scoped_lock lock (load_lock);
                // A room or response already in force is not loaded again.
                const bool same_room = request->file == juce::File() && request->response == nullptr
                                       && loaded_index.load() == request->microphone;
                const bool same_response = request->response != nullptr && loaded_index.load() == own_response
                                           && loaded_response == request->response;
                if (! same_room && ! same_response)
                    load (*request);
            }
            requests_done = made;
            if (requests_made.load() == made || threadShouldExit())
                break;
        }
    }
}
