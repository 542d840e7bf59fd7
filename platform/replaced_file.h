// The one way orvex writes a file under a name: the library, and every
// module that --extract writes. Replacing, the new file is made beside the
// name while the ending signals are held, registered for removal on them,
// written, closed and only then renamed over the name, so that whoever
// opens the name sees the old file or the whole new one; after a failure
// or on an ending signal it is removed and the name is left as it was. In
// place, the name itself is opened and emptied. Prints nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

enum WritePlace : int32_t {
    REPLACE_ATOMICALLY = 0,  // a new file beside the name, renamed over it
    WRITE_IN_PLACE = 1,      // the name itself: a device, a pipe, the file behind a link
};

struct ReplacedFile {
    FILE* stream;
    const char* name;            // as the user gave it
    std::string temporary_path;  // while replacing: the new file beside the name
    bool removable;              // in place: a plain regular file, removed after a failure
    std::string left_behind;     // after a failure: the file that could not be removed
};

// True when a new file may take the name's place: nothing stands there, a
// symbolic link (replaced itself, never followed), or a regular file that
// could be opened for writing. A rename alone would also replace a file
// that the user may not write.
bool may_be_replaced(const char* name);

// Opens the file for writing. Replacing, false at once when the name may
// not be replaced; a name where no new file can be made beside it, or
// whose owner and group a new file cannot get, is written in place
// instead, but a link never is. False when the name cannot be opened, or
// is one that the system keeps for a device (Windows' aux or nul.lib, but
// not NUL itself); nothing has changed then.
bool open_replaced_file(ReplacedFile& file, const char* name, WritePlace place);

// Replacing only: the new file beside the name, as open_replaced_file
// makes it, and false where that would write in place instead; nothing
// has changed then.
bool open_file_beside(ReplacedFile& file, const char* name);

// After a failed write: closes the stream, then removes the new file and
// leaves the name as it was, or, in place, removes a plain regular file
// and leaves anything else. False when the file to remove is still there;
// left_behind then names it, for the caller to report. errno stays as it
// was.
bool discard_replaced_file(ReplacedFile& file);

// Closes the stream and, when replacing, puts the new file in the name's
// place. False when either failed; the file is then discarded.
bool finish_replaced_file(ReplacedFile& file);
