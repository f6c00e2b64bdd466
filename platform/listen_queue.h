#pragma once

// A listening socket's queue of connections not yet accepted, made longer: a server whose
// library listens with a short one drops the handshakes of a crowd arriving at once, and each
// of those clients waits a second for its SYN to be sent again.
namespace platform {

bool LengthenListenQueue(int socket, int length);

}  // namespace platform
