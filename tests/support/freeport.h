// A free TCP port on 127.0.0.1 for a test's own server.
#pragma once

namespace TestSupport {

/// A port that was free a moment ago, or 0. Someone else may take it before the server binds
/// it; a server's start tries again with another one then.
int FreePort();

}  // namespace TestSupport
