#pragma once

namespace kestrow {

// Ends this process (exit status 0, standard output flushed) as soon as its
// standard input ends, watched on a thread of its own: for a process whose
// parent holds the writing end and never writes, so that it ends with the parent.
void exitAtEndOfInput();

}  // namespace kestrow
