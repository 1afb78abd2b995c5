// The standard streams, the clock and drive C of the host, for a backend with a window.
#include "platform/host/host_platform.hpp"

namespace wander::platform {

HostPlatform::HostPlatform(HostOptions options)
    : drive_(MakeHostDrive(options.driveRoot, options.gameFolder)),
      clock_(options.fixedClock),
      script_(std::move(options.scriptedKeys)) {
}

}  // namespace wander::platform
