// simkit-app <bundle id> [arguments]: the process of an app launched in a device.
// It does nothing but exist, so the device's process list shows a real process a
// debugger can attach to, and it ends with the device runtime that started it.

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

int main() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (;;) ::pause();
}
