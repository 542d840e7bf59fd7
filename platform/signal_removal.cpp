#include "signal_removal.h"

#include <atomic>

#include "platform.h"

namespace {

// Read by the handlers: a signal handler on POSIX systems, the console's
// handler thread on Windows. The kept path changes only while this is
// false, so no handler ever reads it half written.
std::atomic<bool> registered{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a handler may only use a lock-free flag");

bool handlers_installed = false;

}  // namespace

bool remove_on_signal(const char* path)
{
    registered = false;
    if (!handlers_installed) {
        install_removal_handlers();
        handlers_installed = true;
    }
    if (!keep_removal_path(path))
        return false;
    registered = true;
    return true;
}

void forget_on_signal()
{
    registered = false;
}

void remove_registered_file()
{
    if (registered.exchange(false))
        remove_kept_path();
}
