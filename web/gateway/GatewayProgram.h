#pragma once

namespace kestrow::web {

// kestrow-web as the hub runs it: the pairing key from the pipe KESTROW_KEY_FD names,
// the hub's name from KESTROW_NAME, the port from KESTROW_WEB_PORT (7443 when unset),
// the certificate kept beside the pairing code, the web app's files from
// <bin>/../share/kestrow/web. Writes "listening <port> <fingerprint>" once it
// listens, or "failed <sentence>" and returns 1; ends the process (status 0) when
// standard input ends.
int runGateway();

}  // namespace kestrow::web
