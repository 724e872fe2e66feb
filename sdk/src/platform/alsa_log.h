#pragma once

namespace folica {

// ALSA prints its own diagnostics on stderr; ours go through the library
// log at debug level instead, since every failure is also a return code.
void routeAlsaMessagesToLog();

}  // namespace folica
