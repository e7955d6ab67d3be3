// The wait for a key after each answer, on a terminal: what it takes as the key press, and
// what it leaves to the next read as text typed or pasted ahead.
//
// The wait holds the input beyond the end of the line being answered: what was waiting
// when it began (in the token reader's block, or in the terminal's queue, a line still
// being typed included) and what it reads since. One rule, judgeHeldInput, judges what it
// holds each time more comes: one key press is taken and ends the wait; text ends it too
// and is left, in order, to the next read, and what of it came with echo off is echoed.
// The rest of the line being answered is no part of it: the next word on the same line
// waits for a key.
#pragma once

namespace starsign {

class Terminal;
class TerminalCharset;
class TokenReader;

void waitForKeyOrTypedText(Terminal& terminal, TokenReader& tokens, TerminalCharset& charset);

}  // namespace starsign
