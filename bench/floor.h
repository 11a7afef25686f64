#pragma once
// The floor every figure about the results log is measured against: a
// durable copy of the file made the fastest honest way, streamed in 1 MiB
// blocks through one buffer into a file beside it, fsync, rename, fsync of
// the folder.

#include <string>

namespace kelvarin::bench {

void durable_copy(const std::string& path);

}  // namespace kelvarin::bench
