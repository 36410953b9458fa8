#pragma once
// The fetcher's stream: at most so many bytes of a download, cancelled with it, and given out
// no faster than the player page reads it.

#include <gio/gio.h>

#include <cstdint>
#include <memory>
#include <string>

namespace zelmora::gtk::flash {

// How far the player page has read a download (it says so as it reads).
struct Pace {
  std::int64_t read = 0;
};

// A stream that reads base and fails with G_IO_ERROR_MESSAGE_TOO_LARGE past most bytes; its
// reads end when cancellable (the download's) is cancelled, and its end cancels it. finished
// is told when the stream goes, overflowed once when the download goes over most. prefix:
// bytes already read from base, given out first; they count towards most. The caller owns
// the one ref.
GInputStream* cappedStreamNew(GInputStream* base, GCancellable* cancellable, std::int64_t most,
                              void (*finished)(GCancellable*), std::string prefix = {},
                              void (*overflowed)(GCancellable*) = nullptr);

// From now on the stream gives out at most a window ahead of what pace says was read.
void paceCappedStream(GInputStream* capped, std::shared_ptr<Pace> pace);

}  // namespace zelmora::gtk::flash
