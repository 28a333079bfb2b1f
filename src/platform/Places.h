#pragma once

#include <filesystem>

namespace kestrow::places {

// The user's folders, following the XDG base directory rules: a variable that is
// unset, empty or not an absolute path falls back to the default under HOME.
std::filesystem::path home();
std::filesystem::path configHome();  // $XDG_CONFIG_HOME, else ~/.config
std::filesystem::path stateHome();   // $XDG_STATE_HOME, else ~/.local/state
std::filesystem::path dataHome();    // $XDG_DATA_HOME, else ~/.local/share
std::filesystem::path tempDir();     // $TMPDIR, else /tmp

// $XDG_RUNTIME_DIR/kestrow, else /tmp/kestrow-<uid>; created with mode 700 on
// first use. Throws kestrow::Error ("Places") when it cannot be created, or when
// the fallback exists but is not a private folder of this user.
std::filesystem::path runtimeDir();

// The running executable, and the resources installed beside it
// (<prefix>/libexec/kestrow for <prefix>/bin/kestrow; the build tree has the same layout).
std::filesystem::path executable();
std::filesystem::path resourcesDir();

// The stand-in simulator kit's home: $KESTROW_SIMKIT_HOME, else <dataHome>/kestrow-simkit.
std::filesystem::path simkitHome();

}  // namespace kestrow::places
