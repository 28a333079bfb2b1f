// simkit-app <bundle id> [arguments]: the process of an app launched in a device.
// It does nothing but exist, so the device's process list shows a real process a
// debugger can attach to, and it ends with the device runtime that started it.
// Like a debug build, it lets any debugger of its user attach (where Yama would
// allow only its ancestors).

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

int main() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    for (;;) ::pause();
}
