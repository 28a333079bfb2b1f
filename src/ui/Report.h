#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrow {

// What the diagnostic report shows besides the log.
struct ReportFacts {
    std::string appVersion;
    std::string operatingSystem;
    std::optional<std::string> developerDir = {};  // the kit's folder in use, absent when none
    std::string summary;
    std::optional<std::string> problem = {};
    std::vector<std::string> simulatorProblems = {};  // and the browser gateway's
    std::vector<std::string> browser = {};            // the lines after the status
};

// The text a user pastes into a message: title, version, the simulator kit's
// Developer folder, status, browser access and problems, an empty line, then the
// last 150 non-empty lines of the log (nothing of it when the file cannot be
// read), with every part that is not UTF-8 replaced by U+FFFD.
std::string composeReport(const ReportFacts& facts, const std::filesystem::path& logFile);

// The last `count` non-empty lines of text, joined with line feeds.
std::string logTail(const std::string& text, std::size_t count = 150);

}  // namespace kestrow
