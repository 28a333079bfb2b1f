#include "app/Entry.h"
#include "app/Roles.h"
#include "app/Usage.h"
#include "platform/LargeBlocks.h"
#include "platform/TerminationSignals.h"

int main(int argc, char** argv) {
    // A peer may send messages of up to 32 MB: once handled, their memory goes back.
    kestrow::returnLargeBlocksWhenFreed();
    // Take SIGINT/SIGTERM first: a stop asked for while the process is still
    // starting must end it in order too, not by the signal's default action.
    kestrow::terminationFd();
    return kestrow::runEntry(argc, argv,
                             kestrow::Roles{
                                 .hub = kestrow::runHub,
                                 .showPanel = kestrow::showHubPanel,
                                 .host = kestrow::runHost,
                                 .usage = kestrow::usage(),
                             });
}
