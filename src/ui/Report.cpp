#include "ui/Report.h"

#include <deque>
#include <fstream>
#include <sstream>

#include "shared/Utf8.h"

namespace kestrow {

namespace {

std::string readLog(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

}  // namespace

std::string logTail(const std::string& text, std::size_t count) {
    std::deque<std::string_view> lines;
    std::string_view rest = text;
    while (!rest.empty()) {
        auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty()) continue;
        lines.push_back(line);
        if (lines.size() > count) lines.pop_front();
    }
    std::string tail;
    for (std::string_view line : lines) {
        if (!tail.empty()) tail += '\n';
        tail += line;
    }
    return tail;
}

std::string composeReport(const ReportFacts& facts, const std::filesystem::path& logFile) {
    std::vector<std::string> problems;
    if (facts.problem) problems.push_back(*facts.problem);
    problems.insert(problems.end(), facts.simulatorProblems.begin(), facts.simulatorProblems.end());
    std::string problemText;
    for (const auto& problem : problems) problemText += (problemText.empty() ? "" : "\n") + problem;
    if (problemText.empty()) problemText = "none";
    std::string browserText;
    for (const auto& line : facts.browser) browserText += "\n" + line;

    return "Kestrow report\nVersion " + facts.appVersion + ", " + facts.operatingSystem +
           "\nSimulator kit: " + facts.developerDir.value_or("not found") +
           "\nStatus: " + facts.summary + browserText + "\nProblems: " + problemText + "\n\n" +
           // A line of another writer (a tool, the platform) may not be UTF-8: it
           // must not cost the rest of the tail. No line feed is part of a character.
           repairedUTF8(logTail(readLog(logFile)));
}

}  // namespace kestrow
