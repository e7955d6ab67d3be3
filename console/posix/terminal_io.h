// The standard streams in large blocks, through the terminal's owner.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

#include "console/token_reader.h"

namespace starsign {

class FixedTextRuns;
class Terminal;

// Output held in a large block until it is full or flush() is called. Each block starts
// and ends between whole texts, and records where each text in it ends, so that a write to
// a terminal cut short by an ending signal can be finished up to a whole text; elsewhere,
// where nothing is finished, only where each write ends.
class TerminalOutput {
 public:
  explicit TerminalOutput(Terminal& terminal);
  // `texts` is one whole text (a character string or an escape sequence), or several one
  // after another: `innerEnds` are the offsets in `texts` where each but the last ends.
  void write(std::string_view texts, std::span<const std::uint32_t> innerEnds = {}) {
    if (used_ + texts.size() > kBlockSize || texts_ + innerEnds.size() >= kMostTexts) {
      return writeAfterFlush(texts, innerEnds);
    }
    append(texts, innerEnds);
  }
  void flush();

 private:
  // What cat and its kind read at a time: a reader of the pipe then takes a whole block per
  // read, which halves its reads as well as the program's writes.
  static constexpr std::size_t kBlockSize = 128 * 1024;
  // Room for the ends of a block's texts at 16 bytes per text on average (the dialogue's are
  // longer); a block of more texts is written out early.
  static constexpr std::size_t kMostTexts = kBlockSize / 16;

  void writeAfterFlush(std::string_view texts, std::span<const std::uint32_t> innerEnds);
  void appendInnerEnds(std::span<const std::uint32_t> innerEnds);
  void append(std::string_view texts, std::span<const std::uint32_t> innerEnds) {
    std::memcpy(block_.get() + used_, texts.data(), texts.size());
    if (keepsInnerEnds_) appendInnerEnds(innerEnds);
    used_ += texts.size();
    textEnds_[texts_++] = static_cast<std::uint32_t>(used_);
  }

  Terminal& terminal_;
  // Where no cut text is finished, one end per write is enough.
  const bool keepsInnerEnds_;
  // Not cleared: only bytes written into it are sent.
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;  // bytes waiting in block_
  // Where each of the texts_ texts in block_ ends. Not cleared either.
  std::unique_ptr<std::uint32_t[]> textEnds_;
  std::size_t texts_ = 0;
};

// Input that writes out all output before every read, so that the user sees it before the
// program waits, and none is lost when the read fails. The fixed texts put out last are
// what the read answers: the terminal shows them again when a stop interrupted it.
class TerminalInput final : public ByteSource {
 public:
  TerminalInput(Terminal& terminal, TerminalOutput& output, const FixedTextRuns& shown)
      : terminal_(terminal), output_(output), shown_(shown) {}
  std::size_t read(std::span<char> buffer) override;

 private:
  Terminal& terminal_;
  TerminalOutput& output_;
  const FixedTextRuns& shown_;
};

}  // namespace starsign
