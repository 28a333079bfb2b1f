#include "app/FakeTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace kestrow::test {

namespace {

fs::path callsFile() {
    return testRoot() / "xcrun-calls";
}

}  // namespace

fs::path fakeXcrun(const std::string& body) {
    fs::path launcher = testRoot() / "fake-xcrun";
    // Arguments end with the unit separator and calls with the record separator,
    // so that spaces and line feeds inside arguments survive the record.
    writeScript(launcher,
                "{ for a in \"$@\"; do printf '%s\\037' \"$a\"; done; printf '\\036'; } >> '" +
                    callsFile().string() + "'\n" + body);
    ::setenv("KESTROW_XCRUN", launcher.c_str(), 1);
    return launcher;
}

std::vector<std::vector<std::string>> xcrunCalls() {
    std::vector<std::vector<std::string>> calls;
    std::istringstream records(readFile(callsFile()));
    for (std::string line; std::getline(records, line, '\036');) {
        std::vector<std::string> call;
        std::istringstream words(line);
        for (std::string word; std::getline(words, word, '\037');) call.push_back(word);
        calls.push_back(call);
    }
    return calls;
}

}  // namespace kestrow::test

namespace kestrow {

void PrintTo(const XcrunResult& result, std::ostream* out) {
    *out << "{output " << testing::PrintToString(result.output) << ", error "
         << (result.error ? testing::PrintToString(*result.error) : "absent") << "}";
}

}  // namespace kestrow
