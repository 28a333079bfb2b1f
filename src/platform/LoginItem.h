#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrow {

// Whether Kestrow starts when the user logs in, kept the freedesktop way: an
// autostart entry <configHome>/autostart/kestrow.desktop that runs the executable.
// The entry counts as enabled while it exists and is not marked Hidden=true;
// turning it off deletes it (not every session honours a disabling key in it).
// Used from one thread at a time.
class LoginItem {
  public:
    LoginItem(std::filesystem::path entry, std::filesystem::path executable);

    // The user's entry, for the running executable.
    static LoginItem standard();

    const std::filesystem::path& entry() const { return entry_; }
    bool isEnabled() const;
    // Writes (atomically) or deletes the entry. Returns nothing on success, else a
    // sentence that says what failed; the entry is then as it was.
    std::optional<std::string> setEnabled(bool enabled);

    // The entry's text: Exec and TryExec name the executable.
    static std::string entryText(const std::filesystem::path& executable);

  private:
    std::filesystem::path entry_;
    std::filesystem::path executable_;
};

}  // namespace kestrow
