// The one loop through which bytes leave the program, with its one error policy: an
// interrupted or refused write (EINTR, EAGAIN) is retried once the caller has acted on it,
// a write that takes nothing or fails otherwise ends the dialogue.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace starsign {

// Whole texts one after another, to go out in one write: `innerEnds` are the offsets in
// `bytes` where each text but the last ends.
struct Texts {
  std::string_view bytes;
  std::span<const std::uint32_t> innerEnds;
};

// What the loop leaves to whoever writes: how one write is made, and what to do when it
// is interrupted or the output is full. `unfinished` is what is left of the whole text the
// output stands in, empty when it stands between whole texts.
class WriteWaits {
 public:
  virtual ssize_t writeSome(int fd, std::string_view bytes) = 0;
  virtual void interrupted(std::string_view unfinished) = 0;
  virtual void waitUntilWritable(int fd, std::string_view unfinished) = 0;

 protected:
  ~WriteWaits() = default;
};

// Writes all of `bytes` to `fd`. `textEnds` are the offsets in `bytes`, in order, where
// whole texts end; the end of `bytes` is one in any case.
void writeAll(int fd, std::string_view bytes, std::span<const std::uint32_t> textEnds,
              WriteWaits& waits);

// Writes all of `bytes` to `fd` with nothing else to answer: for output before the
// terminal is taken over, such as --help.
void writePlainly(int fd, std::string_view bytes);

}  // namespace starsign
