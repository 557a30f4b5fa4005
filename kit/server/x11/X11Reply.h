#pragma once

// A reply from XCB, which is the caller's to free with free(), freed when
// its owner goes; empty for a request that failed.

#include <cstdlib>
#include <memory>

struct X11ReplyFree {
  void operator()(void* reply) const { std::free(reply); }
};

template <typename Reply>
using X11Reply = std::unique_ptr<Reply, X11ReplyFree>;
