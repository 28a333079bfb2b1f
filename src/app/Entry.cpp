#include "app/Entry.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/CommandLine.h"
#include "base/Error.h"
#include "log/Log.h"
#include "pairing/ProcessGlobals.h"
#include "platform/CoreDumps.h"
#include "platform/EndOfInput.h"
#include "platform/Environment.h"
#include "platform/Places.h"
#include "platform/SingleInstance.h"

namespace fs = std::filesystem;

namespace kestrow {

namespace {

// The runtime folder that holds the single-instance lock, or the text for a
// start that cannot use it.
fs::path guardFolder() {
    try {
        return places::runtimeDir();
    } catch (const Error& error) {
        throw Error(error.domain(), error.code(), SingleInstance::unusableFolderText(error.what()));
    }
}

}  // namespace

int runEntry(int argc, const char* const* argv, const Roles& roles) {
    const std::span<const char* const> arguments(argv + std::min(argc, 1), argv + argc);
    const CommandLine line = CommandLine::read(arguments);
    if (line.ask == CommandLine::Ask::usage) {
        std::fputs(roles.usage.c_str(), stdout);
        return 0;
    }
    // Before anything holds the code or its key. Neither role reads a code from
    // its environment: one exported there would only reach every child.
    disableCoreDumps();
    removeFromEnvironment("KESTROW_CODE");
    removeFromEnvironment("KESTROW_PAIRING_KEY");
    ProcessGlobals globals;
    globals.requested = parseRequested(arguments);
    globals.logFile = defaultLogFile();
    // Before any thread logs; a stream the hub started writes the hub's log too.
    keepLogBounded(globals.logFile);

    std::unique_ptr<SerialQueue> instanceQueue;
    std::unique_ptr<SingleInstance> instance;
    int terminal = -1;
    if (!globals.requested) {
        instanceQueue = std::make_unique<SerialQueue>("instance");
        // The guard fails closed: a start that cannot make sure it is the only hub runs none.
        try {
            instance = SingleInstance::claim(guardFolder(), *instanceQueue, roles.showPanel,
                                             {.log = [](const std::string& line) { log(line); }});
            if (!instance) return 0;  // the running hub shows its panel instead
        } catch (const Error& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
        std::error_code ignored;
        fs::create_directories(globals.logFile.parent_path(), ignored);
        // The previous log moves aside on every hub start.
        const LogFile logFile(globals.logFile);
        logFile.rotate();
        terminal = logFile.redirectOutput();
    }

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGPIPE, SIG_IGN);
    // The hub reads commands from its terminal; started in the background it must
    // not be stopped for that, its reads just fail.
    if (!globals.requested) std::signal(SIGTTIN, SIG_IGN);

    globals.pairingFile = defaultPairingFile();
    setProcessGlobals(globals);

    if (globals.requested) {
        // The hub holds our input and never writes to it.
        if (std::getenv("KESTROW_HUB")) exitAtEndOfInput();
        roles.host(*globals.requested);
        return 1;  // the host role does not return
    }
    int status = roles.hub(terminal);
    instance.reset();  // before the queue that serves its socket
    return status;
}

}  // namespace kestrow
