#include "console/posix/key_wait.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <span>
#include <string_view>

#include "console/posix/key_press.h"
#include "console/posix/terminal.h"
#include "console/token_reader.h"

namespace starsign {
namespace {

// How long the bytes of one key press may lag behind each other: escape sequences and
// multi-byte characters arrive together, even over a slow link.
constexpr std::chrono::milliseconds kKeyPressGap(100);

// How long the pieces of a paste may lag behind each other. The kernel also holds back
// what its queue has no room for and hands it over once a read makes room: right after
// each read, so a look at once would miss it.
constexpr std::chrono::milliseconds kPasteGap(30);

// The terminal's input as the wait reads it: straight, with nothing to show again after a
// stop, which only the word prompt does.
class KeyWaitInput final : public ByteSource {
 public:
  explicit KeyWaitInput(Terminal& terminal) : terminal_(terminal) {}
  std::size_t read(std::span<char> buffer) override { return terminal_.read(buffer); }

 private:
  Terminal& terminal_;
};

// The input the wait holds: the last bytes of those the token reader has not handed out,
// from the end of the line being answered on.
class HeldBytes {
 public:
  HeldBytes(TokenReader& tokens, Terminal& terminal) : tokens_(tokens), input_(terminal) {
    const std::string_view unread = tokens.unread();
    const std::size_t lineEnd = unread.find('\n');
    if (lineEnd != std::string_view::npos) size_ = unread.size() - lineEnd - 1;
  }

  std::string_view bytes() const {
    const std::string_view unread = tokens_.unread();
    return unread.substr(unread.size() - size_);
  }
  std::size_t size() const { return size_; }

  // One more read after them; false at the end of the input, or when the reader has no
  // room left for more.
  bool readMore() {
    const std::size_t got = tokens_.readAhead(input_);
    size_ += got;
    return got > 0;
  }

  // They were a key press: the wait's, and no part of the next word.
  void take() {
    tokens_.forgetLast(size_);
    size_ = 0;
  }

 private:
  TokenReader& tokens_;
  KeyWaitInput input_;
  std::size_t size_ = 0;
};

}  // namespace

void waitForKeyOrTypedText(Terminal& terminal, TokenReader& tokens, TerminalCharset& charset) {
  HeldBytes held(tokens, terminal);
  // A whole line or an end of input in the terminal's queue is read as line input hands it
  // over, echoed already.
  if (held.size() == 0 && !tokens.endSeen() && terminal.inputQueued()) held.readMore();
  HeldInput judged = judgeHeldInput(held.bytes(), charset);
  if (judged == HeldInput::kText) return;
  // A key pressed ahead is taken. After an end of input seen already no key can come: the
  // next read meets the end.
  if (judged == HeldInput::kKeyPress || tokens.endSeen()) {
    held.take();
    return;
  }

  Terminal::KeyWait wait(terminal);
  // What the terminal holds now (a line still being typed) came while the kernel echoed;
  // what comes from now on has no echo but the program's. A byte that comes between the
  // switch and this count is taken for echoed: a race of microseconds, lost only to the eye.
  std::size_t echoed = held.size() + terminal.queuedBytes();
  while (judged != HeldInput::kText) {
    // Ended by a key press, a lone Escape whose gap passed, or the end of the input.
    if (judged == HeldInput::kKeyPress ||
        (judged == HeldInput::kPartOfKeyPress && !terminal.waitForInput(kKeyPressGap)) ||
        !held.readMore()) {
      held.take();
      wait.finish();
      return;
    }
    judged = judgeHeldInput(held.bytes(), charset);
  }
  // Text, typed ahead or pasted: the rest of it is taken too, for as long as it keeps
  // coming, before line input comes back, which would hand over unechoed what came with echo
  // off. A byte that comes between the last look and the switch does go unechoed: again a
  // race of microseconds.
  for (;;) {
    if (echoed < held.size()) terminal.echo(held.bytes().substr(echoed));
    echoed = std::max(echoed, held.size());
    if (!terminal.waitForInput(kPasteGap) || !held.readMore()) break;
  }
  wait.finish();
}

}  // namespace starsign
