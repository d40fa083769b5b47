#pragma once
#include <memory>
#include <mutex>
#include <utility>

// A value handed from one thread to another whole: the writer publishes a finished copy, a reader
// takes the latest one and keeps it alive for as long as it holds it. Neither side ever sees the
// other's half-made state, and a published value is freed only when its last reader lets it go.
// The add-ons use it for what the message thread edits and the render thread draws from, and for
// the masks the render thread makes and the message thread shows.
template <typename T>
class PublishedCopy
{
public:
    void publish (std::shared_ptr<const T> value)
    {
        const std::lock_guard<std::mutex> lock (guard);
        current.swap (value);
        // The old value (now in `value`) is released after the lock, outside the readers' way.
    }

    void publish (T value) { publish (std::make_shared<const T> (std::move (value))); }

    // The latest value, or null before the first publish.
    std::shared_ptr<const T> get() const
    {
        const std::lock_guard<std::mutex> lock (guard);
        return current;
    }

private:
    mutable std::mutex guard;
    std::shared_ptr<const T> current;
};
