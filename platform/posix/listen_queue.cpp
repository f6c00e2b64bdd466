#include "platform/listen_queue.h"

#include <sys/socket.h>

namespace platform {

// listen() again on a listening socket only sets its backlog anew.
bool LengthenListenQueue(int socket, int length) { return ::listen(socket, length) == 0; }

}  // namespace platform
