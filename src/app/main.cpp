#include <csignal>

#include "app/Entry.h"
#include "app/Roles.h"

int main(int argc, char** argv) {
    return kestrow::runEntry(argc, argv, kestrow::Roles{
        .hub = kestrow::runHub,
        .showPanel = kestrow::showHubPanel,
        .host = kestrow::runHost,
    });
}
